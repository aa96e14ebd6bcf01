// Speed of the distance-to-mate tables: probes per second over the KQK, KRK and KPK positions with
// black to move (cold: the block cache emptied before each probe, so every probe reads and unpacks
// its block, over every 31st position; warm: every position, the blocks in the cache), and the
// search's nodes per second with and without the tables on endings that reach three pieces.
// Usage: talvero-gaviota-bench [table folder] [search depth]
#include <gtb-probe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "search/hash_table.h"
#include "search/history.h"
#include "search/tablebase_hooks.h"
#include "search/workers.h"
#include "tablebases/nalimov.h"
#include "uci/options.h"
#include "uci/search_limits.h"
#include "uci/startup.h"

namespace {

// Few pieces, no table of their own: the search reaches three pieces after a capture. The last
// two keep castling rights, which keeps the root filter away from them.
const char* const ENDINGS[] = {
    "8/8/8/3k4/8/8/2r5/KQ6 w - - 0 1",  "8/8/4k3/8/3b4/8/8/KR6 w - - 0 1", "8/5k2/8/8/8/2p5/8/KR6 w - - 0 1",
    "8/8/3k4/8/8/8/2Pn4/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",  "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
};

double probe_pass(Position& pos, bool cold) {
  static const char kinds[3] = {'Q', 'R', 'P'};
  uint64_t hits = 0, n = 0;
  std::chrono::steady_clock::duration spent{};
  for (char kind : kinds)
    for (int wk = 0; wk < 64; ++wk)
      for (int x = kind == 'P' ? 8 : 0; x < (kind == 'P' ? 56 : 64); ++x)
        for (int bk = 0; bk < 64; ++bk) {
          if (wk == x || x == bk || wk == bk) continue;
          if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1) continue;
          if (cold && n++ % 31) continue;
          std::string board(64, '.');
          board[wk] = 'K';
          board[x] = kind;
          board[bk] = 'k';
          std::string fen;
          for (int r = 7; r >= 0; --r) {
            for (int f = 0; f < 8; ++f) fen += board[8 * r + f] == '.' ? '1' : board[8 * r + f];
            if (r) fen += '/';
          }
          pos.set_from_fen(fen + " b - - 0 1", false, worker_pool.workers[0]);
          pos.state->ply = 1;
          if (cold) tbcache_flush();
          const auto start = std::chrono::steady_clock::now();
          const Score s = nalimov_probe(pos, 0, 0);
          spent += std::chrono::steady_clock::now() - start;
          hits += s != SCORE_NONE;
        }
  const double seconds = std::chrono::duration<double>(spent).count();
  std::fprintf(stderr, "  %llu hits in %.3f s of probing: %.0f probes/s\n", (unsigned long long)hits, seconds,
               hits / seconds);
  return hits / seconds;
}

void search_endings(int depth, const char* label) {
  static Position pos;
  uint64_t nodes = 0, hits = 0;
  const int64_t start = steady_ms();
  for (const char* fen : ENDINGS) {
    clear_search_state();
    pos.set_from_fen(fen, false, worker_pool.workers[0]);
    SearchLimits limits{};
    limits.start_ms = steady_ms();
    limits.depth = depth;
    start_search(worker_pool, pos, limits);
    wait_until_idle(worker_pool.workers[0]);
    for (int i = 0; i < worker_pool.workers_used; ++i) {
      nodes += worker_pool.workers[i]->position->nodes;
      hits += worker_pool.workers[i]->position->tb_hits;
    }
  }
  const int64_t ms = std::max<int64_t>(1, steady_ms() - start);
  std::fprintf(stderr, "%s: %llu nodes, %llu tbhits in %lld ms: %llu nodes/s\n", label, (unsigned long long)nodes,
               (unsigned long long)hits, (long long)ms, (unsigned long long)(nodes * 1000 / ms));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/usr/share/gaviotatb/gtb4";
  const int depth = argc > 2 ? std::atoi(argv[2]) : 16;
  build_option_table();
  init_engine_tables();
  init_worker_pool(worker_pool);
  resize_hash(64);

  static Position pos;
  nalimov_path_changed(folder);
  if (!nalimov_enabled) return 1;
  std::fprintf(stderr, "cold cache:\n");
  probe_pass(pos, true);
  std::fprintf(stderr, "warm cache:\n");
  probe_pass(pos, false);
  probe_pass(pos, false);

  nalimov_path_changed("<empty>");
  search_endings(depth, "without tables");
  nalimov_path_changed(folder);
  search_endings(depth, "with tables");
  shutdown_worker_pool(worker_pool);
  return 0;
}
