"""The search commands: every limit of "go", "searchmoves", infinite and ponder waiting, "stop", "ponderhit"."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import chess_rules  # noqa: E402
from uci_engine import Engine, EngineError, pv_of  # noqa: E402

MATED_WHITE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"
STALEMATED_BLACK = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
MATE_IN_ONE = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"
# Black checks perpetually with the rook (f1-f2); any other move loses it. Generation order puts b4b3 first.
PERPETUAL = "7k/1R6/4N1p1/P3P3/1p3P1p/4n2P/7K/5r2 b - - 2 28"


def words_after(line, word):
    w = line.split()
    return w[w.index(word) + 1] if word in w else None


class SearchCommands(unittest.TestCase):
    threads = 1

    def setUp(self):
        self.engine = Engine("search")
        self.engine.handshake([("Threads", self.threads), ("Hash", 8)])

    def tearDown(self):
        self.engine.close()

    def search(self, position, go, timeout=30.0):
        self.engine.send(position)
        self.engine.send(go)
        try:
            return self.engine.wait_bestmove(timeout)
        except EngineError as e:
            self.fail(str(e))

    def quiet_for(self, seconds):
        """Nothing but info lines for a while: no early bestmove."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                _, line = self.engine.next_line(end - time.monotonic())
            except EngineError:
                if self.engine.proc.poll() is not None:
                    raise
                return
            self.assertFalse(line.startswith("bestmove"), "early " + line)

    def assert_legal(self, fen, move, moves=()):
        board = chess_rules.Board(fen)
        for m in moves:
            board.push(m)
        self.assertIn(move, board.legal_moves())

    def test_depth_limit_and_pv_lines(self):
        _, move, ponder, infos = self.search("position startpos", "go depth 5")
        self.assert_legal(chess_rules.STANDARD_START, move)
        depths = [int(words_after(l, "depth")) for l in infos if l.startswith("info multipv")]
        self.assertTrue(depths, "no PV line")
        self.assertEqual(max(depths), 5 if self.threads == 1 else 5)
        for line in infos:
            board = chess_rules.Board()
            for m in pv_of(line):
                board.push(m)

    def test_nodes_movetime_and_clock(self):
        for go in ("go nodes 20000", "go movetime 150", "go movetime 1",
                   "go wtime 500 btime 500 winc 10 binc 10 movestogo 5"):
            with self.subTest(go=go):
                _, move, _, _ = self.search("position startpos moves e2e4", go)
                self.assert_legal(chess_rules.STANDARD_START, move, ["e2e4"])

    def test_clock_at_zero_is_a_clock(self):
        # A match runner sends 0 after an overrun within its margin; an infinite search there loses on time.
        for position, go in (("position startpos", "go wtime 0 btime 914"),
                             ("position startpos moves e2e4", "go wtime 900 btime 0 winc 0 binc 0")):
            with self.subTest(go=go):
                _, move, _, _ = self.search(position, go, timeout=5.0)
                self.assert_legal(chess_rules.STANDARD_START, move, position.split()[3:])

    def test_mate_limit(self):
        _, move, _, infos = self.search("position fen " + MATE_IN_ONE, "go mate 1")
        self.assertEqual(move, "h5f7")
        self.assertIn("score mate 1", infos[-1])

    def test_roots_without_moves(self):
        for fen, score in ((MATED_WHITE, "score mate 0"), (STALEMATED_BLACK, "score cp 0")):
            with self.subTest(fen=fen):
                _, move, ponder, infos = self.search("position fen " + fen, "go depth 6")
                self.assertEqual(move, "0000")
                self.assertIsNone(ponder)
                self.assertTrue(any(score in l and l.endswith(" pv 0000") for l in infos), infos)

    def test_mated_root_in_infinite_mode_waits(self):
        self.engine.send("position fen " + MATED_WHITE)
        self.engine.send("go infinite")
        self.quiet_for(0.3)
        self.engine.send("stop")
        _, move, _, infos = self.engine.wait_bestmove(10)
        self.assertEqual(move, "0000")

    def test_clock_running_out_in_the_easy_move_check_plays_the_hash_move(self):
        # A deep first search leaves an exact entry for the root two plies on; with little time the
        # check of that move is cut short, and the unsearched first move of the list must not be played.
        self.search("position fen " + PERPETUAL, "go nodes 300000")
        _, move, _, infos = self.search("position fen " + PERPETUAL + " moves f1f2 h2g1", "go wtime 10000 btime 300")
        self.assertEqual(move, "f2f1")
        self.assertTrue(any(l.startswith("info multipv") for l in infos), infos)

    def test_searchmoves(self):
        _, move, _, _ = self.search("position startpos", "go depth 4 searchmoves a2a3 h2h3")
        self.assertIn(move, ("a2a3", "h2h3"))
        # A list without any legal move is ignored rather than taken for a lost position.
        _, move, _, infos = self.search("position startpos", "go depth 3 searchmoves e2e5")
        self.assert_legal(chess_rules.STANDARD_START, move)
        self.assertFalse(any("score mate" in l for l in infos))

    def test_infinite_and_no_clock_wait_for_stop(self):
        for position, go in (("position startpos", "go infinite"), ("position startpos", "go depth 2 infinite"),
                             ("position startpos", "go movetime 50 infinite"),
                             ("position startpos moves e2e4", "go wtime 1000"), ("position startpos", "go winc 1000")):
            with self.subTest(go=go):
                self.engine.send(position)
                self.engine.send(go)
                self.quiet_for(0.3)
                self.engine.send("stop")
                self.engine.wait_bestmove(10)

    def test_ponder_holds_bestmove_until_ponderhit(self):
        for go in ("go ponder depth 2", "go ponder wtime 100 btime 100", "go ponder nodes 500", "go ponder movetime 50"):
            with self.subTest(go=go):
                self.engine.send("position startpos moves e2e4")
                self.engine.send(go)
                self.quiet_for(0.3)
                self.engine.send("ponderhit")
                _, move, _, _ = self.engine.wait_bestmove(10)
                self.assert_legal(chess_rules.STANDARD_START, move, ["e2e4"])

    def test_ponderhit_continues_as_normal_search(self):
        self.engine.send("position startpos moves e2e4")
        self.engine.send("go ponder wtime 2000 btime 2000")
        time.sleep(0.05)
        self.engine.send("ponderhit")
        _, move, _, _ = self.engine.wait_bestmove(10)
        self.assert_legal(chess_rules.STANDARD_START, move, ["e2e4"])

    def test_ponderhit_without_search(self):
        self.engine.send("ponderhit")
        self.engine.sync()
        _, move, _, _ = self.search("position startpos", "go depth 2")
        self.assert_legal(chess_rules.STANDARD_START, move)

    def test_multipv(self):
        self.engine.send("setoption name MultiPV value 3")
        _, move, _, infos = self.search("position startpos", "go depth 5")
        shown = {words_after(l, "multipv") for l in infos if l.startswith("info multipv")}
        self.assertEqual(shown, {"1", "2", "3"})
        last = [l for l in infos if l.startswith("info multipv")][-3:]
        self.assertEqual(len({pv_of(l)[0] for l in last}), 3)

    def test_multipv_search_stopped_in_its_first_line_shows_the_move_played(self):
        # A node limit that falls inside the first line of an iteration may re-sort the lines: the
        # last lines before "bestmove" must begin with the move played, which a GUI shows.
        self.engine.send("setoption name Hash value 16")
        cases = [("3rk3/2p4p/4p3/8/Pp1n2RP/8/1P1N4/2K5 b - - 4 33", 2, 1000000),
                 ("r1bq1rk1/2p1bppp/p1np1n2/1p2p3/4P3/1BP2N1P/PP1P1PP1/RNBQR1K1 b - - 0 9", 3, 400000),
                 ("r2q1rk1/pp2bppp/2n1bn2/3p4/3N4/2N1B3/PP2BPPP/R2Q1RK1 w - - 4 11", 2, 700000)]
        for fen, lines, nodes in cases:
            with self.subTest(fen=fen):
                self.engine.send("setoption name MultiPV value %d" % lines)
                _, move, _, infos = self.search("position fen " + fen, "go nodes %d" % nodes)
                first = [l for l in infos if l.startswith("info multipv 1 ")]
                self.assertEqual(pv_of(first[-1])[0], move, first[-1])

    def test_commands_refused_and_accepted_while_searching(self):
        self.engine.send("position startpos")
        self.engine.send("go infinite")
        self.engine.send("setoption name Hash value 16")
        self.engine.expect(lambda l: l == "info string Search running, command ignored", 10, "refusal")
        self.engine.sync()
        self.engine.send("uci")
        self.engine.expect(lambda l: l == "uciok", 10, "uciok while searching")
        self.engine.send("ucinewgame")
        self.engine.wait_bestmove(10)
        self.engine.sync()

    def test_commands_after_stop_wait_for_bestmove(self):
        # A GUI that missed its ponder guess writes stop, position and go at once; "ponderhit" on a
        # search that already waits for it stops it just the same.
        for go, stop in (("go ponder", "stop"), ("go infinite", "stop"), ("go ponder depth 2", "ponderhit")):
            with self.subTest(go=go, stop=stop):
                self.engine.send("position startpos")
                self.engine.send(go)
                self.quiet_for(0.3)
                self.engine.send_at_once([stop, "position startpos moves e2e4 e7e6", "go infinite"])
                _, first, _, before = self.engine.wait_bestmove(10)
                self.assert_legal(chess_rules.STANDARD_START, first)
                # The command reader deals with the two before it reads "isready"; a refusal of them
                # may come after the stopped search's bestmove, but always before "readyok".
                self.engine.send("isready")
                _, _, after = self.engine.expect(lambda l: l == "readyok", 10, "readyok")
                self.assertNotIn("info string Search running, command ignored", before + after)
                # The new search runs; a line with no stop before it is refused as before.
                self.engine.send("position startpos")
                self.engine.expect(lambda l: l == "info string Search running, command ignored", 10, "refusal")
                self.engine.send("stop")
                _, second, _, _ = self.engine.wait_bestmove(10)
                self.assert_legal(chess_rules.STANDARD_START, second, ["e2e4", "e7e6"])


class SearchCommandsThreads(SearchCommands):
    threads = 3


if __name__ == "__main__":
    unittest.main()
