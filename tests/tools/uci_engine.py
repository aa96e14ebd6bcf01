"""Drives the engine binary over pipes: one-shot dialogues fed on standard input (run, replies) and a
live process that is read line by line and whose output form is checked (Engine)."""

import os
import queue
import re
import subprocess
import threading
import time

ENGINE = os.environ.get("TALVERO_ENGINE", "build/talvero")
EDITION = os.environ.get("TALVERO_EDITION", "quorel")
BITS = os.environ.get("TALVERO_BITS", "64")
CPU = os.environ.get("TALVERO_CPU", "generic")
TIMEOUT = 60

INFO_FORMS = [
    re.compile(r"^info multipv \d+ depth \d+ seldepth \d+ score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)?"
               r" time \d+ nodes \d+ nps \d+ tbhits \d+( hashfull \d+)? pv( ([a-h][1-8][a-h][1-8][nbrq]?|0000))+$"),
    re.compile(r"^info depth \d+$"),
    re.compile(r"^info time \d+ nodes \d+ nps \d+ tbhits \d+ hashfull \d+$"),
    re.compile(r"^info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber \d+$"),
    re.compile(r"^info string .*$"),
]
BESTMOVE_FORM = re.compile(r"^bestmove ([a-h][1-8][a-h][1-8][nbrq]?|0000)( ponder ([a-h][1-8][a-h][1-8][nbrq]?))?$")


def expected_product_line():
    line = "Talvero 5.01 " + ("Quorel " if EDITION == "quorel" else "")
    line += "x64" if BITS == "64" else "w32"
    return line + {"generic": "", "popc": "-popc", "pext": "-pext"}[CPU]


def run(commands, args=(), cwd=None, stdin_text=None, engine=ENGINE):
    """Feeds the commands (then end of input) and returns (stdout lines, stderr, exit code)."""
    text = stdin_text if stdin_text is not None else "".join(c + "\n" for c in commands)
    proc = subprocess.run([os.path.abspath(engine), *args], input=text.encode(), capture_output=True,
                          timeout=TIMEOUT, cwd=cwd)
    return proc.stdout.decode(errors="replace").split("\n")[:-1], proc.stderr.decode(errors="replace"), proc.returncode


def paced_dialogue(commands, env=None, cwd=None):
    """Sends the commands one at a time; after each "go" the next waits for its "bestmove", so that no
    search is cut short. Then "quit"; returns (every output line, exit code)."""
    with subprocess.Popen([os.path.abspath(ENGINE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                          env=env, cwd=cwd) as proc:
        watchdog = threading.Timer(TIMEOUT, proc.kill)
        watchdog.start()
        try:
            lines = []
            for command in commands:
                proc.stdin.write(command + "\n")
                proc.stdin.flush()
                while command.startswith("go"):
                    line = proc.stdout.readline()
                    if not line:
                        break
                    lines.append(line.rstrip("\n"))
                    if line.startswith("bestmove"):
                        break
            rest, _ = proc.communicate("quit\n")
            lines += rest.split("\n")[:-1]
        finally:
            watchdog.cancel()
    return lines, proc.returncode


def startup_length(lines):
    """Number of lines printed before the first command is read: banner, thread line, hash line."""
    for i, line in enumerate(lines):
        if line.startswith("info string") and line.endswith(" Hash"):
            return i + 1
    raise AssertionError("no hash size line in start-up output: %r" % lines[:8])


def replies(commands, **kw):
    """The lines written after start-up in answer to the commands."""
    lines, _, rc = run(commands, **kw)
    assert rc == 0, "exit code %d" % rc
    return lines[startup_length(lines):]


def test_scale():
    try:
        return float(os.environ.get("TALVERO_TEST_SCALE", "1.0"))
    except ValueError:
        return 1.0


class EngineError(Exception):
    pass


class Engine:
    def __init__(self, name="engine", args=(), join_stderr=False, program=None):
        """With join_stderr, standard error shares the pipe of standard output and its lines are read
        with the others. program: another engine than ENGINE (any UCI engine)."""
        self.name = name
        self.proc = subprocess.Popen([program or ENGINE, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT if join_stderr else subprocess.PIPE, text=True,
                                     bufsize=1)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()
        if not join_stderr:
            threading.Thread(target=self._drain_stderr, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put((time.monotonic(), line.rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def _drain_stderr(self):
        for _ in self.proc.stderr:
            pass

    def send(self, text):
        self.log.append("> " + text)
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineError("%s: pipe closed while sending %r (exit %s)" % (self.name, text, self.proc.poll()))

    def send_at_once(self, commands):
        """Writes several commands in one write, as GUIs do after "stop"."""
        self.log += ["> " + c for c in commands]
        self.proc.stdin.flush()
        os.write(self.proc.stdin.fileno(), "".join(c + "\n" for c in commands).encode())

    def next_line(self, timeout):
        try:
            stamp, line = self.lines.get(timeout=max(timeout, 0.001))
        except queue.Empty:
            raise EngineError("%s: no output within %.1f s; last lines:\n%s" % (self.name, timeout, self.tail()))
        if line is None:
            raise EngineError("%s: engine ended (exit %s); last lines:\n%s" % (self.name, self.proc.wait(), self.tail()))
        self.log.append("< " + line)
        return stamp, line

    def tail(self, n=25):
        return "\n".join(self.log[-n:])

    def expect(self, predicate, timeout, what):
        """Reads lines until one satisfies predicate; returns (stamp, line, lines read before it)."""
        end = time.monotonic() + timeout
        seen = []
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise EngineError("%s: no %s within %.1f s; last lines:\n%s" % (self.name, what, timeout, self.tail()))
            stamp, line = self.next_line(left)
            if predicate(line):
                return stamp, line, seen
            seen.append(line)

    def handshake(self, options=()):
        self.send("uci")
        self.expect(lambda l: l == "uciok", 10, "uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.sync()

    def sync(self, timeout=10):
        self.send("isready")
        self.expect(lambda l: l == "readyok", timeout, "readyok")

    def wait_bestmove(self, timeout):
        """Returns (stamp, move, ponder move or None, info lines); checks every line's form."""
        stamp, line, seen = self.expect(lambda l: l.startswith("bestmove"), timeout, "bestmove")
        m = BESTMOVE_FORM.match(line)
        if not m:
            raise EngineError("%s: malformed %r" % (self.name, line))
        for info in seen:
            check_info_form(info, self.name)
        return stamp, m.group(1), m.group(3), seen

    def quit(self, timeout=10):
        try:
            self.send("quit")
        except EngineError:
            pass
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.close()
            raise EngineError("%s: did not exit after quit" % self.name)
        self.close()
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for pipe in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                if pipe:
                    pipe.close()
            except OSError:
                pass


def check_info_form(line, name="engine"):
    if line == "readyok" or line.startswith("id ") or line.startswith("option ") or line == "uciok":
        return
    if not any(form.match(line) for form in INFO_FORMS):
        raise EngineError("%s: line of unknown form %r" % (name, line))


def pv_of(info_line):
    words = info_line.split()
    return words[words.index("pv") + 1:] if "pv" in words else []
