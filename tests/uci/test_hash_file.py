"""Saving and loading the hash file through the option buttons."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import paced_dialogue, startup_length  # noqa: E402

SAVED = "info string Hash Saved to File"
SAVE_FAILED = "info string Failure to Save Hash to File"
LOADED = "info string Hash Loaded from File"
LOAD_FAILED = "info string Failure to Load Hash from File"


def cause(path, text):
    return "info string Hash file %s: %s" % (path, text)


ENABLING = ("info string Enabling Never Clear Hash option, please enable this option in the Talvero "
            "configuration")


def dialogue(commands, home):
    """The lines after start-up, with HOME pointing at the test's own folder. After a "go" the
    next command waits for its "bestmove"."""
    lines, code = paced_dialogue(commands, env=dict(os.environ, HOME=home), cwd=home)
    assert code == 0, code
    return lines[startup_length(lines):]


class HashFile(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talvero-hash-")

    def tearDown(self):
        shutil.rmtree(self.home)

    def path(self, name):
        return os.path.join(self.home, name)

    def test_save_and_load_the_default_file(self):
        default = self.path("hash.dat")
        out = dialogue(["setoption name Hash value 1", "go depth 4",
                        "setoption name Hash File value <empty>",
                        "setoption name Save Hash to File",
                        "setoption name Hash value 2",
                        "setoption name Load Hash from File"], self.home)
        out = [l for l in out if not l.startswith(("info multipv", "info depth", "bestmove"))]
        self.assertEqual(out, ["info string 1 MB Hash",
                               "info string Saving Hash to File %s..." % default, SAVED,
                               "info string 2 MB Hash",
                               ENABLING,
                               "info string Loading Hash from File %s..." % default,
                               "info string 1 MB Hash", LOADED])
        self.assertEqual(os.path.getsize(default), 48 + 2 ** 20)
        with open(default, "rb") as f:
            head = f.read(48)
        self.assertEqual(head[:16], b"TALVERO_HASH_500")
        self.assertEqual(int.from_bytes(head[16:24], "little"), 32768)
        # One "go" advanced the generation once.
        self.assertEqual(int.from_bytes(head[24:32], "little"), 8)
        self.assertEqual(head[32:], bytes(16))

    def test_never_clear_hash_is_forced_on_and_listed_where_it_was(self):
        def never_clear_line(lines):
            options = [l for l in lines if l.startswith("option name ")]
            index = next(i for i, l in enumerate(options) if l.startswith("option name Never Clear Hash "))
            return index, options[index]

        before = never_clear_line(dialogue(["uci"], self.home))
        missing = self.path("missing.dat")
        out = dialogue(["setoption name Hash File value " + missing,
                        "setoption name Load Hash from File",
                        "setoption name Load Hash from File", "uci"], self.home)
        not_found = cause(missing, "cannot open")
        self.assertEqual(out[:5], [ENABLING, not_found, LOAD_FAILED, not_found, LOAD_FAILED])
        self.assertEqual(before[1], "option name Never Clear Hash type check default false")
        self.assertEqual(never_clear_line(out), (before[0], "option name Never Clear Hash type check default true"))
        self.assertFalse(os.path.exists(missing))

        out = dialogue(["setoption name Never Clear Hash value true",
                        "setoption name Hash File value " + missing,
                        "setoption name Load Hash from File"], self.home)
        self.assertEqual(out, [not_found, LOAD_FAILED])

    def test_failures(self):
        bad_magic = self.path("bad.dat")
        with open(bad_magic, "wb") as f:
            f.write(b"TALVERO_HASH_501" + bytes(32 + 2 ** 20 // 32 * 32))
        short = self.path("short.dat")
        out = dialogue(["setoption name Hash value 1", "setoption name Hash File value " + short,
                        "setoption name Save Hash to File"], self.home)
        with open(short, "r+b") as f:
            f.truncate(48 + 1000)
        fifo = self.path("fifo.dat")
        os.mkfifo(fifo)
        missing = self.path("no/such/dir")
        cases = [
            ("setoption name Hash File value " + bad_magic, "Load",
             ["info string Loading Hash from File %s..." % bad_magic, cause(bad_magic, "wrong header"), LOAD_FAILED]),
            ("setoption name Hash File value " + short, "Load",
             ["info string Loading Hash from File %s..." % short, cause(short, "too short"), LOAD_FAILED]),
            ("setoption name Hash File value " + missing, "Save", [SAVE_FAILED]),
            ("setoption name Hash File value " + missing, "Load", [cause(missing, "cannot open"), LOAD_FAILED]),
            ("setoption name Hash File value " + self.home, "Save", [SAVE_FAILED]),
            ("setoption name Hash File value " + self.home, "Load",
             [cause(self.home, "not a regular file"), LOAD_FAILED]),
            # Neither end of a FIFO is waited on.
            ("setoption name Hash File value " + fifo, "Save", [SAVE_FAILED]),
            ("setoption name Hash File value " + fifo, "Load", [cause(fifo, "not a regular file"), LOAD_FAILED]),
            ("setoption name Hash File value /dev/null", "Load", [cause("/dev/null", "not a regular file"), LOAD_FAILED]),
        ]
        for path_command, button, expected in cases:
            with self.subTest(path=path_command, button=button):
                out = dialogue(["setoption name Never Clear Hash value true", path_command,
                                "setoption name %s Hash %s File" % (button, "to" if button == "Save" else "from"),
                                "isready"], self.home)
                self.assertEqual(out, expected + ["readyok"])

    def test_file_names_with_blanks_and_shell_characters_are_plain_names(self):
        name = self.path("my hash; touch x $(id).dat")
        out = dialogue(["setoption name Hash value 1", "setoption name Hash File value " + name,
                        "setoption name Save Hash to File", "setoption name Load Hash from File"], self.home)
        self.assertEqual(out[1:3], ["info string Saving Hash to File %s..." % name, SAVED])
        self.assertEqual(out[-1], LOADED)
        self.assertEqual(os.path.getsize(name), 48 + 2 ** 20)
        self.assertFalse(os.path.exists(self.path("x")))


if __name__ == "__main__":
    unittest.main()
