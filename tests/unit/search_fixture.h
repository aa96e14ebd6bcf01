// Start-up of the tables, the options, the worker pool and the hash table for the search tests.
#pragma once

#include <string>

#include "board/position.h"
#include "search/hash_table.h"
#include "search/workers.h"
#include "uci/options.h"
#include "uci/search_limits.h"
#include "uci/startup.h"

inline void ensure_search_setup() {
  static bool done = [] {
    build_option_table();
    init_engine_tables();
    init_worker_pool(worker_pool);
    resize_hash(16);
    return true;
  }();
  (void)done;
}

// A position owned by the main worker, as the command loop keeps it.
inline Position& main_position(const std::string& fen) {
  static Position pos;
  pos.set_from_fen(fen, false, worker_pool.workers[0]);
  return pos;
}

// A fixed-depth search of the position with the pool's workers; returns the main worker.
// Runs one search to its end; the limits' start is now.
inline MainWorker* search_with(Position& root, SearchLimits limits) {
  limits.start_ms = steady_ms();
  start_search(worker_pool, root, limits);
  wait_until_idle(worker_pool.workers[0]);
  return static_cast<MainWorker*>(worker_pool.workers[0]);
}

inline MainWorker* search_to_depth(Position& root, int depth) {
  SearchLimits limits{};
  limits.depth = depth;
  return search_with(root, limits);
}
