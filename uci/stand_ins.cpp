// TEMPORARY stand-ins so that the front end runs before the evaluation, the search, the pool, the
// hash table and the bench exist. Every owner deletes its part when the real one lands.
#include "uci/stand_ins.h"

#include <cstdlib>
#include <iostream>

#include "eval/params.h"
#include "eval/pawns.h"
#include "search/hash_table.h"
#include "search/history.h"
#include "search/workers.h"
#include "uci/handlers.h"
#include "uci/output.h"
#include "uci/search_limits.h"
#include "uci/text.h"

// --- evaluation
void empty_table_init() {}
void init_eval_tables() {}
void init_pawn_tables() {}
void print_evaluation(const Position&) {}

// --- search
void init_search_tables() {}
void init_parameter_tables() {}
void apply_ponderhit() {}
void clear_search_state() {}

// --- worker pool: one main worker without a thread, so the loop's position has an owner.
namespace {
FollowupHistory* stand_in_cont_table = nullptr;
}

void init_worker_pool(WorkerPool& pool) {
  stand_in_cont_table = static_cast<FollowupHistory*>(std::calloc(1, sizeof(FollowupHistory)));
  WorkerData* data = static_cast<WorkerData*>(std::calloc(1, sizeof(WorkerData)));
  if (!stand_in_cont_table || !data) {
    std::cout << "ERROR: Unable to allocate sufficient memory" << std::endl;
    std::exit(1);
  }
  SearchWorker* main_worker = new SearchWorker;
  main_worker->root.reset();
  main_worker->index = 0;
  main_worker->data = data;
  main_worker->position = &data->root_position;
  main_worker->cont_table = stand_in_cont_table;
  pool.workers[0] = main_worker;
  pool.count = 1;
  uci_print_line("info string 1 thread used");
  pool.fifty_move_distance = 50;
  pool.multi_pv = 1;
}

void shutdown_worker_pool(WorkerPool& pool) {
  while (pool.count > 0) {
    SearchWorker* w = pool.workers[--pool.count];
    std::free(w->data);
    delete w;
    pool.workers[pool.count] = nullptr;
  }
  std::free(stand_in_cont_table);
  stand_in_cont_table = nullptr;
}

void wait_until_idle(SearchWorker* worker) {
  std::unique_lock<std::mutex> guard(worker->lock);
  while (worker->searching) worker->wake.wait(guard);
}

void wake_worker(SearchWorker* worker, bool) {
  // No thread behind the stand-in worker: nothing may be marked as pending.
  std::lock_guard<std::mutex> guard(worker->lock);
  worker->wake.notify_one();
}

// Answers at once with the first search move, else the first legal move, so that a GUI can be
// exercised.
void start_search(WorkerPool& pool, Position& root, const SearchLimits& limits) {
  wait_until_idle(pool.workers[0]);
  stop_flag.store(0);
  waiting_for_stop.store(0);
  search_limits = limits;
  pool.root_position = &root;
  Move best = NO_MOVE;
  for (int i = 0; i < limits.searchmoves_count && best == NO_MOVE; ++i) best = limits.searchmoves[i];
  if (best == NO_MOVE) {
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = root.generate_legal(list);
    if (end != list) best = list[0].move;
  }
  uci_print_line("bestmove " + move_to_uci(best, root));
}

// --- hash table: sizes and reports without memory behind it.
void resize_hash(uint64_t mb) {
  uint64_t n = 1;
  while (n * 2 <= mb * 32768) n *= 2;
  if (n == hash_table.cluster_count) return;
  uci_print_line("info string " + std::to_string(n * 32 >> 20) + " MB Hash");
  hash_table.cluster_count = n;
  hash_table.index_mask = n * 32 - 32;
}

// --- bench, large pages
void run_bench(Position&, std::istream&) {}

void large_page_test() {
  const std::string rule(31, '=');
  uci_print_line("Large Page Test");
  uci_print_line(rule);
  uci_print_line("Memory size 2 MB: failed");
  uci_print_line(rule);
}

// --- option handlers of later parts
void on_option_hash(OptionRecord& record) { resize_hash(uint64_t(option_as_int(record))); }
void on_option_clear_hash(OptionRecord&) {}
void on_option_threads(OptionRecord&) {}
void on_option_syzygy_path(OptionRecord&) {}
void on_option_nalimov_path(OptionRecord&) {}
void on_option_nalimov_cache(OptionRecord&) {}
void on_option_numa_offset(OptionRecord&) {}
void on_option_numa_enabled(OptionRecord&) {}
void on_option_strength(OptionRecord&) {}
void on_option_uci_elo(OptionRecord&) {}
void on_option_fifty_move_distance(OptionRecord&) {}
void on_option_save_hash_to_file(OptionRecord&) {}
void on_option_load_hash_from_file(OptionRecord&) {}
