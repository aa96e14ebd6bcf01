"""Syzygy tables through the real binary: path messages, tablebase root moves, damaged files."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import EDITION, Engine, EngineError, replies  # noqa: E402

TABLES = "tests/data/syzygy;tests/data/syzygy5"
FOUND = "info string Syzygy 5 men EGTB available - 37 tablebases found"
NOT_AVAILABLE = "info string Syzygy EGTB not available"


def setUpModule():
    for folder in ("tests/data/syzygy", "tests/data/syzygy5"):
        if not os.path.isfile(os.path.join(folder, "KQvK.rtbw" if folder.endswith("syzygy") else "KRPvKP.rtbw")):
            raise RuntimeError("missing test data: %s (tests run from the project root)" % folder)


def set_path(value):
    return "setoption name SyzygyPath value " + value


def use_tables(engine, folder, found):
    """Hands the engine the folder and waits for the count line that it must give."""
    engine.handshake()
    engine.send(set_path(folder))
    engine.expect(lambda l: l == found, 10, "table count")


class PathMessages(unittest.TestCase):
    def test_messages_on_setting_the_path(self):
        got = replies([set_path("<empty>"), set_path("/nonexistent/tables"), set_path(TABLES), set_path(TABLES),
                       set_path("<empty>"), set_path("<empty>"), "isready"])
        self.assertEqual(got, [NOT_AVAILABLE, FOUND, FOUND, NOT_AVAILABLE, "readyok"])

    def test_path_text_is_only_ever_a_folder_name(self):
        with tempfile.TemporaryDirectory() as tmp:
            marker = os.path.join(tmp, "marker")
            path = "%s;$(touch %s);`touch %s`;%s|touch %s" % ("tests/data/syzygy", marker, marker, tmp, marker)
            got = replies([set_path(path), "isready"])
            self.assertEqual(got, ["info string Syzygy 4 men EGTB available - 35 tablebases found", "readyok"])
            self.assertFalse(os.path.exists(marker))

    @unittest.skipUnless(EDITION == "quorel", "the Nalimov options exist in the Quorel edition")
    def test_nalimov_path_without_tables(self):
        got = replies(["setoption name NalimovCache value 64", "setoption name NalimovPath value tests/data/syzygy",
                       "setoption name NalimovPath value <empty>", "isready"])
        self.assertEqual(got, ["info string Nalimov EGTB not available", "readyok"])


class RootMoves(unittest.TestCase):
    def setUp(self):
        self.engine = Engine("tablebases")
        self.engine.handshake([("SyzygyPath", TABLES)])

    def tearDown(self):
        self.assertEqual(self.engine.quit(), 0)

    def play(self, fen, limit="depth 30"):
        self.engine.send("position fen " + fen)
        self.engine.send("go " + limit)
        return self.engine.wait_bestmove(20)

    def test_tablebase_roots_are_decided_at_once(self):
        cases = [
            # Only the en-passant capture wins.
            ("K7/8/8/1k2Pp2/8/8/8/8 w - f6 0 1", ("e5f6",)),
            # Only taking the queen holds the draw.
            ("8/8/8/8/8/8/1Qk5/7K b - - 0 1", ("c2b2",)),
            # Taking the knight wins; the table of the position itself is not here.
            ("8/8/8/8/3n4/8/4P1k1/K2R4 w - - 0 1", ("d1d4",)),
            # Five men: either piece takes the pawn that would queen.
            ("8/8/8/8/8/6k1/1p2P3/KR6 w - - 0 1", ("a1b2", "b1b2")),
        ]
        for fen, moves in cases:
            _, best, _, infos = self.play(fen)
            self.assertIn(best, moves, fen)
            lines = [l for l in infos if l.startswith("info multipv")]
            self.assertTrue(lines, fen)
            self.assertIn(" depth 1 ", lines[-1])
            self.assertNotIn(" tbhits 0 ", lines[-1])

    def test_decided_root_in_infinite_mode_waits_for_stop(self):
        self.engine.send("position fen K7/8/8/1k2Pp2/8/8/8/8 w - f6 0 1")
        self.engine.send("go infinite")
        _, line, _ = self.engine.expect(lambda l: " depth 99 " in l, 10, "the line shown after 99 iterations")
        self.assertTrue(line.endswith(" pv e5f6"), line)
        self.engine.send("isready")
        _, _, seen = self.engine.expect(lambda l: l == "readyok", 10, "readyok")
        self.assertFalse([l for l in seen if l.startswith("bestmove")], "bestmove before stop")
        self.engine.send("stop")
        _, best, _, _ = self.engine.wait_bestmove(10)
        self.assertEqual(best, "e5f6")

    def test_searchmoves_show_the_value_of_the_allowed_moves(self):
        # fen, go, the score of the last line, settled at once: the table's verdict on the root
        # speaks of moves that "searchmoves" left out.
        cases = [
            # A won pawn that Kd7 takes after the only king move allowed.
            ("8/2k1P3/8/8/8/8/8/K7 w - - 0 1", "depth 12 searchmoves a1b2", "cp 0", True),
            # Rxe4+ wins for Black after the one king move allowed.
            ("8/8/8/8/4R1rk/8/8/5K2 w - - 0 1", "depth 12 searchmoves f1e2", "cp -14999", True),
            # Both moves allowed draw the won ending: searched, and shown as the draw.
            ("8/8/8/1k6/4K3/8/2P5/8 w - - 0 1", "depth 12 searchmoves c2c4 e4f4", "cp 0", False),
        ]
        for fen, limit, score, at_once in cases:
            with self.subTest(fen=fen, limit=limit):
                _, best, _, infos = self.play(fen, limit)
                line = [l for l in infos if l.startswith("info multipv")][-1]
                self.assertIn(" score %s " % score, line)
                self.assertIn(best, limit.split()[3:])
                self.assertEqual(" depth 1 " in line, at_once, line)

    def test_drawn_root_searches_only_the_moves_that_hold(self):
        # The rook on d3 is attacked by the king: every move but guarding or moving it loses it.
        _, best, _, _ = self.play("8/8/8/8/2k5/3r4/8/3RK3 b - - 0 1", "movetime 300")
        self.assertIn(best[:2], ("d3",), best)


class PartialSets(unittest.TestCase):
    def test_won_root_never_settles_on_a_move_that_drops_the_win(self):
        # Only KPvK: queening leads to a table that is not there, every valued move draws. With
        # the win's table there too the root is settled at once on the promotion.
        fen = "8/2k1P3/8/8/8/8/8/K7 w - - 0 1"
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("KPvK.rtbw", "KPvK.rtbz"):
                os.symlink(os.path.abspath(os.path.join("tests/data/syzygy", name)), os.path.join(tmp, name))
            for colour_fen in (fen, "k7/8/8/8/8/8/2K1p3/8 b - - 0 1"):
                engine = Engine("tablebases")
                try:
                    use_tables(engine, tmp, "info string Syzygy 3 men EGTB available - 1 tablebases found")
                    engine.send("position fen " + colour_fen)
                    engine.send("go depth 12")
                    _, best, _, _ = engine.wait_bestmove(20)
                    self.assertIn(best, ("e7e8q", "e7e8r", "e2e1q", "e2e1r"), colour_fen)
                finally:
                    self.assertEqual(engine.quit(), 0)
        engine = Engine("tablebases")
        try:
            use_tables(engine, TABLES, FOUND)
            engine.send("position fen " + fen)
            engine.send("go depth 12")
            _, best, _, infos = engine.wait_bestmove(20)
            self.assertEqual(best, "e7e8q")
            self.assertIn(" depth 1 ", [l for l in infos if l.startswith("info multipv")][-1])
        finally:
            self.assertEqual(engine.quit(), 0)


class DamagedTables(unittest.TestCase):
    def test_cut_table_is_reported_and_the_search_goes_on(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy("tests/data/syzygy/KQvK.rtbw", tmp)
            shutil.copy("tests/data/syzygy/KQvK.rtbz", tmp)
            cut = os.path.join(tmp, "KQvK.rtbw")
            os.chmod(cut, 0o644)
            with open(cut, "r+b") as f:
                f.truncate(os.path.getsize(cut) - 50)
            engine = Engine("damaged")
            try:
                use_tables(engine, tmp, "info string Syzygy 3 men EGTB available - 1 tablebases found")
                engine.send("position fen 8/8/8/4k3/8/8/8/KQ6 w - - 0 1")
                engine.send("go depth 6")
                _, line, seen = engine.expect(lambda l: l.startswith("bestmove"), 20, "bestmove")
                self.assertIn("info string Corrupted table.", seen)
                self.assertRegex(line, r"^bestmove a1|^bestmove b1")
                engine.sync()
            finally:
                self.assertEqual(engine.quit(), 0)


class TableFilesThatAreNotRegular(unittest.TestCase):
    def test_search_answers_in_time_and_each_message_is_a_line_of_its_own(self):
        with tempfile.TemporaryDirectory() as tmp:
            # A FIFO beside a real DTZ file, a dangling link, a folder, and a FIFO in place of a
            # DTZ file beside a real WDL file (the root filter reads it before the search).
            os.mkfifo(os.path.join(tmp, "KQvK.rtbw"))
            shutil.copy("tests/data/syzygy/KQvK.rtbz", tmp)
            os.symlink(os.path.join(tmp, "gone.rtbw"), os.path.join(tmp, "KRvK.rtbw"))
            os.mkdir(os.path.join(tmp, "KBvKN.rtbw"))
            shutil.copy("tests/data/syzygy/KQvKR.rtbw", tmp)
            os.mkfifo(os.path.join(tmp, "KQvKR.rtbz"))
            cases = [
                ("8/8/8/4k3/8/8/8/3QK3 w - - 0 1", "info string KQvK.rtbw is not a regular file"),
                ("8/8/8/4k3/8/8/8/3RK3 w - - 0 1", "info string Could not find KRvK.rtbw"),
                ("8/8/8/4k3/8/2n5/8/3BK3 w - - 0 1", "info string KBvKN.rtbw is not a regular file"),
                ("8/8/8/4k3/8/2r5/8/3QK3 w - - 0 1", "info string KQvKR.rtbz is not a regular file"),
            ]
            engine = Engine("odd-tables")
            try:
                use_tables(engine, tmp, "info string Syzygy 4 men EGTB available - 4 tablebases found")
                for fen, message in cases:
                    for repeat in (False, True):
                        engine.send("position fen " + fen)
                        engine.send("go movetime 500")
                        # Bounded: a search blocked in an open never answers, and this fails.
                        _, _, _, seen = engine.wait_bestmove(10)
                        told = [l for l in seen if "rtb" in l]
                        self.assertEqual(told, [] if repeat else [message], fen)
                # The engine still takes commands: a stopped search and a clean quit.
                engine.send("position fen " + cases[0][0])
                engine.send("go infinite")
                engine.send("stop")
                engine.wait_bestmove(10)
                engine.sync()
            except EngineError as e:
                self.fail(str(e))
            finally:
                self.assertEqual(engine.quit(), 0)


if __name__ == "__main__":
    unittest.main()
