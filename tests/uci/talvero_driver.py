"""Runs the engine binary over pipes for the black-box tests."""
import os
import subprocess

ENGINE = os.environ.get("TALVERO_ENGINE", "build/talvero")
EDITION = os.environ.get("TALVERO_EDITION", "quorel")
BITS = os.environ.get("TALVERO_BITS", "64")
CPU = os.environ.get("TALVERO_CPU", "generic")
TIMEOUT = 60


def expected_product_line():
    line = "Talvero 5.01 " + ("Quorel " if EDITION == "quorel" else "")
    line += "x64" if BITS == "64" else "w32"
    return line + {"generic": "", "popc": "-popc", "pext": "-pext"}[CPU]


def run(commands, args=(), cwd=None, stdin_text=None):
    """Feeds the commands (then end of input) and returns (stdout lines, stderr, exit code)."""
    text = stdin_text if stdin_text is not None else "".join(c + "\n" for c in commands)
    proc = subprocess.run([os.path.abspath(ENGINE), *args], input=text.encode(), capture_output=True,
                          timeout=TIMEOUT, cwd=cwd)
    return proc.stdout.decode(errors="replace").split("\n")[:-1], proc.stderr.decode(errors="replace"), proc.returncode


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
