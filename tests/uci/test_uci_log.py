"""The UCI log file through the real binary."""
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import (BESTMOVE_FORM, ENGINE, Engine, EngineError, check_info_form,  # noqa: E402
                        expected_product_line, replies, run, startup_length, test_scale)

# What the engine may print on its two streams joined, line by line, around bench runs.
BENCH_FORMS = [re.compile(p) for p in (r"^$", r"^[.o]$", r"^\d+ bench positions$", r"^=+$",
                                       r"^Total time \(ms\) : \d+$", r"^Nodes searched  : \d+$",
                                       r"^Nodes/second    : \d+$", r"^Talvero 5\.01 ", r"^Copyright ")]


def whole_line(line):
    if BESTMOVE_FORM.match(line) or any(form.match(line) for form in BENCH_FORMS):
        return True
    try:
        check_info_form(line)
        return True
    except EngineError:
        return False


def read(path):
    with open(path, "rb") as f:
        return f.read().decode()


class UciLog(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.dir.name, "dialogue.txt")

    def tearDown(self):
        self.dir.cleanup()

    def test_lines_read_and_written_are_marked(self):
        out = replies(["setoption name UCI Log File value " + self.log, "isready", "foo", "uci", "quit"])
        text = read(self.log)
        lines = text.split("\n")
        self.assertEqual(lines[:4], [">> isready", "<< readyok", ">> foo", '<< info string Unknown UCI command "foo"'])
        self.assertEqual(lines[4], ">> uci")
        # Every line of the "uci" reply has its own mark, the last line its line end.
        self.assertEqual(lines[5:-2], ["<< " + l for l in out[2:]])
        self.assertEqual(lines[5], "<< id name " + expected_product_line())
        self.assertEqual(lines[-2:], [">> quit", ""])
        self.assertNotIn("setoption", text)
        self.assertNotIn("\xff", text)

    def test_end_of_input_with_the_log_on(self):
        # No "quit": the end of input must pass through the tee and end the engine normally.
        lines, _, rc = run([], stdin_text="setoption name UCI Log File value %s\nisready\n" % self.log)
        self.assertEqual(rc, 0)
        self.assertEqual(lines[startup_length(lines):], ["readyok"])
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n")

    def test_second_name_is_ignored_while_a_log_is_open(self):
        other = os.path.join(self.dir.name, "other.txt")
        replies(["setoption name UCI Log File value " + self.log, "setoption name UCI Log File value " + other,
                 "isready"])
        self.assertFalse(os.path.exists(other))
        self.assertEqual(read(self.log), ">> setoption name UCI Log File value %s\n>> isready\n<< readyok\n" % other)

    def test_unopenable_path_leaves_the_dialogue_working(self):
        bad = os.path.join(self.dir.name, "no-such-folder", "log.txt")
        out = replies(["setoption name UCI Log File value " + bad, "isready", "set Foo 1", "isready",
                       "setoption name UCI Log File value " + self.log, "isready"])
        self.assertEqual(out, ["info string Cannot log to %s: No such file or directory" % bad, "readyok",
                               'info string Unknown UCI option "Foo"', "readyok", "readyok"])
        self.assertFalse(os.path.exists(os.path.dirname(bad)))
        # A later name is tried again since no file is open.
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n")

    def test_empty_marker_means_no_file(self):
        replies(["setoption name UCI Log File value <empty>", "isready"], cwd=self.dir.name)
        self.assertEqual(os.listdir(self.dir.name), [])
        replies(["setoption name UCI Log File value " + self.log, "isready",
                 "setoption name UCI Log File value <empty>", "isready"])
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n>> setoption name UCI Log File value <empty>\n")


    def test_unusable_files_are_named_with_the_reason_at_once(self):
        # A FIFO without a reader used to hold the open, under the output lock, for good.
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        sock = os.path.join(self.dir.name, "socket")
        server = socket.socket(socket.AF_UNIX)
        server.bind(sock)
        cases = [(fifo, "a FIFO without a reader"), (self.dir.name, "Is a directory"),
                 (sock, "No such device or address")]
        for path, why in cases:
            with self.subTest(path=path):
                lines, _, rc = run(["setoption name UCI Log File value " + path, "isready", "quit"])
                self.assertEqual(rc, 0)
                self.assertEqual(lines[startup_length(lines):], ["info string Cannot log to %s: %s" % (path, why),
                                                                 "readyok"])
        server.close()
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["fifo", "socket"])

    def test_character_devices_take_the_log(self):
        # /dev/full takes the open and fails the first write, as a full disk does.
        cases = [("/dev/null", []), ("/dev/full", ["info string Cannot log to /dev/full: No space left on device"])]
        for path, failed in cases:
            with self.subTest(path=path):
                if not os.path.exists(path):
                    self.skipTest(path + " is missing")
                out = replies(["setoption name UCI Log File value " + path, "isready", "foo"])
                self.assertEqual(out, failed + ["readyok", 'info string Unknown UCI command "foo"'])

    def test_fifo_with_a_reader_gets_the_log(self):
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        # The reader is there before the engine opens its end; the pipe keeps what it wrote.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            out = replies(["setoption name UCI Log File value " + fifo, "isready", "foo"])
            self.assertEqual(out, ["readyok", 'info string Unknown UCI command "foo"'])
            self.assertEqual(os.read(reader, 65536).decode(),
                             '>> isready\n<< readyok\n>> foo\n<< info string Unknown UCI command "foo"\n')
        finally:
            os.close(reader)

    def test_log_whose_reader_leaves_is_dropped_and_named_once(self):
        # The next line logged used to end the engine with SIGPIPE.
        fifo = os.path.join(self.dir.name, "fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        with subprocess.Popen([os.path.abspath(ENGINE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, bufsize=1) as proc:
            try:
                proc.stdin.write("setoption name UCI Log File value %s\nisready\n" % fifo)
                proc.stdin.flush()
                while proc.stdout.readline() != "readyok\n":
                    pass
                self.assertEqual(os.read(reader, 65536).decode(), ">> isready\n<< readyok\n")
            finally:
                os.close(reader)
            # Once dropped, the log may be opened again by a new name.
            rest, _ = proc.communicate("isready\nfoo\nisready\nsetoption name UCI Log File value %s\nisready\n"
                                       % self.log, timeout=60)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(rest.split("\n"), ["info string Cannot log to %s: Broken pipe" % fifo, "readyok",
                                            'info string Unknown UCI command "foo"', "readyok", "readyok", ""])
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n")


class WholeLines(unittest.TestCase):
    def test_bench_against_a_finishing_search_with_the_log_on(self):
        # Each "go" is followed at once by benches: those sent while the search runs are refused,
        # and the first one taken starts while the search may still be writing its "bestmove".
        # Both streams share one pipe, so a piece written outside the output lock would land
        # inside another line.
        rounds = max(40, int(200 * test_scale()))
        benches = 12
        with tempfile.TemporaryDirectory() as tmp:
            log = os.path.join(tmp, "dialogue.txt")
            engine = Engine("bench-race", join_stderr=True)
            sent, seen = [], []
            try:
                for command in ["setoption name UCI Log File value " + log, "setoption name Hash value 16"]:
                    engine.send(command)
                    sent.append(command)
                for i in range(rounds):
                    batch = ["position startpos" + (" moves e2e4" if i % 2 else ""),
                             "go movetime 3" if i % 3 else "go depth 3"] + ["b 16 x 1 current"] * benches
                    batch.append("isready")
                    for command in batch:
                        engine.send(command)
                    sent += batch
                    # Done when "readyok" is in and every search of the round has its "bestmove".
                    refused = bestmoves = 0
                    ready = False
                    while not ready or bestmoves < 1 + benches - refused:
                        _, line = engine.next_line(30)
                        seen.append(line)
                        refused += line == "info string Search running, command ignored"
                        bestmoves += line.startswith("bestmove")
                        ready = ready or line == "readyok"
                self.assertEqual(engine.quit(), 0)
                sent.append("quit")
            except EngineError as e:
                self.fail(str(e))
            finally:
                engine.close()
            self.assertEqual([l for l in seen if not whole_line(l)], [])
            bestmoves = sum(1 for l in seen if l.startswith("bestmove"))

            logged = read(log).split("\n")
            self.assertEqual(logged[-1], "")
            written = [l[3:] for l in logged[:-1] if l.startswith("<< ")]
            read_back = [l[3:] for l in logged[:-1] if l.startswith(">> ")]
            self.assertEqual(len(written) + len(read_back), len(logged) - 1)
            self.assertEqual([l for l in written if not whole_line(l)], [])
            self.assertEqual(sum(1 for l in written if l.startswith("bestmove")), bestmoves)
            self.assertEqual(read_back, sent[1:])

if __name__ == "__main__":
    unittest.main()
