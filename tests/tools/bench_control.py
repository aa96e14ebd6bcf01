"""Benchmarks of search control (not a test): speed, time to a depth and stop latency.

Usage: TALVERO_ENGINE=build/talvero python3 tests/tools/bench_control.py
"""

import random
import statistics
import sys
import time

from uci_engine import Engine


def nps(threads, seconds=5):
    e = Engine("nps")
    e.handshake([("Threads", threads), ("Hash", 256)])
    e.send("position startpos")
    e.send("go movetime %d" % (seconds * 1000))
    _, _, _, infos = e.wait_bestmove(seconds + 30)
    e.quit()
    last = [l for l in infos if " nps " in l][-1].split()
    return int(last[last.index("nps") + 1]), int(last[last.index("nodes") + 1])


def time_to_depth(threads, depth=15):
    e = Engine("depth")
    e.handshake([("Threads", threads), ("Hash", 256)])
    e.send("position startpos")
    start = time.monotonic()
    e.send("go depth %d" % depth)
    stamp, _, _, _ = e.wait_bestmove(600)
    e.quit()
    return stamp - start


def stop_latency(threads, samples=40):
    e = Engine("latency")
    e.handshake([("Threads", threads), ("Hash", 64)])
    rng = random.Random(7)
    delays = []
    for i in range(samples):
        e.send("position startpos" + (" moves e2e4" if i % 2 else ""))
        e.send("go infinite")
        time.sleep(0.05 + rng.random() * 0.25)
        sent = time.monotonic()
        e.send("stop")
        stamp, _, _, _ = e.wait_bestmove(10)
        delays.append((stamp - sent) * 1000.0)
    e.quit()
    return statistics.median(delays), max(delays)


def main():
    threads = [int(t) for t in sys.argv[1:]] or [1, 8]
    for t in threads:
        rate, nodes = nps(t)
        print("threads %d: %d nps (%d nodes in 5 s)" % (t, rate, nodes), flush=True)
    for t in threads:
        print("threads %d: depth 15 from the start position in %.2f s" % (t, time_to_depth(t)), flush=True)
    for t in threads:
        med, worst = stop_latency(t)
        print("threads %d: stop -> bestmove median %.2f ms, worst %.2f ms" % (t, med, worst), flush=True)


if __name__ == "__main__":
    main()
