#!/usr/bin/env python3
"""Lost 3-piece roots under the distance-to-mate tables: how many searches show the tables' mate
distance and play a longest defence. A benchmark, not a test; run from the project root:

    python3 tests/tools/gaviota_lost_bench.py [--engine build/talvero] [--go "go depth 10"]
        [--count 600] [--seed 1] [--jobs 3] [--tables /usr/share/gaviotatb/gtb4]

The roots and their answers come from build/talvero-lost-roots (the tables, checked against the
retrograde solution for KQK and KRK); each root is searched from "ucinewgame" with only
"NalimovPath" set."""
import argparse
import concurrent.futures
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import uci_engine  # noqa: E402


def roots(count, seed, tables):
    out = subprocess.run([os.path.abspath("build/talvero-lost-roots"), str(count), str(seed), tables],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "|" in line:
            fen, plies, moves = line.split("|")
            yield fen, int(plies), moves.split()


def run_share(tables, go, share):
    engine = uci_engine.Engine("bench")
    results = []
    try:
        engine.handshake([("NalimovPath", tables)])
        for fen, plies, longest in share:
            engine.send("ucinewgame")
            engine.send("position fen " + fen)
            engine.send(go)
            _, best, _, infos = engine.wait_bestmove(60)
            line = [l for l in infos if l.startswith("info multipv")][-1]
            shown = line.split(" score ")[1].split(" time ")[0]
            results.append((fen, shown == "mate %d" % -(plies // 2), best in longest, shown, best, plies, longest))
    finally:
        engine.quit()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/talvero")
    parser.add_argument("--go", default="go depth 10")
    parser.add_argument("--count", type=int, default=600)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--tables", default="/usr/share/gaviotatb/gtb4")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    uci_engine.ENGINE = os.path.abspath(args.engine)
    cases = list(roots(args.count, args.seed, args.tables))
    shares = [cases[i::args.jobs] for i in range(args.jobs)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = [r for part in pool.map(lambda s: run_share(args.tables, args.go, s), shares)
                   for r in part]
    distance = sum(r[1] for r in results)
    defence = sum(r[2] for r in results)
    both = sum(r[1] and r[2] for r in results)
    print("%s, %s: %d lost roots, right distance %d, longest defence %d, both %d"
          % (args.engine, args.go, len(results), distance, defence, both))
    if args.verbose:
        for fen, ok_distance, ok_defence, shown, best, plies, longest in results:
            if not (ok_distance and ok_defence):
                print("  %s: shown %s, played %s; tables: mated in %d plies, longest %s"
                      % (fen, shown, best, plies, " ".join(longest)))


if __name__ == "__main__":
    main()
