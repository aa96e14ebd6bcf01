#include "search/driver.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <string>

#include "search/hash_table.h"
#include "search/iterate.h"
#include "search/move_deadline.h"
#include "search/report.h"
#include "search/root_tablebase.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tablebase_hooks.h"
#include "search/time_budget.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/search_limits.h"
#include "uci/text.h"

bool limits_ponder() { return std::atomic_ref<int32_t>(search_limits.ponder).load() != 0; }

// The decisions on waiting and on "ponderhit" are taken under the main worker's lock, so that a
// "ponderhit" can never fall between the test of the ponder field and the mark that the search waits.
static std::mutex& decision_lock() { return worker_pool.workers[0]->lock; }

void stop_on_limit() {
  std::lock_guard<std::mutex> guard(decision_lock());
  if (stop_flag.load()) return;
  if (search_limits.infinite || limits_ponder()) waiting_for_stop.store(1);
  stop_flag.store(1);
}

void halt_search() {
  std::lock_guard<std::mutex> guard(decision_lock());
  if (limits_ponder())
    waiting_for_stop.store(1);
  else
    stop_flag.store(1);
}

void release_search() {
  SearchWorker* main = worker_pool.workers[0];
  std::lock_guard<std::mutex> guard(main->lock);
  stop_flag.store(1);
  waiting_for_stop.store(0);
  main->wake.notify_all();
}

static void advance_generation() {
  std::atomic_ref<uint8_t> age(hash_table.age);
  age.store(uint8_t((age.load() + 8) & GENERATION_MASK));
}

void apply_ponderhit() {
  advance_generation();
  const SearchLimits& l = search_limits;
  if (!l.infinite && !l.nodes && !l.depth && !l.movetime && !l.mate) rescale_on_ponderhit(time_budget);
}

bool handle_ponderhit() {
  SearchWorker* main = worker_pool.workers[0];
  std::lock_guard<std::mutex> guard(main->lock);
  if (waiting_for_stop.load()) {
    stop_flag.store(1);
    waiting_for_stop.store(0);
    main->wake.notify_all();
    return true;
  }
  // Nothing to hit without a running search (and no budget to rescale).
  if (!search_running.load() || !limits_ponder()) return false;
  std::atomic_ref<int32_t>(search_limits.ponder).store(0);
  apply_ponderhit();
  return false;
}

namespace {

// Keys of game positions hidden from the repetition test of an analysis search; put back after it,
// so that the next search from the same position sees the whole game again.
struct ThinnedKeys {
  PlyState* record[STACK_RECORDS];
  uint64_t key[STACK_RECORDS];
  int count = 0;
};
ThinnedKeys thinned;

void thin_game_history(Position& pos) {
  thinned.count = 0;
  PlyState* root = pos.state;
  const int n = std::min(root->halfmove_clock, root->plies_since_null);
  PlyState* first = pos.data->stack;  // records before the stack are no game positions
  for (int k = 1; k <= n && root - k >= first; ++k) {
    PlyState* a = root - k;
    bool earlier = false;
    for (int j = 2; j <= n - k && a - j >= first && !earlier; j += 2) earlier = (a - j)->key == a->key;
    if (!earlier && a->key != 0) {
      thinned.record[thinned.count] = a;
      thinned.key[thinned.count++] = a->key;
    }
  }
  for (int i = 0; i < thinned.count; ++i) thinned.record[i]->key = 0;
}

void restore_game_history() {
  for (int i = 0; i < thinned.count; ++i) thinned.record[i]->key = thinned.key[i];
  thinned.count = 0;
}

void set_search_parameters(const Position& pos) {
  WorkerPool& p = worker_pool;
  const SearchLimits& l = search_limits;
  p.analysis_mode = l.movetime || l.mate || l.depth || l.infinite || l.nodes;
  p.tactical_mode = option_as_int("Tactical Mode") != 0;
  p.fifty_move_distance = std::min(50, std::max<int>(option_as_int("FiftyMoveDistance"), pos.state->halfmove_clock / 2 + 5));
  p.root_side = pos.side_to_move;
  p.contempt = (p.analysis_mode && !option_as_int("Analysis Contempt")) ? 0 : option_as_int("Contempt");
  p.multi_pv_option = std::max(1, option_as_int("MultiPV"));
  p.multi_pv = p.multi_pv_option;
  p.multi_pv_cp = option_as_int("MultiPV_cp");
  if (p.multi_pv_cp > 0) p.multi_pv = 2;
  p.strength = option_as_int("UCI_LimitStrength") ? elo_to_strength(option_as_int("UCI_Elo") - 200)
                                                   : option_as_int("Strength");
  p.strength_node_limit = 0;
  p.workers_used = p.count;
  p.iteration_step = p.count == 1 ? 9 : 8;
  if (p.strength != 100) {
    // A weakened search: one worker, a node budget and enough lines for the noisy choice.
    p.workers_used = 1;
    p.multi_pv_cp = 0;
    p.strength_node_limit = int32_t(600) << (p.strength / 5);
    p.multi_pv = p.strength > 10 ? 15 - p.strength / 8 : 20 - p.strength / 2;
  }
}

void set_draw_scores(const Position& pos) {
  if (worker_pool.analysis_mode) {
    draw_score[0] = draw_score[1] = 0;
    return;
  }
  const int p = pos.clamped_phase();
  draw_score[worker_pool.root_side] = -(p * 24 / 26);
  draw_score[1 - worker_pool.root_side] = p * 24 / 26;
}

void build_root_lines(MainWorker& main, const Position& pos) {
  RootLineList& root = main.root;
  root.count = 0;
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  const SearchLimits& l = search_limits;
  const auto wanted = [&](Move m) {
    return std::find(l.searchmoves, l.searchmoves + l.searchmoves_count, m) != l.searchmoves + l.searchmoves_count;
  };
  // A "searchmoves" list that keeps no legal move is ignored, not taken for a lost position.
  const bool filter = l.searchmoves_count > 0 && std::any_of(list, end, [&](const ScoredMove& e) { return wanted(e.move); });
  for (ScoredMove* e = list; e != end; ++e) {
    if (filter && !wanted(e->move)) continue;
    RootLine& line = root.lines[root.count++];
    line.depth = 0;
    line.score = -SCORE_NONE;
    line.prior_score = -SCORE_NONE;
    line.pv_length = 1;
    line.pv[0] = e->move;
  }
}

// No search fills the records after the root: the selective depth shows the root alone.
void clear_selective_depth_marks(Position& pos) {
  PlyState* stack_end = pos.data->stack + STACK_RECORDS;
  for (PlyState* st = pos.state + 1; st < stack_end && st <= pos.state + 128; ++st) st->pawn_key = 0;
}

// In infinite or ponder mode the finished search holds "bestmove" until "stop" or "ponderhit".
void wait_for_gui(MainWorker& main) {
  bool hold;
  {
    std::lock_guard<std::mutex> guard(main.lock);
    hold = waiting_for_stop.load() || (!stop_flag.load() && (search_limits.infinite || limits_ponder()));
    if (hold) waiting_for_stop.store(1);
  }
  if (!hold) return;
  if (elapsed_ms(time_budget) <= QUICK_SEARCH_MS) print_pv_lines(*main.position, -SCORE_NONE, SCORE_NONE, 999);
  if (main.root.lines[0].depth == worker_pool.iteration_step) {
    main.root.lines[0].depth *= 99;
    print_pv_lines(*main.position, -SCORE_NONE, SCORE_NONE, 999);
  }
  std::unique_lock<std::mutex> guard(main.lock);
  while (!stop_flag.load() || waiting_for_stop.load()) main.wake.wait(guard);
}

}  // namespace

SearchWorker* choose_result(MainWorker& main, bool settled) {
  if (worker_pool.strength != 100) {
    pick_weakened_root_move(main);
    return &main;
  }
  const RootLine& first = main.root.lines[0];
  if (settled || main.easy_move_taken || worker_pool.multi_pv != 1 || search_limits.depth || first.pv[0] == NO_MOVE)
    return &main;
  SearchWorker* best = &main;
  for (int i = 1; i < worker_pool.workers_used; ++i) {
    SearchWorker* w = worker_pool.workers[i];
    // The hash line of a cut-short easy-move check was not searched now: a helper's finished
    // iteration is better evidence, whatever its score.
    const bool unsearched = best == &main && main.easy_check_cut;
    if (w->finished_depth > best->finished_depth && (unsearched || w->root.lines[0].score > best->root.lines[0].score))
      best = w;
  }
  return best;
}

void think(MainWorker* main_ptr) {
  MainWorker& main = *main_ptr;
  WorkerPool& pool = worker_pool;
  search_running.store(1);
  Position& pos = *main.position;
  pos.copy_into_worker(*pool.root_position, nullptr, nullptr);
  {
    // "ponderhit" rescales the budget from the input thread.
    std::lock_guard<std::mutex> guard(main.lock);
    init_time_budget(time_budget, search_limits, pos.side_to_move, pos.plies_played, pool.count > 1);
  }
  main.calls_since_check = 0;
  main.shown_move = NO_MOVE;
  arm_move_deadline(main, search_limits);
  last_info_time = 0;
  set_search_parameters(pos);
  set_draw_scores(pos);
  if (!limits_ponder()) advance_generation();
  tb_root_hit = 0;
  tb_fifty_move_rule = option_as_int("EGTB Fifty Move Rule") != 0;
  tb_probe_depth = option_as_int("EGTB Probe Depth") * 8;
  tb_probe_limit = std::max({nalimov_max_men, syzygy_root_men, syzygy_search_men});
  build_root_lines(main, pos);
  if (pool.analysis_mode) thin_game_history(pos);

  bool settled = false;
  main.easy_move_taken = false;
  if (main.root.count == 0) {
    RootLine& line = main.root.lines[0];
    main.root.count = 1;
    line.depth = pool.iteration_step;
    line.score = pos.state->checkers ? -MATE_SCORE : 0;
    line.prior_score = line.score;
    line.pv_length = 1;
    line.pv[0] = NO_MOVE;
    clear_selective_depth_marks(pos);
    print_pv_lines(pos, -SCORE_NONE, SCORE_NONE, 999);
    settled = true;
  } else if (popcount(pos.occupied()) <= tb_probe_limit && !pos.state->castling && pool.strength == 100 &&
             root_tablebase_filter(main, pos)) {
    clear_selective_depth_marks(pos);
    if (elapsed_ms(time_budget) > 100) print_pv_lines(pos, -SCORE_NONE, SCORE_NONE, 999);
    settled = true;
  } else {
    pool.multi_pv = std::min(pool.multi_pv, main.root.count);
    if (pool.workers_used > 1) {
      pool.root_lines = main.root;
      pool.root_state = pos.state;
      pool.root_copies_pending.store(pool.workers_used - 1);
      for (int i = 1; i < pool.workers_used; ++i) wake_worker(pool.workers[i], true);
    }
    iterative_deepening(&main);
  }

  wait_for_gui(main);
  stop_flag.store(1);
  for (int i = 1; i < pool.workers_used && !settled; ++i) wait_until_idle(pool.workers[i]);

  SearchWorker* chosen = choose_result(main, settled);
  RootLine& line = chosen->root.lines[0];
  main.last_score = line.score;
  main.last_depth = line.depth;
  // The final lines go out in one write with "bestmove": a reader woken by the first of two writes
  // may take the processor before the second is made, and a fixed-time move arrives late. They are
  // printed again when the move played is not the one the last lines began with, as after a stop
  // in the first line of a MultiPV iteration that re-sorted the lines.
  std::string text;
  if (chosen != &main) {
    line.depth = main.root.lines[0].depth;
    text = format_pv_lines(*chosen->position, -SCORE_NONE, SCORE_NONE, 999);
  } else if (elapsed_ms(time_budget) <= QUICK_SEARCH_MS || main.shown_move != line.pv[0]) {
    text = format_pv_lines(pos, -SCORE_NONE, SCORE_NONE, 999);
  }
  if (!text.empty()) text += '\n';

  output_lock(std::cout, IO_LOCK);
  text += "bestmove " + move_to_uci(line.pv[0], pos);
  if (line.pv_length >= 2 || ponder_move_from_hash(line, pos)) text += " ponder " + move_to_uci(line.pv[1], pos);
  restore_game_history();
  // Cleared before the line goes out: a GUI answers "bestmove" at once with its next command.
  search_running.store(0);
  uci_print_line(text);
  output_lock(std::cout, IO_UNLOCK);
}
