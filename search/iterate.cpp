/*
 * Runs the deepening loop of one worker, main or helper, on its own copy of the root. Helpers copy
 * the root and count down root_copies_pending; the main worker waits for zero before it changes
 * anything, then may finish at once through the easy-move check. Otherwise each iteration raises
 * the depth and searches the wanted root lines, from a certain depth on within a narrow window
 * that is widened on failure. The main worker alone applies the limits and time rules after an
 * iteration, and the shared stop_flag ends the loop for all workers.
 */
#include "search/iterate.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "search/driver.h"
#include "search/hash_table.h"
#include "search/report.h"
#include "search/search.h"
#include "search/tablebase_hooks.h"
#include "search/time_budget.h"
#include "uci/output.h"
#include "uci/search_limits.h"

// Carries a prediction from one search to the next: the key of the position after the first two
// moves of the best line, and in moves[2] the move expected there.
EasyMoveRecord easy_move_record;

// A set bit makes a helper skip an iteration, so that helpers spread over different depths. Each
// mask has 12 of its 24 bits set, in runs of differing length and phase.
const uint32_t HELPER_SKIP_MASKS[20] = {
    0xaaaaaa, 0x555555, 0xcccccc, 0x666666, 0x333333, 0x999999, 0xe38e38, 0x71c71c, 0x38e38e, 0x1c71c7,
    0x8e38e3, 0xc71c71, 0xf0f0f0, 0x787878, 0x3c3c3c, 0x1e1e1e, 0x0f0f0f, 0x878787, 0xc3c3c3, 0xe1e1e1,
};

namespace {

bool stopped() { return stop_flag.load() != 0; }

// The main worker widens the number of lines under "MultiPV_cp" while the helpers read it.
int multi_pv_now() { return std::atomic_ref<int32_t>(worker_pool.multi_pv).load(std::memory_order_relaxed); }

// The sort is stable, so lines with equal scores keep their order.
void sort_lines(RootLineList& root, int from, int to) {
  std::stable_sort(root.lines + from, root.lines + to,
                   [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
}

// Resets the stack records around the root. Four records must exist before it; after it, the
// stack_end tests keep the writes inside the array when the root lies near its end.
void prepare_records(SearchWorker& w) {
  Position& pos = *w.position;
  PlyState* s = pos.state;
  PlyState* stack_end = w.data->stack + STACK_RECORDS;
  for (int i = 1; i <= 2 && s + i < stack_end; ++i) std::memset(static_cast<void*>(s + i), 0, sizeof(PlyState));
  s->killers[0] = s->killers[1] = 0;
  s->move = 0;
  s->cont_table = nullptr;
  for (int i = 1; i <= 4; ++i) (s - i)->cont_table = nullptr;
  PlyState* parent = s - 1;
  parent->static_eval = 0;
  parent->eval_cache = 199999;
  parent->moves_tried = 0;
  parent->sel_end = w.data->move_buffer;
  (s - 2)->static_eval = 0;
  for (int i = 0; i <= 128 && s + i < stack_end; ++i) {
    s[i].no_null = 0;
    s[i].excluded_move = 0;
    s[i].reduction = 0;
    // The root itself has ply 1, not 0.
    s[i].ply = i + 1;
  }
  w.finished_depth = 0;
}

// The index of the root line that starts with m, or -1.
int root_line_of(const RootLineList& root, Move m) {
  for (int i = 0; i < root.count; ++i)
    if (root.lines[i].pv[0] == m) return i;
  return -1;
}

// Brings root line i, the hash move's, to the front with the entry's value and depth and the hash
// line behind its move.
void put_hash_line_first(RootLineList& root, int i, Position& pos, Score v, Depth d) {
  // Moves line i to the front and shifts the lines before it back by one, keeping their order.
  std::rotate(root.lines, root.lines + i, root.lines + i + 1);
  RootLine& first = root.lines[0];
  first.score = v;
  first.pv_length = 1;
  extend_pv_from_hash(first, pos);
  first.depth = d;
}

// The easy-move shortcut: only after a previous search this deep, for a hash entry at most the slack
// shallower, checked at the depth less the cut (half the depth at least) against every other move
// with this margin.
constexpr Depth EASY_MIN_LAST_DEPTH = 96;
constexpr Depth EASY_DEPTH_SLACK = 24;
constexpr Depth EASY_CHECK_DEPTH_CUT = 64;
// With v = 40 the window is -63 to -62: a result of -62 or more means that another move comes
// within 102 of the hash move, and the shortcut is dropped.
constexpr Score EASY_CHECK_MARGIN = 102;

// The shortcut of a search whose best move the previous search already settled. True when it ended
// the search.
bool try_easy_move(MainWorker& main) {
  Position& pos = *main.position;
  PlyState* s = pos.state;
  const WorkerPool& p = worker_pool;
  // A repeated root is scored as a draw at once, which would verify anything.
  if (tb_root_hit || limits_ponder() || p.strength != 100 || p.analysis_mode || s->is_draw) return false;
  if (!main.easy_move_allowed || main.last_depth < EASY_MIN_LAST_DEPTH || p.multi_pv != 1) return false;
  bool found = false;
  // The root is looked up with the fifty-move part mixed into its key.
  const HashEntry* e = probe_hash(s->key ^ pos.rule50_key(), found);
  if (!found || tt::bound(e) != BOUND_EXACT) return false;
  Score v = tt::raw_value(e);
  if (v != SCORE_NONE) {
    if (v >= MATE_RANGE)
      v -= 1;
    else if (v <= -MATE_RANGE)
      v += 1;
  }
  // The largest depth that divides down to the stored number of plies.
  const Depth d = tt::depth(e) * DEPTH_PER_PLY + DEPTH_PER_PLY - 1;
  const Move m = tt::move(e);
  // The entry matched on 16 key bits only, so its move may belong to another position and needs
  // both legality tests. For depth, a last search at 120 asks for an entry of 96 or more.
  if (d < main.last_depth - EASY_DEPTH_SLACK || m == NO_MOVE || !pos.is_pseudo_legal(m) || !pos.is_legal(m))
    return false;
  const int line = v > -SURE_WIN && v < SURE_WIN ? root_line_of(main.root, m) : -1;
  if (line < 0) return false;
  // Excluding the hash move makes this a search of all the other moves. Both fields must be reset
  // afterwards, or the normal root search would skip the move as well.
  s->excluded_move = m;
  s->no_null = 1;
  // The depth is the larger of the two terms: 60 after a last depth of 120, 96 after 160.
  const Score r = search_zero_window(pos, v - EASY_CHECK_MARGIN - 1, v - EASY_CHECK_MARGIN,
                                     std::max(main.last_depth - EASY_CHECK_DEPTH_CUT, main.last_depth / 2), false);
  s->excluded_move = 0;
  s->no_null = 0;
  if (stopped()) {
    // Cut short by "stop" or the clock, the verification proved nothing, but no iteration follows:
    // the previous search's choice beats the unsearched first move of the list.
    put_hash_line_first(main.root, line, pos, v, d);
    main.easy_check_cut = true;
    if (elapsed_ms(time_budget) > QUICK_SEARCH_MS) print_pv_lines(pos, -SCORE_NONE, SCORE_NONE, 999);
    return false;
  }
  if (r >= v - EASY_CHECK_MARGIN) return false;
  // Also stops the helpers, which are already searching.
  stop_flag.store(1);
  put_hash_line_first(main.root, line, pos, v, d);
  // The next search cannot take the shortcut; a search that goes through the normal loop allows it
  // again.
  main.easy_move_allowed = false;
  main.easy_move_taken = true;
  main.finished_depth = main.last_depth - 16;
  easy_move_record = EasyMoveRecord{};
  print_pv_lines(pos, -SCORE_NONE, SCORE_NONE, 999);
  return true;
}

// Gives each root move a seed score from a search at depth 8, negated because the child is scored
// for the opponent. The child writes its line to a scratch buffer, so the root lines keep theirs.
void seed_tactical_scores(SearchWorker& w) {
  Position& pos = *w.position;
  w.tactical_depth_mark = 0;
  pos.state->sel_end = w.data->move_buffer;
  uint32_t scratch[PV_BUFFER];
  for (int i = 0; i < w.root.count; ++i) {
    RootLine& line = w.root.lines[i];
    pos.make_move(line.pv[0]);
    pos.state->no_null = 1;
    scratch[0] = 0;
    pos.state->pv = scratch;
    line.seed_score = -search_pv(pos, -SCORE_NONE, SCORE_NONE, 8);
    pos.state->no_null = 0;
    pos.unmake_move(line.pv[0]);
  }
}

// Time limit of the iteration rules for the value v of the latest root search.
int64_t time_limit(const MainWorker& main, Score v) {
  // The share of the target in 1024ths: 652 for a steady score, more after a fail low or a falling
  // score, less for a rising one. A fail low with a drop of 20 gives 652 + 160 + 240 = 1052; a
  // rise of 20 gives 412, raised to 420.
  const int64_t f = std::clamp<int64_t>(652 + 160 * int64_t(main.root_fail_low) - 12 * int64_t(v - main.last_score), 420, 1304);
  const int64_t c = main.root_move_changes;
  // Changes of the best move stretch the target first. With 512 for them, a target of 1000 ms
  // becomes 1500, and the factor 1052 makes it 1541.
  return ((c + 1024) * budget_target_ms(time_budget) / 1024) * f / 1024;
}

// Also runs after an iteration that was cut short. The mate limit is tested first because it holds
// in analysis mode too, while the time rules and the easy-move record do not.
void end_of_iteration(MainWorker& main, Score v, Depth d, Move expected) {
  const SearchLimits& l = search_limits;
  // 32700 - v is the distance to mate in plies: v = 32695 gives 5, which satisfies a limit of 3
  // moves (6 plies).
  if (v > 29999 && l.mate && 2 * l.mate >= 32700 - v) stop_on_limit();
  if (worker_pool.analysis_mode) return;
  if (!limits_ponder()) {
    // A short mate ends the search once the depth is well beyond its length: a score of 32690,
    // either way, needs depth 160.
    if ((v > 32668 && d >= (32710 - v) * 8) || (v < -32668 && d >= (v + 32710) * 8)) stop_on_limit();
  }
  // A search that already waits for "stop" or "ponderhit" has made its decision and is not judged
  // again.
  if (!stopped() && !waiting_for_stop.load()) {
    const int64_t t = elapsed_ms(time_budget);
    const int64_t target = budget_target_ms(time_budget);
    // The predicted move still leads and the root has been calm, so about an eighth of the target
    // is enough: 121 ms of 1000.
    const bool stable = main.root.lines[0].pv[0] == expected && main.root_move_changes <= 30 && t > target * 124 / 1024;
    // With a single root line there is nothing to choose, so one iteration will do.
    bool halt = main.root.count == 1 || t > time_limit(main, v);
    if (!halt) {
      // Remembers that the prediction ended the search, which iterative_deepening reads when it
      // decides whether to keep the new record.
      main.easy_move_taken = stable;
      halt = stable;
    }
    if (halt) halt_search();
  }
  EasyMoveRecord& rec = easy_move_record;
  const RootLine& first = main.root.lines[0];
  if (first.pv_length > 2) {
    // Counts the iterations in a row in which the third move stayed the same.
    rec.stable_count = first.pv[2] == rec.moves[2] ? rec.stable_count + 1 : 0;
    if (first.pv[0] != rec.moves[0] || first.pv[1] != rec.moves[1] || first.pv[2] != rec.moves[2]) {
      std::copy(first.pv, first.pv + 3, rec.moves);
      Position& pos = *main.position;
      // The two moves are played just to read the key, then taken back in reverse order.
      pos.make_move(first.pv[0]);
      pos.make_move(first.pv[1]);
      rec.key = pos.state->key;
      pos.unmake_move(first.pv[1]);
      pos.unmake_move(first.pv[0]);
    }
  } else {
    rec = EasyMoveRecord{};
  }
}

}  // namespace

void iterative_deepening(SearchWorker* worker) {
  SearchWorker& w = *worker;
  WorkerPool& p = worker_pool;
  const bool is_main = w.index == 0;
  MainWorker* main = is_main ? static_cast<MainWorker*>(&w) : nullptr;
  Position& pos = *w.position;
  if (!is_main) {
    pos.copy_into_worker(*p.root_position, &w, p.root_state);
    w.root = p.root_lines;
    // Must follow both copies: at zero the main worker starts to change the records they read.
    p.root_copies_pending.fetch_sub(1);
  } else {
    // The helpers copy the root records out of the main worker's block: leave them untouched until then.
    while (p.root_copies_pending.load() > 0) std::this_thread::yield();
  }
  prepare_records(w);
  RootLineList& root = w.root;

  Move expected = NO_MOVE;
  if (is_main) {
    PlyState* s = pos.state;
    PlyState* stack_end = w.data->stack + STACK_RECORDS;
    // Read before the record is cleared on the next line. It applies only if the game reached the
    // predicted position.
    expected = s->key == easy_move_record.key ? easy_move_record.moves[2] : NO_MOVE;
    easy_move_record = EasyMoveRecord{};
    main->root_fail_low = false;
    main->easy_move_taken = false;
    main->easy_check_cut = false;
    main->root_move_changes = 0;
    for (int i = 1; i <= 128 && s + i < stack_end; ++i) s[i].pawn_key = 0;
    if (try_easy_move(*main)) return;
    main->easy_move_allowed = true;
  }
  // Seeding makes the root moves: only with a free record after the root.
  if (p.tactical_mode && pos.state + 3 <= w.data->stack + STACK_RECORDS) seed_tactical_scores(w);

  Depth d = 4;
  Score alpha = -SCORE_NONE, beta = SCORE_NONE, v = 0;
  int widen = 14;
  for (int iteration = 1; iteration <= 99; ++iteration) {
    if (is_main) {
      // The limits below look at the iteration just completed, so a depth limit stops before the
      // next one starts.
      d += p.iteration_step;
      if (search_limits.depth && displayed_depth(p, iteration - 1) >= search_limits.depth) stop_on_limit();
      if (p.strength != 100 && total_nodes(p) >= uint64_t(p.strength_node_limit)) stop_on_limit();
    } else {
      d += 8;
    }
    if (stopped()) break;
    // The depth was raised already, so a skipped iteration still counts and the helper goes on
    // deeper. Helper 1, with mask 0xaaaaaa, skips when iteration plus plies played is odd.
    if (!is_main && (HELPER_SKIP_MASKS[(w.index - 1) % 20] >> ((iteration + pos.plies_played) % 24)) & 1) continue;
    if (is_main) {
      // Halving lets changes from earlier iterations fade: 40 counts as 20, then 10.
      main->root_move_changes /= 2;
      main->root_fail_low = false;
      if (elapsed_ms(time_budget) > 1000) uci_print_line("info depth " + std::to_string(displayed_depth(p, iteration)));
    }
    // Window centres are taken from this copy, as the searches below overwrite the scores.
    for (int i = 0; i < root.count; ++i) root.lines[i].prior_score = root.lines[i].score;

    for (w.line_index = 0; w.line_index < multi_pv_now() && !stopped(); ++w.line_index) {
      const int li = w.line_index;
      const Move m0 = root.lines[li].pv[0];
      // Shallow scores swing too much for a narrow window, so up to depth 39 the bounds carry over
      // from the previous search, fully open at first.
      if (d > 39) {
        const Score prior = root.lines[li].prior_score;
        alpha = std::max(prior - 14, -SCORE_NONE);
        beta = std::min(prior + 14, SCORE_NONE);
        widen = 14;
      }
      while (true) {
        // A bound this far out is opened fully rather than widened step by step.
        if (alpha <= -4001) alpha = -SCORE_NONE;
        if (beta >= 4001) beta = SCORE_NONE;
        w.tactical_extended = false;
        v = search_pv(pos, alpha, beta, d);
        // Starts at li so that the lines already settled keep their places, and precedes the stop
        // test so that the order is right after a cut-short search too.
        sort_lines(root, li, root.count);
        if (stopped()) break;
        if (w.tactical_extended) w.tactical_depth_mark = d;
        if (v >= beta) {
          // A helper does not search again after a fail high. The main worker does, unless its
          // first move held and the time rules would end the search anyway.
          if (!is_main) break;
          const int64_t t = elapsed_ms(time_budget);
          const int64_t target = budget_target_ms(time_budget);
          if (root.lines[li].pv[0] == m0 && !p.analysis_mode && t > target * 124 / 1024 &&
              ((root.lines[0].pv[0] == expected && main->root_move_changes <= 30) ||
               (t > target * 420 / 1024 && t > time_limit(*main, v))))
            break;
          // The midpoint must be taken before beta changes. With a window of 6 to 34 and v = 34
          // the next one is 20 to 48.
          alpha = (alpha + beta) / 2;
          beta = std::min(v + widen, SCORE_NONE);
        } else if (v <= alpha) {
          // The mirror case: v = 6 in the window 6 to 34 gives -8 to 20.
          beta = (alpha + beta) / 2;
          alpha = std::max(v - widen, -SCORE_NONE);
          if (is_main) {
            main->root_fail_low = true;
            // A failing best move withdraws an earlier decision to wait, so a pondering search
            // gets to resolve it.
            waiting_for_stop.store(0);
          }
        } else {
          break;
        }
        // The step grows 14, 21, 30, 41, so a few tries reach even a distant score.
        widen += widen / 4 + 4;
      }
      // Merges the finished line among those before it, since it may have scored higher.
      sort_lines(root, 0, li + 1);
      if (is_main) {
        if (p.multi_pv_cp > 0 && li > 0) {
          // Asks for one more line while this one is close to the best: a setting of 50 accepts a
          // gap of up to 100 score units. Otherwise li + 1 ends the loop here.
          const int wanted = root.lines[0].score - root.lines[li].score <= 2 * p.multi_pv_cp ? li + 2 : li + 1;
          std::atomic_ref<int32_t>(p.multi_pv).store(std::min({p.multi_pv_option, root.count, wanted}), std::memory_order_relaxed);
        }
        const int64_t t = elapsed_ms(time_budget);
        if ((li + 1 == p.multi_pv && t > 100) || t > 4000) print_pv_lines(pos, alpha, beta, li);
      }
    }
    // An interrupted iteration does not count as finished.
    if (!stopped()) w.finished_depth = d;
    if (is_main) end_of_iteration(*main, v, d, expected);
  }

  // The prediction survives only if the third move stayed the same for at least six iterations in
  // a row and this search did not itself end on a prediction; otherwise the next search starts
  // without one.
  if (is_main && !(easy_move_record.stable_count > 5 && !main->easy_move_taken)) easy_move_record = EasyMoveRecord{};
}
