"""Won roots played out to mate through the real binary with partial table sets: tables that hold
the root but not the distances, or not the material that the winning promotion reaches. The engine
with the tables plays the winning side against itself without tables, at a fixed node count on one
thread so that every game repeats exactly; each must end in the attacker's mate. The engine wins
each root without tables; an engine that trusts the partial set's values alone shuffles its king
there until the position repeats."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import playout  # noqa: E402
from uci_engine import EDITION, EngineError  # noqa: E402

NODES = 20000
MAX_PLIES = 200  # without tables these games take 5 to 31 plies
GAVIOTA_BUILT = os.environ.get("TALVERO_GAVIOTA", "1") == "1" and EDITION == "quorel"

# (root, table set): the sets are made in setUpClass.
CASES = [
    # Only the root's own table: queening reaches KQK, which is not there.
    ("3K4/8/3k4/8/8/8/p7/8 b - - 0 1", "kpk.gtb.cp4"),
    ("8/8/8/8/8/2K4k/4P3/8 w - - 0 1", "KPvK"),
    # The win/draw/loss files of the whole set but no distances: KPK through queening, and KQvKP.
    ("6k1/8/5K2/8/8/2p5/8/8 b - - 0 1", "wdl"),
    ("7Q/8/2k5/8/8/3K4/7p/8 w - - 0 1", "wdl"),
    # The whole 4-piece set but the material of the queening move.
    ("8/8/K7/4N3/8/8/p6k/8 b - - 0 1", "less KQvKN"),
    ("8/7P/8/K7/6b1/8/8/2k5 w - - 0 1", "less KQvKB"),
]


def setUpModule():
    if not os.path.isfile(os.path.join(playout.SYZYGY, "KPvK.rtbz")):
        raise RuntimeError("missing test data: %s (tests run from the project root)" % playout.SYZYGY)
    if GAVIOTA_BUILT and not os.path.isfile(os.path.join(playout.GAVIOTA, "kpk.gtb.cp4")):
        raise RuntimeError("missing Gaviota tables: %s (package gaviotatb)" % playout.GAVIOTA)


class PartialSetPlayout(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        folder = lambda name, files: playout.link_folder(os.path.join(cls.tmp.name, name), files)
        cls.tables = {
            "KPvK": ("SyzygyPath", folder("kpvk", playout.syzygy_files(only={"KPvK"}))),
            "wdl": ("SyzygyPath", folder("wdl", playout.syzygy_files(wdl_only=True))),
        }
        for _, tables in CASES:
            if tables.startswith("less "):
                less = tables.split()[1]
                cls.tables[tables] = ("SyzygyPath", folder("less-" + less, playout.syzygy_files(less={less})))
        if GAVIOTA_BUILT:
            cls.tables["kpk.gtb.cp4"] = ("NalimovPath", folder("kpk", [os.path.join(playout.GAVIOTA, "kpk.gtb.cp4")]))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_won_roots_are_played_out_to_mate(self):
        for fen, tables in CASES:
            with self.subTest(root=fen, tables=tables):
                if tables not in self.tables:
                    self.skipTest("this build reads no Gaviota tables")
                engines = []
                try:
                    engines.append(playout.start_engine("attacker", tables=self.tables[tables]))
                    engines.append(playout.start_engine("defender"))
                    game = playout.play(*engines, fen, "go nodes %d" % NODES, playout.RulesReferee(), MAX_PLIES,
                                        timeout=120)
                except EngineError as e:
                    self.fail(str(e))
                finally:
                    codes = [e.quit() for e in engines]
                self.assertEqual(codes, [0, 0])
                self.assertTrue(game.won, "with %s: %s" % (tables, game))


if __name__ == "__main__":
    unittest.main()
