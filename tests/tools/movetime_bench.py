#!/usr/bin/env python3
"""Benchmark (not a test): how late UCI engines answer "go movetime N".

Each search is timed from the write of "go movetime N" to the read of "bestmove"; the figure is that
time less N, so a negative figure is an answer in time. The engines take turns search by search (one
searches while the others wait idle), over the same positions, which are read from the given files
(FEN or EPD lines) and cycled. Prints, per N, a table of the median, the 90th and 99th percentiles
(nearest rank) and the worst figure of each engine, and how many of its searches ended on their own
before half the time.

Usage, from the project root:
  python3 tests/tools/movetime_bench.py --engine new=build/talvero --engine stockfish=/usr/games/stockfish \
      [--movetime 100 --movetime 1000] [--count 150] [--positions benchpos.txt ...] [--option Hash=16 ...] \
      [--warmup 1] [--raw samples.csv]
Pin it with taskset to take a loaded machine's scheduler out of the figures (the engines inherit it).
"""

import argparse
import math
import os
import select
import statistics
import subprocess
import sys
import time


class Engine:
    """A UCI engine on unbuffered pipes, read with select so that a line's arrival is seen at once."""

    def __init__(self, name, command):
        self.name = name
        self.proc = subprocess.Popen(command, shell=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.out = self.proc.stdout.fileno()
        self.buffer = b""
        self.stamp = 0

    def send(self, line):
        os.write(self.proc.stdin.fileno(), (line + "\n").encode())

    def read_until(self, prefix, timeout):
        """Reads lines up to the first that starts with prefix; returns (that line, the clock reading in
        ns taken when the chunk that completed it arrived)."""
        end = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace").rstrip("\r")
                if text.startswith(prefix):
                    return text, self.stamp
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.out], [], [], left)[0]:
                raise RuntimeError("%s: no \"%s\" within %.0f s" % (self.name, prefix, timeout))
            chunk = os.read(self.out, 1 << 16)
            self.stamp = time.perf_counter_ns()
            if not chunk:
                raise RuntimeError("%s: exited" % self.name)
            self.buffer += chunk

    def start(self, options):
        self.send("uci")
        self.read_until("uciok", 30)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.sync()

    def sync(self):
        self.send("isready")
        self.read_until("readyok", 60)

    def search(self, fen, movetime):
        """Lateness of one search in ms, and its bestmove line."""
        self.send("position fen " + fen)
        self.sync()
        go = ("go movetime %d\n" % movetime).encode()
        start = time.perf_counter_ns()
        os.write(self.proc.stdin.fileno(), go)
        line, stamp = self.read_until("bestmove", movetime / 1000 + 30)
        return (stamp - start) / 1e6 - movetime, line

    def quit(self):
        try:
            self.send("quit")
            self.proc.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


def read_positions(names):
    fens = []
    for name in names:
        with open(name) as f:
            for line in f:
                fields = line.split(";")[0].split()
                if len(fields) < 4:
                    continue
                # EPD lines carry no move counters.
                fens.append(" ".join(fields[:6] if len(fields) >= 6 and fields[4].isdigit() else fields[:4] + ["0", "1"]))
    if not fens:
        sys.exit("no positions in " + ", ".join(names))
    return fens


def nearest_rank(sorted_values, share):
    return sorted_values[max(0, math.ceil(share * len(sorted_values)) - 1)]


def table(movetime, results):
    rows = ["go movetime %d, %d searches each, ms after N (negative: in time)" % (movetime, len(next(iter(results.values())))),
            "",
            "| engine | median | 90th percentile | 99th percentile | worst | ended before N/2 |",
            "|---|---|---|---|---|---|"]
    for name, values in results.items():
        s = sorted(values)
        cells = [statistics.median(s), nearest_rank(s, 0.90), nearest_rank(s, 0.99), s[-1]]
        # A search that ends on its own (a mate found, a single reply) says nothing about the clock.
        early = sum(1 for v in s if v < -movetime / 2)
        rows.append("| %s | %s | %d |" % (name, " | ".join("%+.2f" % c for c in cells), early))
    return "\n".join(rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--engine", action="append", required=True, metavar="NAME=COMMAND")
    ap.add_argument("--movetime", action="append", type=int, metavar="MS")
    ap.add_argument("--count", type=int, default=150, help="searches per engine and movetime")
    ap.add_argument("--positions", action="append", metavar="FILE")
    ap.add_argument("--option", action="append", default=[], metavar="NAME=VALUE", help="set on every engine")
    ap.add_argument("--warmup", type=int, default=1, help="uncounted searches per engine at the start")
    ap.add_argument("--raw", metavar="CSV", help="write every sample here")
    args = ap.parse_args()
    movetimes = args.movetime or [100, 1000]
    fens = read_positions(args.positions or ["benchpos.txt"])
    options = [tuple(o.split("=", 1)) for o in args.option]

    engines = []
    for spec in args.engine:
        name, command = spec.split("=", 1)
        engines.append(Engine(name, command))
    samples = []  # (engine, movetime, index, lateness, bestmove line)
    try:
        for e in engines:
            e.start(options)
            for i in range(args.warmup):
                e.search(fens[i % len(fens)], movetimes[0])
        for movetime in movetimes:
            for i in range(args.count):
                fen = fens[i % len(fens)]
                for e in engines:
                    late, line = e.search(fen, movetime)
                    samples.append((e.name, movetime, i, late, line))
                if (i + 1) % 25 == 0:
                    print("movetime %d: %d/%d" % (movetime, i + 1, args.count), file=sys.stderr, flush=True)
    finally:
        for e in engines:
            e.quit()

    if args.raw:
        with open(args.raw, "w") as f:
            f.write("engine,movetime,index,late_ms,bestmove\n")
            for s in samples:
                f.write("%s,%d,%d,%.4f,%s\n" % s)
    for movetime in movetimes:
        results = {e.name: [s[3] for s in samples if s[0] == e.name and s[1] == movetime] for e in engines}
        print(table(movetime, results))
        print()


if __name__ == "__main__":
    main()
