"""Distance-to-mate tables ("NalimovPath", read as Debian's Gaviota tables) through the real binary:
messages, the mate line of analysis with the Syzygy tables set too, a FIFO named like a table, and
damaged table files refused at start."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import EDITION, Engine, pv_of, replies  # noqa: E402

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
