"""The bench command through the real binary: arguments, positions file, progress and summary."""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

import chess_rules  # noqa: E402
from uci_engine import ENGINE, Engine, EngineError, replies, run  # noqa: E402

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
MATE_IN_ONE = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"
ROOK_ENDING = "8/5pk1/6p1/8/3R4/6P1/r4PKP/8 w - - 0 40"
SUMMARY = re.compile(r"\n===========================\nTotal time \(ms\) : (\d+)\nNodes searched  : (\d+)"
                     r"\nNodes/second    : (\d+)\n$")


class BenchFile(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def bench(self, *args):
        out, err, rc = run([], args=("bench",) + args, cwd=self.dir.name)
        self.assertEqual(rc, 0, err)
        return out, err

    def test_file_with_empty_and_windows_lines(self):
        path = self.write("two.txt", START + "\n\n  \r\n" + ROOK_ENDING + "\r\n")
        out, err = self.bench("8", "1", "2", path)
        self.assertTrue(err.startswith("2 bench positions\n..\n"), err)
        m = SUMMARY.search(err)
        self.assertIsNotNone(m, err)
        elapsed, nodes, speed = (int(g) for g in m.groups())
        self.assertGreater(nodes, 0)
        self.assertEqual(speed, nodes // max(elapsed, 1) * 1000)
        moves = [l.split()[1] for l in out if l.startswith("bestmove")]
        self.assertEqual(len(moves), 2)
        self.assertIn(moves[0], chess_rules.Board(START).legal_moves())
        self.assertIn(moves[1], chess_rules.Board(ROOK_ENDING).legal_moves())
        self.assertIn("info string 1 thread used", out)

    def test_every_tenth_mark_is_an_o(self):
        path = self.write("eleven.txt", (ROOK_ENDING + "\n") * 11)
        _, err = self.bench("8", "1", "1", path)
        self.assertTrue(err.startswith("11 bench positions\n.........o.\n"), err)

    def test_limit_types(self):
        path = self.write("mate.txt", MATE_IN_ONE + "\n")
        cases = [("1", "depth"), ("1", "depthx"), ("50", "time"), ("500", "nodes"), ("1", "mate"),
                 ("abc", "nodes")]
        for value, kind in cases:
            with self.subTest(kind=kind, value=value):
                out, err = self.bench("8", "1", value, path, kind)
                self.assertIsNotNone(SUMMARY.search(err), err)
                self.assertIn("bestmove h5f7", out)

    def test_unusable_lines_are_skipped(self):
        # Pawns on the back ranks would take the search off the board.
        path = self.write("bad.txt", "this is no position\nk7/PPPPPPPP/8/8/8/8/pppppppp/K7 w - - 0 1\n" + START + "\n")
        out, err = self.bench("8", "1", "3", path)
        self.assertTrue(err.startswith("3 bench positions\n"), err)
        self.assertIn("Invalid position: ", err)
        self.assertEqual(len([l for l in out if l.startswith("bestmove")]), 1)

    def test_missing_default_file(self):
        # A copy of the program with no positions file beside it.
        program = os.path.join(self.dir.name, "talvero")
        shutil.copy(ENGINE, program)
        out, err, rc = run([], args=("bench",), cwd=self.dir.name, engine=program)
        self.assertEqual(rc, 0, err)
        self.assertEqual(err, "Unable to open file benchpos.txt\n")
        self.assertFalse(any(l.startswith("bestmove") for l in out))
        self.assertIn("info string 1 thread used", out)

    def test_missing_file_keeps_hash_and_threads_it_set(self):
        out = replies(["setoption name Threads value 2", "bench 4 1 1 missing.txt", "isready"], cwd=self.dir.name)
        self.assertEqual(out[-3:], ["info string 1 thread used",
                                    "info string Cannot read bench positions from missing.txt: No such file or directory",
                                    "readyok"])
        self.assertTrue(any(l.startswith("info string 4 MB") for l in out), out)

    def test_unusable_files_are_named_with_the_reason_at_once(self):
        # A FIFO without a writer used to hold the open for good.
        os.mkfifo(os.path.join(self.dir.name, "fifo"))
        os.mkdir(os.path.join(self.dir.name, "folder"))
        for name, why in [("fifo", "a FIFO without a writer"), ("folder", "not a regular file or FIFO"),
                          ("/dev/null", "not a regular file or FIFO")]:
            with self.subTest(name=name):
                lines, err, rc = run(["bench 8 1 1 " + name, "isready", "quit"], cwd=self.dir.name)
                self.assertEqual(rc, 0)
                self.assertEqual(err, "Unable to open file %s\n" % name)
                self.assertEqual(lines[-2:], ["info string Cannot read bench positions from %s: %s" % (name, why),
                                              "readyok"])

    def test_fifo_with_a_writer_is_benched(self):
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        # Held for reading and writing, the FIFO has a writer before the engine opens its end.
        holder = os.open(fifo, os.O_RDWR)
        engine = Engine("bench-fifo")
        try:
            engine.send("bench 8 1 1 " + fifo)
            # Once the engine holds its end, the positions go in and the writer leaves.
            deadline = time.monotonic() + 60
            while not any(os.path.realpath(os.path.join("/proc/%d/fd" % engine.proc.pid, fd)) == os.path.realpath(fifo)
                          for fd in os.listdir("/proc/%d/fd" % engine.proc.pid)):
                self.assertLess(time.monotonic(), deadline, "the engine never opened the FIFO")
                time.sleep(0.01)
            os.write(holder, (START + "\n" + ROOK_ENDING + "\n").encode())
            os.close(holder)
            holder = None
            moves = [engine.expect(lambda l: l.startswith("bestmove "), 60, "bestmove")[1].split()[1]
                     for _ in range(2)]
            self.assertIn(moves[0], chess_rules.Board(START).legal_moves())
            self.assertIn(moves[1], chess_rules.Board(ROOK_ENDING).legal_moves())
            engine.sync()
            self.assertEqual(engine.quit(), 0)
        except EngineError as e:
            self.fail(str(e))
        finally:
            if holder is not None:
                os.close(holder)
            engine.close()

    def test_shipped_positions(self):
        # Run from the project root, where the default file lies.
        out, err, rc = run([], args=("bench", "8", "1", "1"))
        self.assertEqual(rc, 0)
        self.assertTrue(err.startswith("30 bench positions\n"), err)
        self.assertNotIn("Invalid position", err)
        self.assertEqual(len([l for l in out if l.startswith("bestmove")]), 30)


class DefaultFileLookup(unittest.TestCase):
    """"default" is looked for in the working folder, then beside the program; a named file only in
    the working folder."""

    def test_working_folder_then_program_folder(self):
        cases = [
            # (positions beside the program, positions in the working folder, bench words, first error line)
            (2, 0, ["8", "1", "1"], "2 bench positions"),
            (2, 1, ["8", "1", "1", "default"], "1 bench positions"),
            (2, 0, ["8", "1", "1", "benchpos.txt"], "Unable to open file benchpos.txt"),
            (0, 3, ["8", "1", "1"], "3 bench positions"),
        ]
        for beside, here, words, first in cases:
            with self.subTest(beside=beside, here=here, words=words), tempfile.TemporaryDirectory() as tmp:
                folders = [os.path.join(tmp, "bin"), os.path.join(tmp, "work")]
                for folder, count in zip(folders, (beside, here)):
                    os.mkdir(folder)
                    if count:
                        with open(os.path.join(folder, "benchpos.txt"), "w") as f:
                            f.write((ROOK_ENDING + "\n") * count)
                program = os.path.join(folders[0], "talvero")
                shutil.copy(ENGINE, program)
                _, err, rc = run([], args=["bench"] + words, cwd=folders[1], engine=program)
                self.assertEqual(rc, 0, err)
                self.assertEqual(err.split("\n")[0], first, err)

    def test_build_folder_and_any_other_folder_find_the_shipped_positions(self):
        with open("benchpos.txt") as f:
            shipped = len([l for l in f if l.strip()])
        with tempfile.TemporaryDirectory() as elsewhere:
            for cwd in (os.path.dirname(os.path.abspath(ENGINE)), elsewhere):
                with self.subTest(cwd=cwd):
                    _, err, rc = run([], args=("bench", "8", "1", "1"), cwd=cwd)
                    self.assertEqual(rc, 0, err)
                    self.assertTrue(err.startswith("%d bench positions\n" % shipped), err)


class BenchCurrent(unittest.TestCase):
    def test_current_position_is_searched_and_kept(self):
        moves = "g1f3 g8f6 f3g1 f6g8 e2e4 e7e5"
        engine = Engine("bench")
        try:
            engine.handshake([("Hash", 8)])
            engine.send("position startpos moves " + moves)
            engine.send("e")
            _, before, _ = engine.expect(lambda l: l.startswith("Evaluation"), 10, "evaluation")
            engine.send("bench 8 1 3 current")
            # The bench writes an empty line before each search, which wait_bestmove would refuse.
            _, line, _ = engine.expect(lambda l: l.startswith("bestmove"), 20, "bestmove")
            bench_move = line.split()[1]
            engine.send("e")
            _, after, _ = engine.expect(lambda l: l.startswith("Evaluation"), 10, "evaluation")
            engine.send("go depth 3")
            _, go_move, _, _ = engine.wait_bestmove(20)
        except EngineError as e:
            self.fail(str(e))
        finally:
            engine.close()
        board = chess_rules.Board()
        for m in moves.split():
            board.push(m)
        self.assertIn(bench_move, board.legal_moves())
        self.assertIn(go_move, board.legal_moves())
        self.assertEqual(before, after)


if __name__ == "__main__":
    unittest.main()
