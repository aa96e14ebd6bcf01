// The steps of the move loop that the PV and the zero-window search share. A PV node behaves as a
// zero-window node that is never a cut node and reads the PV row of the reduction table.
#pragma once

#include <algorithm>

#include "search/history.h"
#include "search/move_selector.h"
#include "search/node.h"
#include "search/search_tables.h"

// Pruning depths of the move loop (eighths of a ply): exchange tests of captures, checks and
// advanced pawns; the follow-up history and gain test of quiet moves; the exchange test of a quiet
// move at its reduced depth. A capture-like move that loses more than the margin is pruned.
constexpr Depth SEE_PRUNE_DEPTH = 23;
constexpr Score SEE_PRUNE_MARGIN = -25;
constexpr Depth HISTORY_PRUNE_DEPTH = 47;
constexpr Depth QUIET_SEE_PRUNE_DEPTH = 31;
// Evaluation gain a late quiet move needs: GAIN_MIN_BASE less GAIN_MIN_PER_PLY for each ply of depth.
constexpr int GAIN_MIN_BASE = -44;
constexpr int GAIN_MIN_PER_PLY = 12;
// The move-count table covers depths up to this one; deeper nodes prune no move by count.
constexpr Depth MOVE_COUNT_MAX_DEPTH = 127;
constexpr int NO_MOVE_COUNT_LIMIT = 999;
// Largest depth and move number the reduction table holds.
constexpr Depth REDUCTION_MAX_DEPTH = 511;
constexpr int REDUCTION_MAX_MOVE = 63;
// Singular test: from this depth, with a hash entry at most the slack shallower, bound lowered by
// a fifth of the depth in plies.
constexpr Depth SINGULAR_MIN_DEPTH = 63;
constexpr Depth SINGULAR_HASH_DEPTH_SLACK = 24;
constexpr int SINGULAR_MARGIN_DIVISOR = 5;
// Scores inside this bound are decided by neither a mate nor a sure win.
constexpr Score UNDECIDED_MAX = SURE_WIN - 1;
// Late moves are reduced from this depth; Tactical Mode keeps its first plies at full depth from
// the second depth on.
constexpr Depth LMR_MIN_DEPTH = 23;
constexpr Depth TACTICAL_FULL_DEPTH = 95;
constexpr int TACTICAL_FULL_PLIES = 3;
// Depths at which a refuted quiet previous move is credited.
constexpr Depth REFUTED_CREDIT_MIN_DEPTH = 23;
constexpr Depth REFUTED_CREDIT_MAX_DEPTH = 143;

// What a node's move loop fixes before its first move.
struct MoveLoop {
  PlyState* st;  // the node's own record, also while a child is on the stack
  Depth d;
  Move tt_move;
  const HashEntry* e;
  Score tt_value;
  int row;  // reduction table row: 1 for PV nodes, 0 for zero-window nodes
  bool cut_node;
  bool in_check;
  int32_t* f1;
  int32_t* f2;
  int32_t* f4;
  bool improving;
  int limit;        // move count from which quiet moves are pruned
  Score s_beta;     // singular test bound
  Depth s_depth;    // singular test depth
  int gain_min;     // evaluation gain a late quiet move needs
  Bitboard discoverers;  // see discovered_check_candidates
};

// Reads the follow-up tables before the selector starts: the selector may replace them.
inline MoveLoop begin_move_loop(Position& pos, Depth d, Move tt_move, const HashEntry* e, Score tt_value, int row,
                                bool cut_node, bool in_check) {
  PlyState* st = pos.state;
  MoveLoop l;
  l.st = st;
  l.d = d;
  l.tt_move = tt_move;
  l.e = e;
  l.tt_value = tt_value;
  l.row = row;
  l.cut_node = cut_node;
  l.in_check = in_check;
  l.f1 = st->cont_table;
  l.f2 = (st - 1)->cont_table;
  l.f4 = (st - 3)->cont_table;
  init_selector_main(pos, tt_move, d);
  l.improving = st->static_eval >= (st - 2)->static_eval || (st - 2)->static_eval == SCORE_NONE;
  l.limit = d > MOVE_COUNT_MAX_DEPTH ? NO_MOVE_COUNT_LIMIT : move_count_limit[l.improving][d >> 2];
  l.s_beta = tt_value - ((d >> 3) * 8) / SINGULAR_MARGIN_DIVISOR;
  l.s_depth = (d / (2 * DEPTH_PER_PLY)) * DEPTH_PER_PLY;
  l.gain_min = GAIN_MIN_BASE - GAIN_MIN_PER_PLY * (d >> 3);
  l.discoverers = discovered_check_candidates(pos);
  return l;
}

inline int reduction_of(const MoveLoop& l, int k) {
  return ReductionTable[l.row][l.improving][std::min(l.d, REDUCTION_MAX_DEPTH)][std::min(k, REDUCTION_MAX_MOVE)];
}

// A move's exchange test against 0, asked at most once per move: the good-capture stage passed the
// move and the bad-capture stage failed it, so neither needs asking again.
enum SeeKnown : int8_t { SEE_UNKNOWN = -1, SEE_FAILS = 0, SEE_HOLDS = 1 };

inline bool see_holds(const Position& pos, Move m, SeeKnown& known) {
  if (known == SEE_UNKNOWN) {
    const int32_t stage = pos.state->sel_stage;
    const bool holds = stage == STAGE_GOOD_CAPTURES || (stage != STAGE_BAD_CAPTURES && pos.see_at_least(m, 0));
    known = holds ? SEE_HOLDS : SEE_FAILS;
  }
  return known == SEE_HOLDS;
}

// An early safe check extends by one ply.
inline int check_extension(const Position& pos, const MoveLoop& l, Move m, int k, bool check, SeeKnown& see) {
  return check && k < l.limit && see_holds(pos, m, see) ? DEPTH_PER_PLY : 0;
}

// Singular extension: the hash move gains a ply when every other move fails below s_beta. The
// selector restarts behind the hash move afterwards. False when the search stopped meanwhile.
inline bool singular_extension(Position& pos, const MoveLoop& l, Move m, int k, int& ext) {
  PlyState* st = l.st;
  const Depth d = l.d;
  if (!(m == l.tt_move && d > SINGULAR_MIN_DEPTH && (tt::bound(l.e) & BOUND_LOWER) &&
        tt::depth(l.e) * DEPTH_PER_PLY + DEPTH_PER_PLY - 1 >= d - SINGULAR_HASH_DEPTH_SLACK &&
        ext == 0 && l.tt_value >= -UNDECIDED_MAX && l.tt_value <= UNDECIDED_MAX && st->excluded_move == 0 && pos.is_legal(m)))
    return true;
  const Move counter = st->sel_counter_move;
  st->excluded_move = m;
  st->no_null = 1;
  const Score v = search_zero_window(pos, l.s_beta - 1, l.s_beta, l.s_depth, l.cut_node);
  st->no_null = 0;
  st->excluded_move = 0;
  if (stopped()) return false;
  if (v < l.s_beta) ext = DEPTH_PER_PLY;
  init_selector_main(pos, l.tt_move, d);
  st->moves_tried = k;
  st->sel_stage += 1;
  st->sel_counter_move = counter;
  return true;
}

// Captures, promotions, checks and advanced pawn moves: the moves the pruning treats apart. `pc` is
// the moving piece.
inline bool is_tactical_move(const Position& pos, Move m, PieceCode pc, bool capture_like, bool check) {
  return capture_like || check || is_advanced_pawn_move(pos, m, pc);
}

// A late quiet move that the move count prunes before any other test (see prunes_move): its
// child's cluster is not worth fetching.
inline bool pruned_by_move_count(const MoveLoop& l, int k, bool tactical, Score best) {
  return best > -MATE_RANGE && k >= l.limit && !tactical;
}

// Pruning of a move once a move has scored above a lost position: move count, follow-up history and
// evaluation gain, futility and SEE for quiet moves, SEE for the rest at low depth. An exchange that
// holds at 0 holds at -25 too.
inline bool prunes_move(const Position& pos, const MoveLoop& l, Move m, int k, bool tactical, Depth new_depth,
                        Score alpha, SeeKnown& see) {
  const PlyState* st = l.st;
  const Depth d = l.d;
  if (tactical)
    return d <= SEE_PRUNE_DEPTH && st->sel_stage != STAGE_GOOD_CAPTURES && see != SEE_HOLDS &&
           !pos.see_at_least(m, SEE_PRUNE_MARGIN);
  if (k >= l.limit) return true;
  const Square from = move_from(m), to = move_to(m);
  const PieceCode pc = pos.board[from];
  if (d <= HISTORY_PRUNE_DEPTH && st->sel_stage > STAGE_GEN_QUIETS) {
    const bool kept = (l.f1 && followup_read(l.f1, pc, to) >= 0) || (l.f2 && followup_read(l.f2, pc, to) >= 0) ||
                      ((!l.f1 || !l.f2) && l.f4 && followup_read(l.f4, pc, to) >= 0);
    if (!kept || pos.data->gain_history[pc][from][to] < l.gain_min) return true;
  }
  const Depth d2 = std::max(new_depth - reduction_of(l, k), 0);
  return futility_prunes(st->static_eval, d2, alpha) || (d2 <= QUIET_SEE_PRUNE_DEPTH && !see_holds(pos, m, see));
}

// Zero-window search of a made move: a late quiet move first at reduced depth, then at full depth
// unless the reduced result stays at or below alpha. `pc` is the moving piece before the move.
inline Score search_move_zero_window(Position& pos, const MoveLoop& l, Move m, PieceCode pc, int k, bool capture_like,
                                     bool check, Depth new_depth, Score alpha) {
  PlyState* st = l.st;
  const Depth d = l.d;
  Score v = 0;
  bool full_depth = true;
  if (d > LMR_MIN_DEPTH && k > 1 && !capture_like &&
      !(worker_pool.tactical_mode && d > TACTICAL_FULL_DEPTH && st->ply <= TACTICAL_FULL_PLIES)) {
    const Square from = move_from(m), to = move_to(m);
    const int kind = piece_kind(pc);
    const bool escape = kind >= KNIGHT && kind <= QUEEN && !pos.see_at_least(make_move_value(to, from), 0);
    int h = pos.data->move_history[l.in_check][pc][to];
    if (l.f4) h += followup_read(l.f4, pc, to);
    if (l.f2) h += followup_read(l.f2, pc, to);
    if (l.f1) h += followup_read(l.f1, pc, to);
    st->history_score = h;
    const int parent_h = (st - 1)->history_score;
    const LateMoveReduction lmr = late_move_reduction(reduction_of(l, k), l.cut_node, escape, h, parent_h,
                                                      parent_h != HISTORY_SCORE_NONE, new_depth);
    st->reduction = uint8_t(std::min(lmr.reduction, int(UINT8_MAX)));
    v = -search_zero_window(pos, -alpha - 1, -alpha, lmr.reduced, true);
    full_depth = v > alpha && lmr.reduction != 0;
    st->reduction = 0;
  }
  if (full_depth) {
    if (new_depth >= DEPTH_PER_PLY)
      v = -search_zero_window(pos, -alpha - 1, -alpha, new_depth, !l.cut_node);
    else
      v = check ? -quiesce_in_check(pos, -alpha - 1, -alpha, 0) : -quiesce(pos, -alpha - 1, -alpha, 0);
  }
  return v;
}

// A node that failed low after a quiet previous move credits that move for refuting nothing.
inline void reward_refuted_if_quiet(Position& pos, Depth d, bool in_check) {
  const PlyState* st = pos.state;
  if (d > REFUTED_CREDIT_MIN_DEPTH && !in_check && st->captured == 0 && st->move != NO_MOVE && st->move != NULL_MOVE &&
      d <= REFUTED_CREDIT_MAX_DEPTH)
    reward_refuted_previous_move(pos, d);
}
