#!/usr/bin/env python3
"""Won roots with one table taken away, the one a winning capture or promotion leads to: how many
searches still play a winning move. A benchmark, not a test; run from the project root:

    python3 tests/tools/won_roots_bench.py --mode syzygy [--engine build/talvero]
        [--go "go movetime 200"] [--count 300] [--seed 1] [--jobs 3] [--tables tests/data/syzygy]
    python3 tests/tools/won_roots_bench.py --mode gaviota [--tables /usr/share/gaviotatb/gtb4]
        [--also-remove krk] ...

The roots, the material to take away and the winning moves come from build/talvero-won-roots (the
full set of tables). Each root is searched from "ucinewgame" with Hash 16, Threads 1 and only
"SyzygyPath" (or only "NalimovPath") set, to a folder of links to every table file of the set but
that material's. "at once" counts the replies that the tables settled before any search (a single
info line, of selective depth 1: a quick search shows only its last line)."""
import argparse
import collections
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import uci_engine  # noqa: E402


def roots(count, seed, mode, tables):
    out = subprocess.run([os.path.abspath("build/talvero-won-roots"), str(count), str(seed), mode, tables],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if "|" in line:
            fen, removed, moves = line.split("|")
            yield fen, removed, moves.split()


def table_files(mode, tables, removed):
    """The set's table files less the removed materials' (Syzygy stems, or Gaviota names)."""
    for name in sorted(os.listdir(tables)):
        if mode == "syzygy":
            stem, ext = os.path.splitext(name)
            if ext in (".rtbw", ".rtbz") and stem not in removed:
                yield name
        elif ".gtb" in name and name.split(".")[0] not in removed:
            yield name


def link_folders(mode, tables, materials, base, also_removed):
    """One folder per removed material: the engine reads a folder again only when its path changes."""
    folders = {}
    for removed in materials:
        folder = os.path.join(base, removed)
        os.mkdir(folder)
        for name in table_files(mode, tables, {removed} | also_removed):
            os.symlink(os.path.abspath(os.path.join(tables, name)), os.path.join(folder, name))
        folders[removed] = folder
    return folders


def run_share(option, folders, go, share):
    engine = uci_engine.Engine("bench")
    results = []
    try:
        engine.handshake([("Hash", "16"), ("Threads", "1")])
        for fen, removed, winning in share:
            engine.send("setoption name %s value %s" % (option, folders[removed]))
            engine.send("ucinewgame")
            engine.sync()
            engine.send("position fen " + fen)
            engine.send(go)
            _, best, _, infos = engine.wait_bestmove(60)
            lines = [l for l in infos if l.startswith("info multipv")]
            at_once = len(lines) == 1 and lines[0].split()[6] == "1"
            results.append((fen, removed, winning, best, best in winning, at_once))
    finally:
        engine.quit()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=("syzygy", "gaviota"), default="syzygy")
    parser.add_argument("--engine", default="build/talvero")
    parser.add_argument("--go", default="go movetime 200")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--tables")
    parser.add_argument("--show", type=int, default=10, help="failing roots to list")
    parser.add_argument("--also-remove", default="", help="further materials to leave out, comma-separated")
    args = parser.parse_args()
    tables = args.tables or ("tests/data/syzygy" if args.mode == "syzygy" else "/usr/share/gaviotatb/gtb4")
    option = "SyzygyPath" if args.mode == "syzygy" else "NalimovPath"
    uci_engine.ENGINE = os.path.abspath(args.engine)
    cases = list(roots(args.count, args.seed, args.mode, tables))
    base = tempfile.mkdtemp(prefix="won-roots-")
    try:
        also_removed = set(filter(None, args.also_remove.split(",")))
        folders = link_folders(args.mode, tables, sorted({c[1] for c in cases}), base, also_removed)
        shares = [cases[i::args.jobs] for i in range(args.jobs)]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = [r for part in pool.map(lambda s: run_share(option, folders, args.go, s), shares)
                       for r in part]
    finally:
        shutil.rmtree(base)
    kept = [r for r in results if r[4]]
    lost = [r for r in results if not r[4]]
    at_once = lambda rs: sum(r[5] for r in rs)
    print("%s, %s, %s tables less one: %d won roots, kept the win %d (%d at once), lost it %d (%d at once)"
          % (args.engine, args.go, args.mode, len(results), len(kept), at_once(kept), len(lost), at_once(lost)))
    tried = collections.Counter(r[1] for r in results)
    kept_by = collections.Counter(r[1] for r in kept)
    print("  kept/roots by table taken away: "
          + ", ".join("%s %d/%d" % (m, kept_by[m], n) for m, n in tried.most_common()))
    for fen, removed, winning, best, _, settled in lost[:args.show]:
        print("  %s without %s: played %s%s; winning %s"
              % (fen, removed, best, " at once" if settled else "", " ".join(winning)))


if __name__ == "__main__":
    main()
