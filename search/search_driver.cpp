// The workers' search operations and the hand-over from "go".
#include "search/driver.h"
#include "search/iterative_deepening.h"
#include "search/workers.h"
#include "uci/search_limits.h"

void MainWorker::run_search() { think(this); }

void SearchWorker::run_search() { iterative_deepening(this); }

void start_search(WorkerPool& pool, Position& root, const SearchLimits& limits) {
  // Waits for the main worker first, so the flags, limits and root position are replaced only
  // between searches; waking it comes last, once all of them are set.
  wait_until_idle(pool.workers[0]);
  stop_flag.store(0);
  waiting_for_stop.store(0);
  search_limits = limits;
  pool.root_position = &root;
  search_running.store(1);
  wake_worker(pool.workers[0], true);
}
