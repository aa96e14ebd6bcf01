"""The "e" command's evaluation line through the real binary."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import replies  # noqa: E402

EVAL_LINE = re.compile(r"^Evaluation: [+-]\d+\.\d\d$")


class EvaluationLine(unittest.TestCase):
    def test_known_ending_prints_whites_view_for_either_side_to_move(self):
        for side in ("w", "b"):
            with self.subTest(side=side):
                out = replies(["position fen 3k4/8/3K4/3P4/8/8/8/8 %s - - 0 1" % side, "e"])
                self.assertEqual(out, ["Evaluation: +75.80"])

    def test_black_win_is_negative_and_a_draw_has_a_plus_sign(self):
        out = replies(["position fen 8/8/8/8/3p4/3k4/8/3K4 b - - 0 1", "e",
                       "position fen 7k/8/7K/7P/8/8/8/8 w - - 0 1", "e"])
        self.assertEqual(out, ["Evaluation: -75.80", "Evaluation: +0.00"])

    def test_start_position_and_the_plain_format_afterwards(self):
        out = replies(["e", "position startpos moves e2e4", "e", "isready"])
        self.assertEqual(len(out), 3)
        self.assertRegex(out[0], EVAL_LINE)
        self.assertRegex(out[1], EVAL_LINE)
        self.assertEqual(out[2], "readyok")


if __name__ == "__main__":
    unittest.main()
