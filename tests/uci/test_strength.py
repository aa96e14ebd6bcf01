"""The strength options through the real binary: their messages and the weakened search."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import chess_rules  # noqa: E402
from uci_engine import Engine, EngineError, replies  # noqa: E402

ITALIAN = "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"
ONLY_KG1 = "8/8/8/8/8/5k2/1r6/7K w - - 0 1"


class StrengthMessages(unittest.TestCase):
    def test_strength_and_elo_messages(self):
        cases = [
            ("Strength", "0", "info string Strength 0 corresponds to approximately 1000 Elo"),
            ("Strength", "10", "info string Strength 10 corresponds to approximately 1300 Elo"),
            ("Strength", "50", "info string Strength 50 corresponds to approximately 2500 Elo"),
            ("Strength", "51", "info string Strength 51 corresponds to approximately 2514 Elo"),
            ("Strength", "99", "info string Strength 99 corresponds to approximately 3186 Elo"),
            ("Strength", "100", None),
            ("Strength", "101", None),  # out of range: refused without a word
            ("UCI_Elo", "2000", "info string UCI_Elo 2000 is translated to Strength 33"),
            ("UCI_Elo", "1200", "info string UCI_Elo 1400 is translated to Strength 13"),
            ("UCI_Elo", "1000", "info string UCI_Elo 1400 is translated to Strength 13"),
            ("UCI_Elo", "2500", "info string UCI_Elo 2500 is translated to Strength 50"),
            ("UCI_Elo", "2514", "info string UCI_Elo 2514 is translated to Strength 51"),
            ("UCI_Elo", "3199", "info string UCI_Elo 3199 is translated to Strength 99"),
            ("UCI_Elo", "3200", None),
            ("UCI_Elo", "999", None),
        ]
        commands = []
        for name, value, _ in cases:
            commands += ["setoption name %s value %s" % (name, value), "isready"]
        out = replies(commands)
        expected = []
        for _, _, line in cases:
            expected += ([line] if line else []) + ["readyok"]
        self.assertEqual(out, expected)


class WeakenedSearch(unittest.TestCase):
    def setUp(self):
        self.engine = Engine("strength")
        self.engine.handshake([("Hash", 8)])

    def tearDown(self):
        self.engine.close()

    def search(self, options, fen, go, timeout=20.0):
        for name, value in options:
            self.engine.send("setoption name %s value %s" % (name, value))
        self.engine.send("position fen " + fen)
        self.engine.send(go)
        try:
            return self.engine.wait_bestmove(timeout)
        except EngineError as e:
            self.fail(str(e))

    def test_only_the_first_line_is_printed_and_the_move_is_legal(self):
        legal = chess_rules.Board(ITALIAN).legal_moves()
        for strength in (0, 40, 99):
            with self.subTest(strength=strength):
                _, move, _, infos = self.search([("MultiPV", 4), ("Strength", strength)], ITALIAN, "go depth 4")
                self.assertIn(move, legal)
                pv_lines = [l for l in infos if l.startswith("info multipv")]
                self.assertTrue(pv_lines)
                self.assertTrue(all(l.startswith("info multipv 1 ") for l in pv_lines), pv_lines)

    def test_full_strength_through_elo_keeps_multipv(self):
        _, _, _, infos = self.search([("MultiPV", 3), ("UCI_LimitStrength", "true"), ("UCI_Elo", 3200)],
                                     ITALIAN, "go depth 3")
        self.assertTrue(any(l.startswith("info multipv 3 ") for l in infos))

    def test_single_legal_move_at_the_lowest_strength(self):
        _, move, _, _ = self.search([("Strength", 0)], ONLY_KG1, "go depth 3")
        self.assertEqual(move, "h1g1")

    def test_node_budget_ends_a_long_search(self):
        # Strength 0 allows 600 nodes: the search ends long before its move time.
        _, move, _, infos = self.search([("UCI_LimitStrength", "true"), ("UCI_Elo", 1000)], ITALIAN,
                                        "go movetime 60000", timeout=30.0)
        self.assertIn(move, chess_rules.Board(ITALIAN).legal_moves())


if __name__ == "__main__":
    unittest.main()
