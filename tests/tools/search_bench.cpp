// Speed of the search: nodes per second of fixed-depth searches over a fixed set of positions with
// 1, 2, 4 and 8 workers. Usage: talvero-search-bench [depth] [worker counts...]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "search/hash_table.h"
#include "search/history.h"
#include "search/workers.h"
#include "uci/options.h"
#include "uci/search_limits.h"
#include "uci/startup.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10",
    "2r3k1/pp3ppp/4p3/3pP3/3P4/P4N2/1P3PPP/2R3K1 w - - 0 25",
};

}  // namespace

int main(int argc, char** argv) {
  const int depth = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 2, 4, 8};

  build_option_table();
  init_engine_tables();
  init_worker_pool(worker_pool);
  resize_hash(64);

  static Position pos;
  for (int n : counts) {
    set_worker_count(worker_pool, n);
    uint64_t nodes = 0;
    const int64_t start = steady_ms();
    for (const char* fen : POSITIONS) {
      clear_search_state();
      pos.set_from_fen(fen, false, worker_pool.workers[0]);
      SearchLimits limits{};
      limits.start_ms = steady_ms();
      limits.depth = depth;
      start_search(worker_pool, pos, limits);
      wait_until_idle(worker_pool.workers[0]);
      for (int i = 0; i < worker_pool.workers_used; ++i) nodes += worker_pool.workers[i]->position->nodes;
    }
    const int64_t ms = steady_ms() - start;
    std::fprintf(stderr, "workers %d depth %d: %llu nodes in %lld ms, %llu nps\n", n, depth,
                 (unsigned long long)nodes, (long long)ms, (unsigned long long)(ms ? nodes * 1000 / ms : 0));
  }
  shutdown_worker_pool(worker_pool);
  return 0;
}
