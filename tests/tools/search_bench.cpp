// Speed of the search over a file of positions (benchpos.txt by default), one search per position.
// Prints per position the moves made, the reported nodes and the time, then the totals with raw
// moves made per second and reported nodes per second. The per-position counts of two builds at a
// fixed depth with one thread must match where only speed changed (run from the project root):
//   diff <(old/talvero-search-bench depth 12 2>&1 | grep ^pos | cut -d' ' -f1-6) <(new/talvero-search-bench depth 12 2>&1 | grep ^pos | cut -d' ' -f1-6)
// Usage: talvero-search-bench [depth N | movetime MS] [hash MB] [threads N] [file PATH] [repeat N]
// Defaults: depth 12, hash 128, threads 1, file benchpos.txt, repeat 1. Search output goes to
// /dev/null unless "verbose" is given. Moves per processor second is the steadier figure on a
// loaded machine (one thread).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "search/hash_table.h"
#include "search/history.h"
#include "search/workers.h"
#include "uci/options.h"
#include "uci/search_limits.h"
#include "uci/startup.h"

namespace {

std::vector<std::string> read_positions(const char* name) {
  std::vector<std::string> fens;
  std::ifstream file(name);
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) fens.push_back(line);
  }
  return fens;
}

uint64_t moves_made(const WorkerPool& pool) {
  uint64_t s = 0;
  for (int i = 0; i < pool.workers_used; ++i) s += read_counter(pool.workers[i]->position->nodes);
  return s;
}

// Processor time of the whole process: with the searching threads alone busy, it counts their work
// and not the time the system gave to other programs.
int64_t cpu_us() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = 12, movetime = 0, hash_mb = 128, threads = 1, repeat = 1;
  bool verbose = false;
  const char* file = "benchpos.txt";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "verbose") verbose = true;
    else if (!has_value) break;
    else if (word == "depth") depth = std::atoi(argv[++i]);
    else if (word == "movetime") movetime = std::atoi(argv[++i]);
    else if (word == "hash") hash_mb = std::atoi(argv[++i]);
    else if (word == "threads") threads = std::atoi(argv[++i]);
    else if (word == "file") file = argv[++i];
    else if (word == "repeat") repeat = std::atoi(argv[++i]);
  }
  const std::vector<std::string> fens = read_positions(file);
  if (fens.empty()) {
    std::fprintf(stderr, "no positions in %s\n", file);
    return 1;
  }

  // The search's own lines would swamp the figures.
  if (!verbose && !std::freopen("/dev/null", "w", stdout)) return 1;
  FILE* out = stderr;

  build_option_table();
  init_engine_tables();
  init_worker_pool(worker_pool);
  resize_hash(uint64_t(hash_mb));
  set_worker_count(worker_pool, threads);

  static Position pos;
  uint64_t all_moves = 0, all_reported = 0;
  int64_t all_ms = 0, all_cpu_us = 0;
  for (int r = 0; r < repeat; ++r) {
    for (size_t i = 0; i < fens.size(); ++i) {
      clear_search_state();
      pos.set_from_fen(fens[i], false, worker_pool.workers[0]);
      SearchLimits limits{};
      if (movetime) limits.movetime = movetime;
      else limits.depth = depth;
      const int64_t start = steady_ms(), cpu_start = cpu_us();
      limits.start_ms = start;
      start_search(worker_pool, pos, limits);
      wait_until_idle(worker_pool.workers[0]);
      const int64_t ms = steady_ms() - start;
      all_cpu_us += cpu_us() - cpu_start;
      const uint64_t moves = moves_made(worker_pool), reported = total_nodes(worker_pool);
      std::fprintf(out, "pos %zu moves %llu nodes %llu ms %lld\n", i + 1, (unsigned long long)moves,
                   (unsigned long long)reported, (long long)ms);
      all_moves += moves;
      all_reported += reported;
      all_ms += ms;
    }
  }
  const int64_t ms = all_ms ? all_ms : 1, cpu = all_cpu_us ? all_cpu_us : 1;
  std::fprintf(out, "total moves %llu nodes %llu time %lld ms: %llu moves/s %llu nodes/s (threads %d hash %d)\n",
               (unsigned long long)all_moves, (unsigned long long)all_reported, (long long)all_ms,
               (unsigned long long)(all_moves * 1000 / uint64_t(ms)),
               (unsigned long long)(all_reported * 1000 / uint64_t(ms)), threads, hash_mb);
  std::fprintf(out, "processor time %lld ms: %llu moves per processor second\n", (long long)(cpu / 1000),
               (unsigned long long)(all_moves * 1000000 / uint64_t(cpu)));
  shutdown_worker_pool(worker_pool);
  return 0;
}
