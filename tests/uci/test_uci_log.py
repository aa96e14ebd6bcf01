"""The UCI log file through the real binary."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import expected_product_line, replies, run, startup_length  # noqa: E402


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
        self.assertEqual(out, ["readyok", 'info string Unknown UCI option "Foo"', "readyok", "readyok"])
        self.assertFalse(os.path.exists(os.path.dirname(bad)))
        # A later name is tried again since no file is open.
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n")

    def test_empty_marker_means_no_file(self):
        replies(["setoption name UCI Log File value <empty>", "isready"], cwd=self.dir.name)
        self.assertEqual(os.listdir(self.dir.name), [])
        replies(["setoption name UCI Log File value " + self.log, "isready",
                 "setoption name UCI Log File value <empty>", "isready"])
        self.assertEqual(read(self.log), ">> isready\n<< readyok\n>> setoption name UCI Log File value <empty>\n")


if __name__ == "__main__":
    unittest.main()
