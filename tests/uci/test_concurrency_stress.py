"""Hundreds of rapid search starts and interruptions with several threads, each answered exactly once."""

import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import chess_rules  # noqa: E402
from uci_engine import Engine, EngineError, test_scale  # noqa: E402

AFTER_E4 = ["e2e4"]


class Stress(unittest.TestCase):
    def setUp(self):
        self.engine = Engine("stress")
        threads = 6 if os.environ.get("TALVERO_EDITION") == "standard" else 4
        self.engine.handshake([("Threads", threads), ("Hash", 8)])
        self.rng = random.Random(2024)
        self.moves = []

    def tearDown(self):
        self.engine.close()

    def pause(self):
        time.sleep(self.rng.random() * 0.01)

    def no_bestmove_yet(self):
        """Reads what the engine printed so far; a bestmove there came too early."""
        while not self.engine.lines.empty():
            _, line = self.engine.next_line(0.01)
            if line.startswith("bestmove"):
                raise EngineError("bestmove before stop/ponderhit: %r\n%s" % (line, self.engine.tail()))

    def position(self, moves):
        self.moves = moves
        self.engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def bestmove(self, timeout=20.0):
        _, move, ponder, _ = self.engine.wait_bestmove(timeout)
        board = chess_rules.Board()
        for m in self.moves:
            board.push(m)
        legal = board.legal_moves()
        if move not in legal:
            raise EngineError("illegal bestmove %s after %s\n%s" % (move, self.moves, self.engine.tail()))
        if ponder is not None:
            board.push(move)
            if ponder not in board.legal_moves():
                raise EngineError("illegal ponder move %s after %s %s" % (ponder, self.moves, move))

    def settle(self):
        """Every go has had its one bestmove: nothing but readyok may follow."""
        self.engine.send("isready")
        _, _, seen = self.engine.expect(lambda l: l == "readyok", 20, "readyok")
        extra = [l for l in seen if l.startswith("bestmove")]
        if extra:
            raise EngineError("second bestmove %r\n%s" % (extra, self.engine.tail()))

    def cycle_stop(self):
        self.position(self.rng.choice([[], AFTER_E4]))
        self.engine.send("go infinite")
        self.pause()
        self.no_bestmove_yet()
        self.engine.send("stop")
        self.bestmove()

    def cycle_ponderhit(self):
        self.position(AFTER_E4)
        self.engine.send("go ponder wtime 200 btime 200 winc 10 binc 10")
        self.pause()
        self.no_bestmove_yet()
        self.engine.send("ponderhit")
        self.bestmove()

    def cycle_ponder_stop(self):
        self.position([])
        self.engine.send("go ponder wtime 5000 btime 5000")
        self.pause()
        self.no_bestmove_yet()
        self.engine.send("stop")
        self.bestmove()

    def cycle_newgame(self):
        self.position(self.rng.choice([[], AFTER_E4]))
        self.engine.send("go infinite")
        self.pause()
        self.engine.send("ucinewgame")
        self.bestmove()

    def cycle_limits(self):
        self.position(self.rng.choice([[], AFTER_E4]))
        self.engine.send(self.rng.choice(["go depth 3", "go nodes 3000", "go movetime 15",
                                          "go wtime 300 btime 300", "go depth 2 searchmoves a2a3 h2h4"]))
        self.bestmove()

    def cycle_refused(self):
        self.position([])
        self.engine.send("go infinite")
        self.engine.send("position startpos moves e2e4")
        self.engine.expect(lambda l: l == "info string Search running, command ignored", 10, "refusal")
        self.engine.send("isready")
        self.engine.expect(lambda l: l == "readyok", 10, "readyok while searching")
        self.no_bestmove_yet()
        self.engine.send("stop")
        self.bestmove()

    def test_rapid_cycles(self):
        cycles = [self.cycle_stop, self.cycle_ponderhit, self.cycle_ponder_stop, self.cycle_newgame,
                  self.cycle_limits, self.cycle_refused]
        rounds = max(30, int(300 * test_scale()))
        try:
            for i in range(rounds):
                cycle = cycles[i % len(cycles)] if i < len(cycles) else self.rng.choice(cycles)
                cycle()
                if i % 10 == 0:
                    self.settle()
            self.settle()
            self.engine.send("stop")  # no search running: only raises the flag
            self.position([])
            self.engine.send("go depth 2")
            self.bestmove()
            self.settle()
        except EngineError as e:
            self.fail(str(e))
        self.assertEqual(self.engine.quit(), 0)

    def test_quit_during_search(self):
        self.position([])
        self.engine.send("go infinite")
        time.sleep(0.05)
        self.engine.send("quit")
        try:
            self.bestmove(10)
        except EngineError as e:
            self.fail(str(e))
        self.assertEqual(self.engine.proc.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
