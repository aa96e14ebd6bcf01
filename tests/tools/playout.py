"""Won roots played out to the end between two UCI engines, refereed move by move; shared by
tests/tools/playout_bench.py and tests/uci/test_tablebase_playout.py.

The attacker has the move at the root. Each game starts with "ucinewgame" on both sides, and every
move is asked for with "position fen ROOT moves ..." holding the whole game, as GUIs send it, so the
engines see the history that repetitions count."""

import os
import subprocess

import chess_rules
from uci_engine import Engine, EngineError

SYZYGY = "tests/data/syzygy"
SYZYGY5 = "tests/data/syzygy5"
GAVIOTA = "/usr/share/gaviotatb/gtb4"


def start_engine(name, program=None, tables=None, timeout=10):
    """One engine on one thread with a small table; tables: (SyzygyPath or NalimovPath, folders),
    which it must report as found: a folder it cannot read would leave a game without tables."""
    engine = Engine(name, program=program)
    engine.handshake([("Hash", 16), ("Threads", 1)])
    if tables:
        engine.send("setoption name %s value %s" % tables)
        engine.expect(lambda l: l.startswith("info string ") and " EGTB available - " in l, timeout,
                      "tables found in %s" % tables[1])
        engine.sync()
    return engine


def link_folder(folder, files):
    """A folder of links to the given table files: a partial set the engine reads like any other."""
    os.makedirs(folder)
    for path in files:
        os.symlink(os.path.abspath(path), os.path.join(folder, os.path.basename(path)))
    return folder


def syzygy_files(folder=SYZYGY, wdl_only=False, less=(), only=None):
    """The Syzygy files of a folder: only the WDL ones, without some materials' files, or only some's."""
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        wanted = stem not in less and (only is None or stem in only)
        if wanted and ext in ((".rtbw",) if wdl_only else (".rtbw", ".rtbz")):
            yield os.path.join(folder, name)


class RulesReferee:
    """The independent rules model of tests/tools/chess_rules.py."""

    def start(self, fen):
        self.board = chess_rules.Board(fen)

    def push(self, move):
        try:
            self.board.push(move)
        except ValueError:
            return "illegal"
        return self.board.outcome() or "ongoing"

    def close(self):
        pass


class BoardReferee:
    """build/talvero-referee, our own board: it is sent the whole game at every move."""

    def __init__(self, program="build/talvero-referee"):
        self.proc = subprocess.Popen([os.path.abspath(program)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)

    def start(self, fen):
        self.fen = fen
        self.moves = []
        if self.ask() != "ongoing":
            raise EngineError("referee: root %s is no game to play (%s)" % (fen, self.ask()))

    def ask(self):
        self.proc.stdin.write("%s moves %s\n" % (self.fen, " ".join(self.moves)))
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if not answer:
            raise EngineError("referee ended (exit %s)" % self.proc.poll())
        return answer

    def push(self, move):
        self.moves.append(move)
        return self.ask()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


class Game:
    def __init__(self, fen, verdict, moves):
        self.fen = fen
        self.verdict = verdict  # checkmate, stalemate, repetition, fifty ..., illegal, ply cap
        self.moves = moves

    @property
    def won(self):
        """The attacker gave mate: its moves are the even plies, so the last one is too."""
        return self.verdict == "checkmate" and len(self.moves) % 2 == 1

    @property
    def lost(self):
        """The attacker was mated, or played an illegal move."""
        return (self.verdict == "checkmate" and len(self.moves) % 2 == 0) or \
            (self.verdict.startswith("illegal") and len(self.moves) % 2 == 1)

    def __str__(self):
        return "%s: %s after %d plies: %s" % (self.fen, self.verdict, len(self.moves), " ".join(self.moves))


def play(attacker, defender, fen, go, referee, max_plies=400, timeout=60):
    """Plays the game out from fen; the attacker moves first. go: "go nodes N", "go movetime N"."""
    for engine in (attacker, defender):
        engine.send("ucinewgame")
        engine.sync()
    referee.start(fen)
    moves = []
    verdict = "ongoing"
    while verdict == "ongoing":
        if len(moves) >= max_plies:
            verdict = "ply cap"
            break
        engine = defender if len(moves) % 2 else attacker
        engine.send("position fen " + fen + (" moves " + " ".join(moves) if moves else ""))
        engine.send(go)
        _, line, _ = engine.expect(lambda l: l.startswith("bestmove"), timeout, "bestmove")
        del engine.log[:-40]  # long runs: keep only the tail shown with an error
        moves.append(line.split()[1])
        verdict = referee.push(moves[-1])
    return Game(fen, verdict, moves)
