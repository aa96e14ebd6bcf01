#!/usr/bin/env python3
"""Won tablebase roots played out to the end: does the engine convert them with partial table sets,
and without tables? A benchmark, not a test (ctest never runs it). Run from the project root after
building (it needs build/talvero-playout-roots and build/talvero-referee):

    python3 tests/tools/playout_bench.py [--engine build/talvero] [--defender /usr/games/stockfish]
        [--movetime 100 | --nodes 20000] [--count 100] [--kpk-count 200] [--seed 1] [--jobs 4]
        [--rows kpk-gtb,kpk-syzygy,...] [--max-plies 400] [--show 5]

Roots come from build/talvero-playout-roots: strict wins for the side to move, judged by the full
Syzygy sets. Every row is a table configuration given to the attacker (the engine under test, which
has the winning side): SyzygyPath or NalimovPath set to a folder of links in a temporary folder.
Every root is also played with no tables for the attacker ("none"); rows on the same roots share
those games. The defender has no tables: our engine by default, or any UCI engine by path. Both
play with Hash 16 and Threads 1; the games are refereed on our own board (build/talvero-referee)
and end at mate, stalemate, threefold repetition, the fifty-move rule, dead material or the ply cap
(not won). With --nodes the games repeat exactly; other seeds than the ones a change was tuned on
tell how far it holds.

Rows (root kind: what the attacker gets):
    kpk-gtb       KPK: only kpk.gtb.cp4 of /usr/share/gaviotatb/gtb4 (Quorel edition only)
    kpk-syzygy    KPK: only KPvK.rtbw and KPvK.rtbz
    kpk-wdl       KPK: every .rtbw of tests/data/syzygy, no .rtbz
    any4-wdl      any 4-piece material: the same WDL files
    pawn4-less    4-piece roots with a pawn: tests/data/syzygy less the material that a winning
                  capture or promotion reaches (one drawn per root)
    any4-less     the same for roots of any 4-piece material
    five-with4    KQPvKP, KRPvKP: tests/data/syzygy5 and tests/data/syzygy (promotions' 5-piece
                  tables are absent)
    five-alone    KQPvKP, KRPvKP: tests/data/syzygy5 alone
    kpk-gtb-full  KPK: the whole of /usr/share/gaviotatb/gtb4 (Quorel edition only)
    any4-full     any 4-piece material: the whole of tests/data/syzygy
"""
import argparse
import collections
import concurrent.futures
import os
import queue
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import playout  # noqa: E402
from uci_engine import EngineError  # noqa: E402

ROWS = collections.OrderedDict([
    # name: (root kind, option, folder maker or fixed path; the maker takes (base, child material))
    ("kpk-gtb", ("kpk", "NalimovPath", lambda base, _: playout.link_folder(
        os.path.join(base, "kpk-gtb"), [os.path.join(playout.GAVIOTA, "kpk.gtb.cp4")]))),
    ("kpk-syzygy", ("kpk", "SyzygyPath", lambda base, _: playout.link_folder(
        os.path.join(base, "kpk-syzygy"), playout.syzygy_files(only={"KPvK"})))),
    ("kpk-wdl", ("kpk", "SyzygyPath", lambda base, _: wdl_folder(base))),
    ("any4-wdl", ("any4", "SyzygyPath", lambda base, _: wdl_folder(base))),
    ("pawn4-less", ("pawn4", "SyzygyPath", lambda base, child: less_folder(base, child))),
    ("any4-less", ("less4", "SyzygyPath", lambda base, child: less_folder(base, child))),
    ("five-with4", ("five", "SyzygyPath", lambda base, _: playout.SYZYGY5 + ";" + playout.SYZYGY)),
    ("five-alone", ("five", "SyzygyPath", lambda base, _: playout.SYZYGY5)),
    ("kpk-gtb-full", ("kpk", "NalimovPath", lambda base, _: playout.GAVIOTA)),
    ("any4-full", ("any4", "SyzygyPath", lambda base, _: playout.SYZYGY)),
])


def shared_folder(base, name, files):
    """One folder for the rows that share it."""
    folder = os.path.join(base, name)
    return folder if os.path.isdir(folder) else playout.link_folder(folder, files)


def wdl_folder(base):
    return shared_folder(base, "wdl", playout.syzygy_files(wdl_only=True))


def less_folder(base, child):
    return shared_folder(base, "less-" + child, playout.syzygy_files(less={child}))


def roots(tool, kind, count, seed):
    out = subprocess.run([os.path.abspath(tool), kind, str(count), str(seed)], capture_output=True, text=True,
                         check=True).stdout
    return [tuple(line.split("|")) for line in out.splitlines() if "|" in line]


def has_option(program, name):
    out = subprocess.run([program], input="uci\nquit\n", capture_output=True, text=True, timeout=30).stdout
    return ("option name %s " % name) in out


class Worker:
    """One thread's engines: the defender for every game, an attacker per table configuration."""

    def __init__(self, args):
        self.args = args
        self.defender = playout.start_engine("defender", args.defender)
        self.attacker, self.setting = None, ()  # () before the first game: None is a game without tables
        self.referee = playout.BoardReferee(args.referee)

    def attacker_for(self, setting):
        # A fresh process for each configuration: no table state carries over between rows.
        if setting != self.setting:
            if self.attacker:
                self.attacker.quit()
            self.attacker = playout.start_engine("attacker", self.args.engine, setting)
            self.setting = setting
        return self.attacker

    def close(self):
        for engine in (self.attacker, self.defender):
            try:
                if engine:
                    engine.quit()
            except EngineError:
                pass  # already reported with the game it spoilt
        self.referee.close()


def run(args, tasks):
    """tasks: (key, fen, (option, folder) or None); returns {key: Game}. Tasks of one configuration
    are taken together so that each thread restarts its attacker seldom."""
    todo = queue.Queue()
    for task in sorted(tasks, key=lambda t: str(t[2])):
        todo.put(task)
    results = {}
    go = "go nodes %d" % args.nodes if args.nodes else "go movetime %d" % args.movetime
    timeout = 120 if args.nodes else args.movetime / 1000 + 30

    def work():
        worker = Worker(args)
        try:
            while True:
                try:
                    key, fen, setting = todo.get_nowait()
                except queue.Empty:
                    return
                try:
                    game = playout.play(worker.attacker_for(setting), worker.defender, fen, go, worker.referee,
                                        args.max_plies, timeout)
                except EngineError as e:
                    game = playout.Game(fen, "error: %s" % str(e).splitlines()[0], [])
                    worker.close()
                    worker = Worker(args)
                results[key] = game
                done = len(results)
                if done % 50 == 0:
                    print("  %d/%d games" % (done, len(tasks)), file=sys.stderr, flush=True)
        finally:
            worker.close()

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for f in [pool.submit(work) for _ in range(args.jobs)]:
            f.result()
    return results


DRAWS = ("stalemate", "repetition", "fifty", "fifty moves", "material")


def summary(games):
    """Won, drawn, lost; "other" are games cut by the ply cap, an error or a defender's illegal move."""
    won = sum(g.won for g in games)
    drawn = sum(g.verdict in DRAWS for g in games)
    lost = sum(g.lost for g in games)
    mean = sum(len(g.moves) for g in games if g.won) / won if won else 0
    other = len(games) - won - drawn - lost
    return "won %3d drawn %3d lost %2d other %2d, mean %5.1f plies" % (won, drawn, lost, other, mean)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/talvero", help="the attacker")
    parser.add_argument("--defender", default=None, help="UCI engine of the losing side (default: --engine)")
    parser.add_argument("--movetime", type=int, default=100)
    parser.add_argument("--nodes", type=int, default=0, help="go nodes N in place of movetime")
    parser.add_argument("--count", type=int, default=100, help="roots of each kind but KPK")
    parser.add_argument("--kpk-count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--rows", default=",".join(ROWS))
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--show", type=int, default=5, help="failing roots to list per row")
    parser.add_argument("--roots-tool", default="build/talvero-playout-roots")
    parser.add_argument("--referee", default="build/talvero-referee")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.defender = os.path.abspath(args.defender) if args.defender else args.engine

    rows = [r for r in args.rows.split(",") if r]
    unknown = [r for r in rows if r not in ROWS]
    if unknown:
        parser.error("unknown rows: %s" % ", ".join(unknown))
    if not has_option(args.engine, "NalimovPath") or not os.path.isfile(os.path.join(playout.GAVIOTA, "kpk.gtb.cp4")):
        skipped = [r for r in rows if ROWS[r][1] == "NalimovPath"]
        if skipped:
            print("skipped (no NalimovPath or no Gaviota tables): %s" % ", ".join(skipped))
        rows = [r for r in rows if r not in skipped]

    kinds = sorted({ROWS[r][0] for r in rows})
    root_sets = {k: roots(args.roots_tool, k, args.kpk_count if k == "kpk" else args.count, args.seed) for k in kinds}
    base = tempfile.mkdtemp(prefix="talvero-playout-")
    try:
        tasks = []
        for kind in kinds:
            tasks += [(("none", kind, i), fen, None) for i, (fen, _, _) in enumerate(root_sets[kind])]
        for row in rows:
            kind, option, folder = ROWS[row]
            made = {}
            for i, (fen, _, child) in enumerate(root_sets[kind]):
                if child not in made:
                    made[child] = folder(base, child)
                tasks.append(((row, kind, i), fen, (option, made[child])))
        results = run(args, tasks)
    finally:
        shutil.rmtree(base)

    limit = "nodes %d" % args.nodes if args.nodes else "movetime %d" % args.movetime
    defender = "itself" if args.defender == args.engine else args.defender
    print("%s against %s, %s, seed %d" % (args.engine, defender, limit, args.seed))
    for row in rows:
        kind = ROWS[row][0]
        n = len(root_sets[kind])
        with_tables = [results[(row, kind, i)] for i in range(n)]
        without = [results[("none", kind, i)] for i in range(n)]
        print("%-13s %3d roots  tables: %s   none: %s" % (row, n, summary(with_tables), summary(without)))
    for row in rows:
        kind = ROWS[row][0]
        failing = [(results[(row, kind, i)], results[("none", kind, i)], root_sets[kind][i][2])
                   for i in range(len(root_sets[kind])) if not results[(row, kind, i)].won]
        if not failing or not args.show:
            continue
        verdicts = collections.Counter(g.verdict.split()[0] for g, _, _ in failing)
        print("%s: %d not won (%s)" % (row, len(failing), ", ".join("%s %d" % v for v in verdicts.most_common())))
        for game, alone, child in failing[:args.show]:
            print("  %s%s; without tables %s in %d" % (game, " [less %s]" % child if child != "-" else "",
                                                       "won" if alone.won else alone.verdict, len(alone.moves)))


if __name__ == "__main__":
    main()
