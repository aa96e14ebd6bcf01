// The main worker's search operation and the hand-over from "go".
//
// First form, enough for fixed-depth searches: the root lines, the helpers and "bestmove". Time
// budget, options, draw contempt, tablebase root filter and the result choice among workers come
// with the full driver.
#include <string>

#include "search/hash_table.h"
#include "search/iterative_deepening.h"
#include "search/search.h"
#include "search/time_budget.h"
#include "search/workers.h"
#include "uci/output.h"
#include "uci/search_limits.h"
#include "uci/text.h"

namespace {

void think(MainWorker* main) {
  WorkerPool& pool = worker_pool;
  search_running.store(1);
  Position& pos = *main->position;
  pos.copy_into_worker(*pool.root_position, nullptr, nullptr);
  time_budget.start_ms = search_limits.start_ms;
  main->calls_since_check = 0;

  pool.analysis_mode = search_limits.movetime || search_limits.mate || search_limits.depth ||
                       search_limits.infinite || search_limits.nodes;
  pool.root_side = pos.side_to_move;
  pool.multi_pv = 1;
  pool.multi_pv_cp = 0;
  pool.strength = 100;
  pool.workers_used = pool.count;
  pool.iteration_step = pool.count == 1 ? 9 : 8;
  draw_score[0] = draw_score[1] = 0;
  if (!search_limits.ponder) tt::store(hash_table.age, uint8_t((hash_table.age + 8) & GENERATION_MASK));

  main->root.reset();
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  for (ScoredMove* p = list; p < end; ++p) {
    bool keep = search_limits.searchmoves_count == 0;
    for (int i = 0; i < search_limits.searchmoves_count && !keep; ++i) keep = search_limits.searchmoves[i] == p->move;
    if (!keep) continue;
    RootLine& line = main->root.lines[main->root.count++];
    line.depth = 0;
    line.score = -SCORE_NONE;
    line.prior_score = -SCORE_NONE;
    line.pv_length = 1;
    line.pv[0] = p->move;
  }

  if (main->root.count == 0) {
    RootLine& line = main->root.lines[main->root.count++];
    line.depth = pool.iteration_step;
    line.score = pos.state->checkers ? -MATE_SCORE : 0;
    line.pv_length = 1;
    line.pv[0] = NO_MOVE;
  } else {
    pool.multi_pv = std::min(pool.multi_pv, main->root.count);
    if (pool.workers_used > 1) {
      pool.root_lines = main->root;
      pool.root_state = pos.state;
      pool.root_copies_pending.store(pool.workers_used - 1);
      for (int i = 1; i < pool.workers_used; ++i) wake_worker(pool.workers[i], true);
    }
    iterative_deepening(main);
  }

  stop_flag.store(1);
  for (int i = 1; i < pool.workers_used; ++i) wait_until_idle(pool.workers[i]);

  const RootLine& best = main->root.lines[0];
  main->last_score = best.score;
  main->last_depth = best.depth;
  std::string text = "bestmove " + move_to_uci(best.pv[0], pos);
  if (best.pv_length >= 2) text += " ponder " + move_to_uci(best.pv[1], pos);
  // The running mark falls before "bestmove" goes out: a GUI may answer it at once with
  // "position" and "go", which must not be refused as arriving during the search.
  search_running.store(0);
  uci_print_line(text);
}

}  // namespace

void MainWorker::run_search() { think(this); }

void SearchWorker::run_search() { iterative_deepening(this); }

void start_search(WorkerPool& pool, Position& root, const SearchLimits& limits) {
  wait_until_idle(pool.workers[0]);
  stop_flag.store(0);
  waiting_for_stop.store(0);
  search_limits = limits;
  pool.root_position = &root;
  search_running.store(1);
  wake_worker(pool.workers[0], true);
}
