"""NUMA placement options, the pool rebuild they cause, and the large-page test command."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))

from uci_engine import BITS, EDITION, ENGINE, TIMEOUT, paced_dialogue, replies, startup_length  # noqa: E402

HAS_NUMA_OPTIONS = EDITION == "quorel" and BITS == "64"


def numa_nodes():
    try:
        return sum(1 for n in os.listdir("/sys/devices/system/node") if n.startswith("node") and n[4:].isdigit())
    except OSError:
        return 1


def huge_pages_configured():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("HugePages_Total:"):
                    return int(line.split()[1]) > 0
    except OSError:
        pass
    return False


class LiveEngine:
    """An engine process driven line by line; env adds to the environment."""

    def __init__(self, env=None):
        self.proc = subprocess.Popen([os.path.abspath(ENGINE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=dict(os.environ, **(env or {})))
        self.watchdog = threading.Timer(TIMEOUT, self.proc.kill)
        self.watchdog.start()
        self.lines = []

    def send(self, *commands):
        self.proc.stdin.write("".join(c + "\n" for c in commands))
        self.proc.stdin.flush()

    def read_until(self, prefix):
        """The lines read up to and including the first that starts with prefix."""
        start = len(self.lines)
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("engine ended before %r: %r" % (prefix, self.lines[start:]))
            self.lines.append(line.rstrip("\n"))
            if line.startswith(prefix):
                return self.lines[start:]

    def close(self):
        try:
            self.proc.communicate("quit\n")
        finally:
            self.watchdog.cancel()
        return self.proc.returncode


def until_bestmove(commands):
    """Sends the commands, then waits for "bestmove" before quitting, so that the search is not cut
    short; returns the lines after start-up."""
    lines, _ = paced_dialogue(commands)
    return lines[startup_length(lines):]


@unittest.skipUnless(HAS_NUMA_OPTIONS, "NUMA options exist only in the 64-bit Quorel builds")
@unittest.skipUnless(numa_nodes() == 1, "the rebuild dialogue is written for a machine with one NUMA node")
class OneNodeRebuild(unittest.TestCase):
    def test_enabling_rebuilds_the_pool_every_time(self):
        # With one node placement stays off, so every "true" rebuilds; "false" and a new offset
        # have nothing to change.
        out = replies(["setoption name Threads value 3",
                       "setoption name NUMA Enabled value true",
                       "setoption name NUMA Enabled value false",
                       "setoption name NUMA Offset value 5",
                       "setoption name NUMA Enabled value 1",
                       "isready"])
        self.assertEqual(out, ["info string 3 threads used"] * 3 + ["readyok"])

    def test_position_survives_the_rebuild(self):
        # Twice knights out and back: after the rebuild, g1f3 repeats a position of the move
        # record for the third time, which only the carried ply records can show.
        moves = " g1f3 g8f6 f3g1 f6g8" * 2
        out = until_bestmove(["position startpos moves" + moves, "e",
                              "setoption name Threads value 2",
                              "setoption name NUMA Enabled value true", "e",
                              "go depth 3 searchmoves g1f3"])
        self.assertEqual(out[1], "info string 2 threads used")
        self.assertEqual(out[2], "info string 2 threads used")
        self.assertEqual(out[3], out[0])
        self.assertTrue(out[0].startswith("Evaluation"), out)
        self.assertEqual(out[-1], "bestmove g1f3")
        scores = [l.split(" score ")[1].split()[:2] for l in out if " score " in l]
        self.assertTrue(scores, out)
        self.assertTrue(all(s == ["cp", "0"] for s in scores), out)

    def test_search_after_a_rebuild_without_a_new_position(self):
        # After 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 the mate Qxf7 exists only in the carried position.
        out = until_bestmove(["position startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6",
                              "setoption name NUMA Enabled value true",
                              "go depth 2"])
        self.assertEqual(out[0], "info string 1 thread used")
        self.assertEqual(out[-1].split()[:2], ["bestmove", "h5f7"], out)


def cpu_list(text):
    """The processors of a list such as "0-3,8,10-11"."""
    cpus = set()
    for part in text.strip().split(","):
        if part:
            lo, _, hi = part.partition("-")
            cpus.update(range(int(lo), int(hi or lo) + 1))
    return cpus


@unittest.skipUnless(HAS_NUMA_OPTIONS, "NUMA placement exists only in the 64-bit Quorel builds")
class TwoNodesThroughAStandInLibrary(unittest.TestCase):
    """libnuma is looked up at run time, so a stand-in library that describes two nodes (even
    processors on node 0, odd ones on node 1) drives the multi-node placement on any machine."""

    @classmethod
    def setUpClass(cls):
        compiler = shutil.which("c++") or shutil.which("g++")
        if not compiler:
            raise unittest.SkipTest("no compiler for the stand-in libnuma")
        cls.libdir = tempfile.mkdtemp(prefix="talvero-numa-")
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "fake_libnuma.cpp")
        built = subprocess.run([compiler, "-shared", "-fPIC", "-o", os.path.join(cls.libdir, "libnuma.so.1"), source],
                               capture_output=True)
        if built.returncode != 0:
            shutil.rmtree(cls.libdir)
            raise unittest.SkipTest("the stand-in libnuma does not build: %s" % built.stderr.decode()[:200])
        cls.env = {"LD_LIBRARY_PATH": cls.libdir}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.libdir)

    @staticmethod
    def report(offset):
        conf = os.sysconf("SC_NPROCESSORS_CONF")
        siblings = set()
        logical = 0
        for cpu in range(conf):
            try:
                with open("/sys/devices/system/cpu/cpu%d/topology/thread_siblings_list" % cpu) as f:
                    siblings.add(f.read().strip())
                logical += 1
            except OSError:
                pass
        lines = ["info string NUMA configuration with 2 nodes, offset %d" % offset]
        for node in range(2):
            mask = sum(1 << cpu for cpu in range(min(conf, 64)) if cpu % 2 == node)
            lines.append("info string NUMA node %d in group 0 processor mask %016x" % (node, mask))
        lines.append("info string %d cores with %d logical processors detected" % (len(siblings), logical))
        return lines

    def test_report_and_rebuilds(self):
        engine = LiveEngine(self.env)
        engine.send("isready")
        start = engine.read_until("readyok")
        engine.send("setoption name Threads value 2",
                    "setoption name NUMA Offset value 0",   # the offset in use: nothing to do
                    "setoption name NUMA Offset value 1",
                    "setoption name NUMA Enabled value true",  # on already
                    "setoption name NUMA Enabled value false",
                    "setoption name NUMA Offset value 0",   # placement off: read at the next build
                    "setoption name NUMA Enabled value true",
                    "isready")
        out = engine.read_until("readyok")
        self.assertEqual(engine.close(), 0)
        self.assertEqual(start[3:8], self.report(0) + ["info string 1 thread used"])
        self.assertEqual(out, ["info string 2 threads used"] + self.report(1) + ["info string 2 threads used"] +
                         ["info string 2 threads used"] + self.report(0) + ["info string 2 threads used", "readyok"])

    def test_workers_are_bound_to_their_node_and_search(self):
        odd = {cpu for cpu in os.sched_getaffinity(0) if cpu % 2}
        if os.sysconf("SC_NPROCESSORS_CONF") < 6 or not odd:
            self.skipTest("needs six processors, some odd-numbered ones usable")
        engine = LiveEngine(self.env)
        # With the offset 1 the first workers, one per core on the first half, go to node 1.
        engine.send("position startpos moves e2e4 e7e5 d1h5 b8c6 f1c4 g8f6",
                    "setoption name Threads value 3", "setoption name NUMA Offset value 1", "isready")
        engine.read_until("readyok")
        bound = []
        for task in os.listdir("/proc/%d/task" % engine.proc.pid):
            with open("/proc/%d/task/%s/status" % (engine.proc.pid, task)) as f:
                allowed = next(l.split(":", 1)[1] for l in f if l.startswith("Cpus_allowed_list:"))
            bound.append(cpu_list(allowed) == odd)
        engine.send("go depth 3")
        out = engine.read_until("bestmove")
        self.assertEqual(engine.close(), 0)
        self.assertEqual(bound.count(True), 3, bound)
        self.assertFalse(any(l.startswith("info string Error") for l in engine.lines), engine.lines)
        self.assertEqual(out[-1].split()[:2], ["bestmove", "h5f7"], out)


class LargePageTest(unittest.TestCase):
    def test_lp(self):
        out = replies(["lp"])
        if EDITION != "quorel":
            self.assertEqual(out, ['info string Unknown UCI command "lp"'])
            return
        rule = "=" * 31
        self.assertEqual(out[:2], ["Large Page Test", rule])
        self.assertEqual(out[-1], rule)
        if not huge_pages_configured():
            self.assertEqual(out, ["Large Page Test", rule, "Memory size 2 MB: failed", rule])
        # Sizes double from 2 MB; every line but the last succeeded.
        for i, line in enumerate(out[2:-1]):
            last = i == len(out) - 4
            self.assertEqual(line, "Memory size %d MB: %s" % (2 << i, "failed" if last else "OK"))


if __name__ == "__main__":
    unittest.main()
