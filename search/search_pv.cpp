// PV search: the nodes of the principal variation and the root of every iteration.
#include <string>

#include "search/iterative_deepening.h"
#include "search/move_loop.h"
#include "search/move_selector.h"
#include "search/node.h"
#include "search/progress.h"
#include "search/search_tables.h"
#include "search/time_budget.h"
#include "uci/output.h"
#include "uci/text.h"

// Defined with the zero-window search.
Score node_static_eval(Position& pos, HashEntry* e, bool found, uint64_t key, Score tt_value, Score& eval);
// Counts toward the main worker's next clock read; for other workers it returns at once.
void count_call_for_clock(const Position& pos);

namespace {

// Tactical Mode's threat test: the root side's second move must gain this much at this depth.
constexpr Score THREAT_TEST_MARGIN = 250;
// Depths count eighths of a ply, so 48 is six plies.
constexpr Depth THREAT_TEST_DEPTH = 48;
// Tactical Mode climbs at root moves from this depth on.
constexpr Depth ROOT_CLIMB_MIN_DEPTH = 95;
// Internal deepening of a PV node without a hash move.
constexpr Depth PV_IID_MIN_DEPTH = 39;
constexpr Depth PV_IID_REDUCTION = 16;
// Current-move and PV lines during an iteration only once the search has run this long.
constexpr int64_t ROOT_REPORT_AFTER_MS = 4000;
// One change of the best root move, in the 1024ths that scale the iteration's time limit.
constexpr int ROOT_MOVE_CHANGE_WEIGHT = 1024;

// Linear search by first move; -1 means the move is not among the root lines.
int find_root_line(const SearchWorker* w, Move m) {
  for (int i = 0; i < w->root.count; ++i)
    if (w->root.lines[i].pv[0] == m) return i;
  return -1;
}

// NONE leaves the move to the ordinary search, STOPPED makes the caller unmake it and give up,
// SEARCHED means `v` is ready.
enum class Climb { NONE, STOPPED, SEARCHED };

// Tactical Mode: a forcing or threatening root move is re-searched with rising targets from its
// pre-pass score towards alpha. Runs with the root move made; `v` receives a full-window result.
Climb root_climb(Position& pos, SearchWorker* w, const RootLine& line, bool forcing, Score alpha, Score beta,
                 Depth d, uint32_t* child_pv, Score& v) {
  PlyState* st = pos.state - 1;  // the root record
  if (d <= w->tactical_depth_mark) return Climb::NONE;
  w->tactical_extended = true;
  if (!forcing) {
    // Threat test: the root side moves again. The child record was never searched as a node, so
    // its evaluation and move count must not be read as if it had been.
    PlyState* child = st + 1;
    child->static_eval = SCORE_NONE;
    child->moves_tried = 0;
    child->sel_end = st->sel_end;
    pos.make_null_move();
    (st + 2)->no_null = 1;
    // Not negated: after the move and the null move the root side is to move again. With alpha 30
    // the score must exceed 280.
    const Score threat = search_zero_window(pos, alpha + THREAT_TEST_MARGIN, alpha + THREAT_TEST_MARGIN + 1, THREAT_TEST_DEPTH, false);
    (st + 2)->no_null = 0;
    pos.unmake_null_move();
    if (threat <= alpha + THREAT_TEST_MARGIN) return Climb::NONE;
  }
  Score n = line.seed_score;
  // With alpha 40, seed -120 and d 96 the step is 1280 / 28 = 45, and the rounds start at depth 84
  // with target -75.
  const int step = ((alpha - n) * 8) / (d / 8 + 16);
  Depth c = d - d / 8;
  for (;;) {
    if (stopped()) return Climb::STOPPED;
    Score t;
    // Targets rise until c reaches d + d / 8, where alpha itself becomes the target and the climb
    // must end: for d 96 the depths are 84, 92, 100 and at the latest 108. A target that reaches
    // alpha while c is still within d gives the move back to the ordinary search.
    if (n + step < alpha)
      t = c < d + d / 8 ? n + step : alpha;
    else if (c <= d)
      return Climb::NONE;
    else
      t = alpha;
    (st + 1)->no_null = 1;
    const Score z = -search_zero_window(pos, -t - 1, -t, c, true);
    (st + 1)->no_null = 0;
    if (z <= t) return Climb::NONE;
    n = z;
    if (z > alpha && c >= d) {
      child_pv[0] = 0;
      (st + 1)->pv = child_pv;
      v = -search_pv(pos, -beta, -alpha, c);
      return Climb::SEARCHED;
    }
    c += 8;
  }
}

}  // namespace

// Returns the best score found, which may lie outside the window. The root is ply 1 and also
// records its results in the worker's root lines. After a stop the returned 0 is no score, so
// callers test stopped() before using it.
Score search_pv(Position& pos, Score alpha, Score beta, Depth d) {
  PlyState* st = pos.state;
  const bool root = st->ply == 1;
  const bool in_check = st->checkers != 0;
  const Colour us = pos.side_to_move;
  SearchWorker* const w = pos.worker;
  const bool is_main = w == worker_pool.workers[0];
  st->moves_tried = 0;
  count_call_for_clock(pos);

  if (!root) {
    Score early;
    if (node_ends_early(pos, in_check, alpha, beta, early)) return early;
  } else if (node_out_of_room(pos)) {
    return evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW);
  }

  (st + 2)->killers[0] = (st + 2)->killers[1] = 0;
  st->history_score = HISTORY_SCORE_NONE;
  const uint64_t key = node_key(pos);

  bool found;
  HashEntry* e = probe_hash(key, found);
  // Unlike in the zero-window search, a deep enough entry does not end the node here; its value
  // only refines the evaluation and is handed to the move loop.
  const Score tt_value = found ? value_from_hash(tt::raw_value(e), st->ply) : SCORE_NONE;
  Move tt_move = root ? Move(w->root.lines[w->line_index].pv[0]) : found ? Move(tt::move(e)) : NO_MOVE;

  if (!root) {
    Score tb_score;
    if (tablebase_score_in_search(pos, alpha, beta, d, e, key, tb_score)) return tb_score;
  }

  if (in_check) {
    // Tells the child nodes that there is no evaluation here to derive theirs from or compare
    // with.
    st->static_eval = SCORE_NONE;
  } else {
    Score eval;
    node_static_eval(pos, e, found, key, tt_value, eval);
    // Left out at the root, which has to produce a move, and without pieces besides pawns, where
    // having to move may itself lose.
    if (!st->no_null && !root && d <= REVERSE_FUTILITY_DEPTH) {
      const int margin = reverse_futility_margin[d / DEPTH_PER_PLY];
      if (eval < SURE_WIN && eval - margin >= beta && st->non_pawn_weight[us] != 0) return eval - margin;
    }
    // The score is dropped; the shallower search of this same node is run for the move it leaves
    // in the hash table. no_null keeps it from returning through reverse futility before it has
    // tried a move.
    if (tt_move == 0 && d > PV_IID_MIN_DEPTH) {
      st->no_null = 1;
      search_pv(pos, alpha, beta, d - PV_IID_REDUCTION);
      st->no_null = 0;
      if (stopped()) return 0;
      e = probe_hash(key, found);
      tt_move = found ? Move(tt::move(e)) : NO_MOVE;
    }
  }

  const MoveLoop loop = begin_move_loop(pos, d, tt_move, e, tt_value, 1, false, in_check);
  int n = 0;
  Score best = -SCORE_NONE;
  Move best_move = 0;
  uint32_t quiets[QUIET_LIST_SIZE];
  int quiet_count = 0;
  uint32_t child_pv[PV_BUFFER];

  while (Move m = next_move(pos)) {
    if (m == st->excluded_move) continue;
    prefetch_after(pos, m);
    RootLine* line = nullptr;
    if (root) {
      const int li = find_root_line(w, m);
      if (li < w->line_index) continue;
      line = &w->root.lines[li];
    }
    // Provisional number: n takes it over only when the move is pruned or proves legal, so illegal
    // moves leave no gap.
    const int k = n + 1;
    st->moves_tried = k;
    if (root && is_main && elapsed_ms(time_budget) > ROOT_REPORT_AFTER_MS) {
      uci_print_line("info currmove " + move_to_uci(m, pos) + " currmovenumber " + std::to_string(w->line_index + k));
    }
    const PieceCode pc = pos.board[move_from(m)];
    const bool capture_like = is_capture_like(pos, m);
    const bool check = move_checks(pos, m, pc, loop.discoverers);

    SeeKnown see = SEE_UNKNOWN;
    int ext = check_extension(pos, loop, m, k, check, see);
    if (root && worker_pool.tactical_mode && is_tactical_move(pos, m, pc, capture_like, check)) ext = DEPTH_PER_PLY;
    if (!root && !singular_extension(pos, loop, m, k, ext)) return 0;

    const Depth new_depth = d - DEPTH_PER_PLY + ext;

    // Pruning waits for a move that avoids being mated; otherwise a mate score could stand while
    // untried moves might escape it.
    if (!root && best > -MATE_RANGE &&
        prunes_move(pos, loop, m, k, is_tactical_move(pos, m, pc, capture_like, check), new_depth, alpha, see)) {
      n = k;
      continue;
    }

    // Root moves come matched to a root line and skip this test.
    if (!root && !pos.is_legal(m)) continue;
    n = k;
    pos.make_move_known_check(m, check);
    (st + 1)->pv = nullptr;

    Score v = 0;
    bool searched = false;
    if (root && k > 1 && worker_pool.tactical_mode && d > ROOT_CLIMB_MIN_DEPTH && alpha >= -UNDECIDED_MAX &&
        alpha <= UNDECIDED_MAX) {
      const Climb climb = root_climb(pos, w, *line, check || capture_like, alpha, beta, d, child_pv, v);
      if (climb == Climb::STOPPED) {
        // root_climb returns with the root move still made.
        pos.unmake_move(m);
        return 0;
      }
      searched = climb == Climb::SEARCHED;
    }
    if (!searched) {
      bool full_window = k == 1;
      if (!full_window) {
        v = search_move_zero_window(pos, loop, m, pc, k, capture_like, check, new_depth, alpha);
        // With window 20 to 60, a zero-window 35 is searched again, while 70 is already a cut-off.
        // The root searches that again too, to get a line for it.
        full_window = v > alpha && (root || v < beta);
      }
      if (full_window) {
        child_pv[0] = 0;
        (st + 1)->pv = child_pv;
        if (new_depth >= DEPTH_PER_PLY)
          v = -search_pv(pos, -beta, -alpha, new_depth);
        else
          v = check ? -quiesce_pv_in_check(pos, -beta, -alpha, 0) : -quiesce_pv(pos, -beta, -alpha, 0);
      }
    }
    (st + 1)->no_null = 0;
    pos.unmake_move(m);
    // Tested before anything is recorded, so an interrupted score reaches neither the root lines
    // nor the hash table.
    if (stopped()) return 0;

    if (root) {
      // The first move is recorded even when it fails low, so the line has a score for this depth.
      if (k == 1 || v > alpha) {
        line->score = v;
        line->pv_length = 1;
        line->depth = d;
        if (const uint32_t* child = (st + 1)->pv)
          for (int i = 0; child[i] && line->pv_length < MAX_PV; ++i) line->pv[line->pv_length++] = child[i];
        if (k > 1 && is_main) static_cast<MainWorker*>(worker_pool.workers[0])->root_move_changes += ROOT_MOVE_CHANGE_WEIGHT;
        if (is_main && elapsed_ms(time_budget) > ROOT_REPORT_AFTER_MS) print_pv_lines(pos, alpha, beta, w->line_index);
      } else {
        // Marks the line as unscored: a zero-window fail-low gives only an upper bound.
        line->score = -SCORE_NONE;
        best = std::max(best, v);
        if (!capture_like && m != best_move && quiet_count < QUIET_LIST_SIZE) quiets[quiet_count++] = m;
        continue;
      }
    }

    if (v > best) {
      best = v;
      if (v > alpha) {
        // The record survives only if its move raises alpha as the first one tried.
        if (is_main && st->key == easy_move_record.key && easy_move_record.moves[2] != 0 &&
            (m != easy_move_record.moves[2] || k > 1))
          easy_move_record = EasyMoveRecord{};
        if (!root) update_pv(st->pv, m, (st + 1)->pv);
        best_move = m;
        if (v >= beta) break;
        alpha = v;
      }
    }
    if (!capture_like && m != best_move && quiet_count < QUIET_LIST_SIZE) quiets[quiet_count++] = m;
  }

  if (best == -SCORE_NONE) {
    // No move was searched: a node with an excluded move fails low, mate counts from the root (ply
    // 5 gives 5 - MATE_SCORE, so later mates hurt less), and stalemate is a draw.
    best = st->excluded_move ? alpha : in_check ? st->ply - MATE_SCORE : draw_score[us];
    store_fresh(key, best, st->static_eval, best >= beta ? BOUND_LOWER : BOUND_UPPER, d / DEPTH_PER_PLY, 0, st->ply);
    return best;
  }
  if (best_move) {
    update_quiet_stats(pos, in_check, best_move, d, quiets, quiet_count);
  } else {
    reward_refuted_if_quiet(pos, d, in_check);
  }
  // alpha may have risen, so best_move shows whether the score beat the original one. From window
  // 20 to 60, 70 is a lower bound, 35 exact and 10 an upper bound.
  const uint8_t bound = best >= beta ? BOUND_LOWER : best_move ? BOUND_EXACT : BOUND_UPPER;
  store_fresh(key, best, st->static_eval, bound, d / DEPTH_PER_PLY, best_move, st->ply);
  return best;
}
