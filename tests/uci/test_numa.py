"""NUMA placement options, the pool rebuild they cause, and the large-page test command."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import BITS, EDITION, paced_dialogue, replies, startup_length  # noqa: E402

HAS_NUMA_OPTIONS = EDITION == "quorel" and BITS == "64"


def numa_nodes():
    try:
        return sum(1 for n in os.listdir("/sys/devices/system/node") if n.startswith("node") and n[4:].isdigit())
    except OSError:
        return 1


def huge_pages_configured():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("HugePages_Total:"):
                    return int(line.split()[1]) > 0
    except OSError:
        pass
    return False


def until_bestmove(commands):
    """Sends the commands, then waits for "bestmove" before quitting, so that the search is not cut
    short; returns the lines after start-up."""
    lines, _ = paced_dialogue(commands)
    return lines[startup_length(lines):]


@unittest.skipUnless(HAS_NUMA_OPTIONS, "NUMA options exist only in the 64-bit Quorel builds")
@unittest.skipUnless(numa_nodes() == 1, "the rebuild dialogue is written for a machine with one NUMA node")
class OneNodeRebuild(unittest.TestCase):
    def test_enabling_rebuilds_the_pool_every_time(self):
        # With one node placement stays off, so every "true" rebuilds; "false" and a new offset
        # have nothing to change.
        out = replies(["setoption name Threads value 3",
                       "setoption name NUMA Enabled value true",
                       "setoption name NUMA Enabled value false",
                       "setoption name NUMA Offset value 5",
                       "setoption name NUMA Enabled value 1",
                       "isready"])
        self.assertEqual(out, ["info string 3 threads used"] * 3 + ["readyok"])

    def test_position_survives_the_rebuild(self):
        # Twice knights out and back: after the rebuild, g1f3 repeats a position of the move
        # record for the third time, which only the carried ply records can show.
        moves = " g1f3 g8f6 f3g1 f6g8" * 2
        out = until_bestmove(["position startpos moves" + moves, "e",
                              "setoption name Threads value 2",
                              "setoption name NUMA Enabled value true", "e",
                              "go depth 3 searchmoves g1f3"])
        self.assertEqual(out[1], "info string 2 threads used")
        self.assertEqual(out[2], "info string 2 threads used")
        self.assertEqual(out[3], out[0])
        self.assertTrue(out[0].startswith("Evaluation"), out)
        self.assertEqual(out[-1], "bestmove g1f3")
        scores = [l.split(" score ")[1].split()[:2] for l in out if " score " in l]
        self.assertTrue(scores, out)
        self.assertTrue(all(s == ["cp", "0"] for s in scores), out)

    def test_search_after_a_rebuild_without_a_new_position(self):
        # After 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 the mate Qxf7 exists only in the carried position.
        out = until_bestmove(["position startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6",
                              "setoption name NUMA Enabled value true",
                              "go depth 2"])
        self.assertEqual(out[0], "info string 1 thread used")
        self.assertEqual(out[-1].split()[:2], ["bestmove", "h5f7"], out)


class LargePageTest(unittest.TestCase):
    def test_lp(self):
        out = replies(["lp"])
        if EDITION != "quorel":
            self.assertEqual(out, ['info string Unknown UCI command "lp"'])
            return
        rule = "=" * 31
        self.assertEqual(out[:2], ["Large Page Test", rule])
        self.assertEqual(out[-1], rule)
        if not huge_pages_configured():
            self.assertEqual(out, ["Large Page Test", rule, "Memory size 2 MB: failed", rule])
        # Sizes double from 2 MB; every line but the last succeeded.
        for i, line in enumerate(out[2:-1]):
            last = i == len(out) - 4
            self.assertEqual(line, "Memory size %d MB: %s" % (2 << i, "failed" if last else "OK"))


if __name__ == "__main__":
    unittest.main()
