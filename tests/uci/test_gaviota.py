"""Distance-to-mate tables ("NalimovPath", read as Debian's Gaviota tables) through the real binary:
messages, the mate line of analysis with the Syzygy tables set too, lost roots, Syzygy in place of a
missing table or of a mate the fifty-move rule spoils, a FIFO named like a table, damaged table files
refused at start, and the private folder of links."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import ENGINE, EDITION, Engine, paced_dialogue, pv_of, replies  # noqa: E402

# Installed by scripts/install-packages.sh; builds without Debian's library (the 32-bit ones) find none.
GAVIOTA = "/usr/share/gaviotatb/gtb4"
GAVIOTA_CP1 = "/usr/share/gaviotatb/gtb1"
DAMAGED = "tests/data/gaviota-damaged"
BUILT = os.environ.get("TALVERO_GAVIOTA", "1") == "1"
SYZYGY = "tests/data/syzygy;tests/data/syzygy5"
NOT_AVAILABLE = "info string Nalimov EGTB not available"


def available(mb):
    return "info string Nalimov 3 men EGTB available - %d MB cache" % mb


def setUpModule():
    if BUILT and not os.path.isfile(os.path.join(GAVIOTA, "krk.gtb.cp4")):
        raise RuntimeError("missing Gaviota tables: %s (package gaviotatb)" % GAVIOTA)


def nalimov(option, value):
    return "setoption name Nalimov%s value %s" % (option, value)


def final_search(options, position, go):
    """The last "info multipv" line and the best move of one search from "ucinewgame"."""
    engine = Engine("gaviota")
    try:
        engine.handshake(options)
        engine.send("ucinewgame")
        engine.send("position " + position)
        engine.send(go)
        _, best, _, infos = engine.wait_bestmove(20)
        return [l for l in infos if l.startswith("info multipv")][-1], best
    finally:
        assert engine.quit() == 0


def link_folders(base):
    return sorted(n for n in os.listdir(base) if n.startswith("talvero-gaviota-"))


@unittest.skipUnless(EDITION == "quorel", "the Nalimov options exist in the Quorel edition")
class GaviotaTables(unittest.TestCase):
    def test_path_and_cache_messages(self):
        got = replies([nalimov("Path", GAVIOTA), nalimov("Cache", "64"), nalimov("Cache", "64"),
                       nalimov("Path", "<empty>"), nalimov("Path", "<empty>"), nalimov("Cache", "16"),
                       nalimov("Path", "/usr/share/gaviotatb/gtb1," + GAVIOTA), "isready"])
        if BUILT:
            self.assertEqual(got, [available(32), available(64), NOT_AVAILABLE, available(16), "readyok"])
        else:
            self.assertEqual(got, [NOT_AVAILABLE, NOT_AVAILABLE, "readyok"])

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_analysis_shows_the_mate_line_with_syzygy_set_too(self):
        engine = Engine("gaviota")
        try:
            engine.handshake([("SyzygyPath", SYZYGY), ("NalimovPath", GAVIOTA)])
            engine.send("position fen 8/8/8/8/8/2k5/8/KR6 w - - 0 1")
            engine.send("go depth 8")
            _, best, _, infos = engine.wait_bestmove(20)
            line = [l for l in infos if l.startswith("info multipv")][-1]
            self.assertIn(" depth 27 ", line)
            self.assertIn(" score mate 14 ", line)
            self.assertEqual(len(pv_of(line)), 27)
            self.assertEqual(pv_of(line)[0], best)
        finally:
            self.assertEqual(engine.quit(), 0)

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_settled_roots_show_the_distance_of_the_move_played(self):
        # position, go, mate shown, moves of the whole line to the mate, the move played. Lost roots
        # defend longest; a move chosen by "searchmoves" shows its own, longer mate.
        cases = [("fen 8/8/2KQ4/8/8/8/8/k7 b - - 0 1", "go depth 10", -5, 10, None),
                 ("fen 8/7Q/2k5/8/8/8/7K/8 b - - 0 1", "go movetime 200", -9, 18, None),
                 ("fen 8/3q4/7K/8/8/5k2/8/8 w - - 0 1", "go depth 10", -5, 10, "h6g6"),
                 ("fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "go depth 10 searchmoves e1f1", 15, 29, "e1f1")]
        for position, go, mate, plies, defence in cases:
            with self.subTest(position=position):
                line, best = final_search([("NalimovPath", GAVIOTA)], position, go)
                self.assertIn(" depth %d " % plies, line)
                self.assertIn(" score mate %d " % mate, line)
                self.assertEqual(len(pv_of(line)), plies)
                self.assertEqual(pv_of(line)[0], best)
                if defence:
                    self.assertEqual(best, defence)
        # In play a repetition (the engine's draw) saves the lost position.
        line, best = final_search([("NalimovPath", GAVIOTA)],
                                  "fen 8/8/2KQ4/8/8/8/8/k7 b - - 0 1 moves a1b1 d6e6 b1a1 e6d6",
                                  "go wtime 10000 btime 10000")
        self.assertIn(" score cp 0 ", line)
        self.assertEqual(best, "a1b1")

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_won_root_without_the_wins_table_is_searched(self):
        # Only kpk: queening leads to kqk, which is not there, and the valued moves only draw. The
        # table's mate is no line the search may rely on: it shows its own score, as without tables.
        score = lambda line: line.split(" score ")[1].split(" time ")[0]
        with tempfile.TemporaryDirectory() as tmp:
            os.symlink(os.path.join(GAVIOTA, "kpk.gtb.cp4"), os.path.join(tmp, "kpk.gtb.cp4"))
            for position in ("fen 8/2k1P3/8/8/8/8/8/K7 w - - 0 1", "fen k7/8/8/8/8/8/2K1p3/8 b - - 0 1"):
                line, best = final_search([("NalimovPath", tmp)], position, "go depth 12")
                alone, _ = final_search([], position, "go depth 12")
                self.assertIn(best, ("e7e8q", "e7e8r", "e2e1q", "e2e1r"), position)
                self.assertEqual(score(line), score(alone), position)

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_a_table_mate_the_moves_cannot_reach_is_not_shown(self):
        # Moves left out by "searchmoves", the fifty-move rule (every king move draws by it, and
        # both pawn moves are table draws) and a repetition (the only win returns to a position of
        # the game, a draw in play) rule the table's mate out: the draw is shown.
        cases = [("fen 8/2k1P3/8/8/8/8/8/K7 w - - 0 1", "go depth 10 searchmoves a1b1 a1a2"),
                 ("fen k7/8/8/8/8/8/2P5/K7 w - - 99 80", "go movetime 300"),
                 ("fen 8/8/8/8/4k1KP/8/8/8 b - - 0 1 moves e4e5 g4h3 e5e4", "go wtime 3000 btime 3000")]
        for position, go in cases:
            with self.subTest(position=position):
                line, _ = final_search([("NalimovPath", GAVIOTA)], position, go)
                self.assertIn(" score cp 0 ", line)

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_syzygy_decides_where_the_distance_tables_cannot(self):
        rook = "fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1"
        alone, alone_best = final_search([("SyzygyPath", SYZYGY)], rook, "go movetime 1000")
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy(os.path.join(GAVIOTA, "kqk.gtb.cp4"), tmp)
            # No distance table for the material: settled at once by Syzygy, as with Syzygy alone.
            line, best = final_search([("SyzygyPath", SYZYGY), ("NalimovPath", tmp)], rook, "go movetime 1000")
        self.assertIn(" depth 1 ", line)
        self.assertEqual(pv_of(line), [best])
        self.assertEqual((line.split(" score ")[1].split(" time ")[0], best),
                         (alone.split(" score ")[1].split(" time ")[0], alone_best))
        self.assertNotIn(" mate ", line)
        # A mate that needs 27 plies with 10 left before the fifty-move rule: Syzygy's draw counts;
        # the distance tables alone do not know the rule.
        late = "fen 8/8/8/4k3/8/8/8/R3K3 w - - 90 100"
        line, _ = final_search([("SyzygyPath", SYZYGY), ("NalimovPath", GAVIOTA)], late, "go movetime 300")
        self.assertIn(" score cp 0 ", line)
        line, _ = final_search([("NalimovPath", GAVIOTA)], late, "go movetime 300")
        self.assertIn(" score mate 14 ", line)

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_link_folder_of_a_killed_engine_is_removed_by_the_next(self):
        set_path = nalimov("Path", GAVIOTA)
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, TMPDIR=tmp)
            killed = subprocess.Popen([os.path.abspath(ENGINE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True, env=env)
            try:
                killed.stdin.write(set_path + "\nisready\n")
                killed.stdin.flush()
                for line in killed.stdout:
                    if line.strip() == "readyok":
                        break
                left = link_folders(tmp)
                self.assertEqual(len(left), 1)
                self.assertIn("-%d-" % killed.pid, left[0])
            finally:
                killed.send_signal(signal.SIGKILL)
                killed.wait()
                killed.stdin.close()
                killed.stdout.close()
            self.assertEqual(link_folders(tmp), left)
            lines, code = paced_dialogue([set_path, "isready"], env=env)
            self.assertEqual(code, 0)
            self.assertIn(available(32), lines)
            self.assertEqual(link_folders(tmp), [])

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_unusable_temporary_folder_falls_back_to_tmp(self):
        # /proc is a folder in which nobody can make one.
        lines, code = paced_dialogue([nalimov("Path", GAVIOTA), "isready"], env=dict(os.environ, TMPDIR="/proc"))
        self.assertEqual(code, 0)
        self.assertIn(available(32), lines)

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_fifo_named_like_a_table_never_blocks(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.mkfifo(os.path.join(tmp, "kqk.gtb.cp4"))
            shutil.copy(os.path.join(GAVIOTA, "krk.gtb.cp4"), tmp)
            engine = Engine("gaviota-fifo")
            try:
                engine.handshake()
                engine.send(nalimov("Path", tmp))
                _, _, seen = engine.expect(lambda l: l == available(32), 10, "the tables announced")
                self.assertEqual(seen, ["info string %s/kqk.gtb.cp4 is not a regular file" % tmp])
                engine.send("position fen 8/8/8/4k3/8/8/8/3QK3 w - - 0 1")
                engine.send("go movetime 500")
                engine.wait_bestmove(10)
                engine.send("position fen 8/8/8/8/8/2k5/8/KR6 w - - 0 1")
                engine.send("go movetime 200")
                _, _, _, infos = engine.wait_bestmove(10)
                self.assertIn(" score mate 14 ", [l for l in infos if l.startswith("info multipv")][-1])
            finally:
                self.assertEqual(engine.quit(), 0)


    def probe_after_refusals(self, folder, refused, cases, path=None):
        """Sets the tables, expects each refused file reported as damaged, then searches each
        (fen, depth) case to its end; the process must live through it and exit cleanly."""
        engine = Engine("gaviota-damaged")
        infos_of = []
        try:
            engine.handshake()
            engine.send(nalimov("Path", path or folder))
            _, _, seen = engine.expect(lambda l: l == available(32), 10, "the tables announced")
            self.assertEqual(sorted(seen), sorted("info string %s is damaged" % os.path.join(folder, f)
                                                  for f in refused))
            for fen, depth in cases:
                engine.send("position fen " + fen)
                engine.send("go depth %d" % depth)
                _, best, _, infos = engine.wait_bestmove(60)
                infos_of.append((best, [l for l in infos if l.startswith("info multipv")][-1]))
        finally:
            self.assertEqual(engine.quit(), 0)
        return infos_of

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_zero_filled_table_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("kbk", "knk", "kpk", "krk"):
                shutil.copy(os.path.join(GAVIOTA, name + ".gtb.cp4"), tmp)
            with open(os.path.join(tmp, "kqk.gtb.cp4"), "wb") as f:
                f.write(bytes(100))
            self.probe_after_refusals(tmp, ["kqk.gtb.cp4"], [("8/8/k7/2K5/8/8/8/4Q3 b - - 0 1", 7)])

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_damaged_huffman_tables_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            # With Debian's other tables of the scheme beside them, the damaged ones' scheme is used.
            for name in ("kbk", "knk", "kpk"):
                shutil.copy(os.path.join(GAVIOTA_CP1, name + ".gtb.cp1"), tmp)
            for name in ("kqk", "krk"):
                shutil.copy(os.path.join(DAMAGED, name + ".gtb.cp1"), tmp)
            self.probe_after_refusals(tmp, ["kqk.gtb.cp1", "krk.gtb.cp1"],
                                      [("8/8/k7/2K5/8/8/8/4Q3 b - - 0 1", 7), ("1R6/8/8/4K3/8/8/4k3/8 w - - 0 1", 7)])

    @unittest.skipUnless(BUILT, "this build has no Gaviota library")
    def test_cut_copy_gives_way_to_a_later_folder(self):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(GAVIOTA, "kqk.gtb.cp4"), "rb") as f:
                cut = f.read()[:5000]
            with open(os.path.join(tmp, "kqk.gtb.cp4"), "wb") as f:
                f.write(cut)
            [(best, line)] = self.probe_after_refusals(tmp, ["kqk.gtb.cp4"], [("8/6Q1/8/1k6/8/8/8/7K w - - 0 1", 10)],
                                                       path=tmp + ";" + GAVIOTA)
            self.assertIn(" score mate 8 ", line)
            # The only move that keeps the mate in 8 (the tables: h1g1 leaves a mate in 9).
            self.assertEqual(best, "g7c7")


if __name__ == "__main__":
    unittest.main()
