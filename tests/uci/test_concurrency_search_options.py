"""The "Hash", "Clear Hash" and "Threads" options, and searches with several threads, through the binary."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import EDITION, paced_dialogue, replies  # noqa: E402


def search_dialogue(setup, searches):
    """Sends the set-up lines, then each search command and waits for its "bestmove" before the next."""
    commands = list(setup)
    for position, go in searches:
        commands += [position, go]
    lines, _ = paced_dialogue(commands)
    return [line.strip() for line in lines if line.startswith("bestmove")]


class SearchOptions(unittest.TestCase):
    def test_threads_lines(self):
        top = 128 if EDITION == "quorel" else 6
        out = replies(["setoption name Threads value 4", "setoption name Threads value 1",
                       "setoption name Threads value %d" % top, "setoption name Threads value 2", "isready"])
        self.assertEqual(out, ["info string 4 threads used", "info string 1 thread used",
                               "info string %d threads used" % top, "info string 2 threads used", "readyok"])

    def test_hash_size_and_clear(self):
        out = replies(["setoption name Hash value 3", "setoption name Hash value 3", "setoption name Hash value 1",
                       "setoption name Clear Hash", "isready"])
        self.assertEqual(out, ["info string 2 MB Hash", "info string 1 MB Hash", "info string Hash cleared",
                               "readyok"])

    def test_search_with_several_threads_ends_with_a_legal_move(self):
        best = search_dialogue(["setoption name Threads value 4"], [
            ("position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 6"),
            ("position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go depth 4"),
            ("position startpos moves e2e4 e7e5", "go depth 5"),
        ])
        self.assertEqual(len(best), 3, best)
        self.assertRegex(best[0], r"^bestmove [a-h][1-8][a-h][1-8]")
        self.assertTrue(best[1].startswith("bestmove d1d8"), best[1])
        self.assertRegex(best[2], r"^bestmove [a-h][1-8][a-h][1-8]")


if __name__ == "__main__":
    unittest.main()
