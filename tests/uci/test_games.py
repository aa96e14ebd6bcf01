"""Short self-play games between two engine processes under a real clock, refereed move by move."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import chess_rules  # noqa: E402
from uci_engine import Engine, EngineError, pv_of, test_scale  # noqa: E402

BASE_MS = 1500
INC_MS = 30
MAX_PLIES = 90
LAG_ALLOWANCE_MS = 150  # pipe and scheduling delay granted per move before a flag falls


class Player:
    def __init__(self, name, threads, ponder, chess960):
        self.engine = Engine(name)
        self.ponder = ponder
        self.pondering = None  # the move this player ponders on, while it does
        self.engine.handshake([("Threads", threads), ("Hash", 8), ("Ponder", "true" if ponder else "false"),
                               ("UCI_Chess960", "true" if chess960 else "false"), ("Move Overhead", 30)])
        self.engine.send("ucinewgame")
        self.engine.sync()


def check_pvs(infos, root, name):
    """Every printed principal variation must be a legal line from the searched position."""
    for info in infos:
        pv = pv_of(info)
        if not pv:
            continue
        probe = root.copy()
        for m in pv:
            try:
                probe.push(m)
            except ValueError:
                raise EngineError("%s: illegal pv move %s in %r" % (name, m, info))


class Game:
    def __init__(self, test, fen, chess960, ponder_sides, threads):
        self.test = test
        self.fen = fen
        self.board = chess_rules.Board(fen, chess960)
        self.players = [Player("white", threads[0], 0 in ponder_sides, chess960),
                        Player("black", threads[1], 1 in ponder_sides, chess960)]
        self.clock = [BASE_MS, BASE_MS]
        self.moves = []

    def position_command(self, moves):
        head = "position startpos" if self.fen == chess_rules.STANDARD_START else "position fen " + self.fen
        return head + (" moves " + " ".join(moves) if moves else "")

    def go_words(self):
        return "wtime %d btime %d winc %d binc %d" % (self.clock[0], self.clock[1], INC_MS, INC_MS)

    def play(self):
        while self.board.outcome() is None and len(self.moves) < MAX_PLIES:
            self.play_move()
        for p in self.players:
            self.test.assertEqual(p.engine.quit(), 0)

    def play_move(self):
        side = self.board.side
        player = self.players[side]
        engine = player.engine
        if player.pondering is not None:
            if player.pondering == self.moves[-1]:
                engine.send("ponderhit")
                started = time.monotonic()
                searched = player.ponder_root
            else:
                engine.send("stop")
                self.finish_ponder_miss(player)
                started = self.start_search(player)
                searched = self.board.copy()
        else:
            started = self.start_search(player)
            searched = self.board.copy()
        player.pondering = None
        timeout = (self.clock[side] + LAG_ALLOWANCE_MS) / 1000.0 + 5.0
        stamp, move, ponder, infos = engine.wait_bestmove(timeout)
        used = int((stamp - started) * 1000)
        self.clock[side] -= used
        if self.clock[side] < -LAG_ALLOWANCE_MS:
            raise EngineError("%s lost on time (%d ms left) after %s" % (engine.name, self.clock[side],
                                                                         " ".join(self.moves)))
        self.clock[side] = max(self.clock[side], 0) + INC_MS
        check_pvs(infos, searched, engine.name)
        try:
            self.board.push(move)
        except ValueError:
            raise EngineError("%s played illegal %s after %s" % (engine.name, move, " ".join(self.moves)))
        self.moves.append(move)
        if player.ponder and ponder is not None and self.board.outcome() is None:
            probe = self.board.copy()
            try:
                probe.push(ponder)
            except ValueError:
                raise EngineError("%s: illegal ponder move %s after %s" % (engine.name, ponder, " ".join(self.moves)))
            if probe.outcome() is None:
                engine.send(self.position_command(self.moves + [ponder]))
                engine.send("go ponder " + self.go_words())
                player.pondering = ponder
                player.ponder_root = probe

    def start_search(self, player):
        player.engine.send(self.position_command(self.moves))
        player.engine.send("go " + self.go_words())
        return time.monotonic()

    def finish_ponder_miss(self, player):
        _, move, _, infos = player.engine.wait_bestmove(5.0)
        probe = player.ponder_root
        if move not in probe.legal_moves():
            raise EngineError("%s: illegal bestmove %s after stopped pondering" % (player.engine.name, move))
        check_pvs(infos, probe, player.engine.name)


class SelfPlay(unittest.TestCase):
    def run_game(self, fen, chess960, ponder_sides, threads=(1, 1)):
        game = Game(self, fen, chess960, ponder_sides, threads)
        try:
            game.play()
        except EngineError as e:
            for p in game.players:
                p.engine.close()
            self.fail("%s\nmoves: %s\n%s" % (e, " ".join(game.moves), game.players[game.board.side].engine.tail()))

    def test_games(self):
        layouts = [
            (chess_rules.STANDARD_START, False, (), (1, 1)),
            (chess_rules.STANDARD_START, False, (0, 1), (1, 2)),
            (chess_rules.chess960_start(123), True, (1,), (1, 1)),
            (chess_rules.chess960_start(777), True, (0,), (2, 1)),
        ]
        count = max(2, int(round(len(layouts) * test_scale())))
        for fen, chess960, ponder_sides, threads in layouts[:count]:
            with self.subTest(fen=fen, ponder=ponder_sides):
                self.run_game(fen, chess960, ponder_sides, threads)


if __name__ == "__main__":
    unittest.main()
