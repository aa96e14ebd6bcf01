// The recursive searches: PV, zero-window and quiescence.
#pragma once

#include <algorithm>

#include "board/position.h"
#include "search/worker_data.h"

// Score of a drawn position for each colour to move; set at every search start.
extern Score draw_score[2];

Score search_pv(Position& pos, Score alpha, Score beta, Depth d);
Score search_zero_window(Position& pos, Score alpha, Score beta, Depth d, bool cut_node);
Score quiesce(Position& pos, Score alpha, Score beta, Depth c);
Score quiesce_in_check(Position& pos, Score alpha, Score beta, Depth c);
Score quiesce_pv(Position& pos, Score alpha, Score beta, Depth c);
Score quiesce_pv_in_check(Position& pos, Score alpha, Score beta, Depth c);

// Deepest ply a node may have before it is scored without searching.
constexpr int PLY_LIMIT = 127;
// The longest principal variation a PV node builds, with its closing 0.
constexpr int PV_BUFFER = 130;

// Arithmetic rules of the searches, kept apart so that they can be checked on their own.

// Null-move reduction at depth d; at three plies and less the reply goes to quiescence.
inline Depth null_move_reduction(Depth d, Score eval, Score beta, bool cut_node, bool has_tt_move, bool tactical) {
  if (d <= 31) return d;
  int x = (eval - beta) * 310 / 204 - 15 * int(cut_node) - 20 - (has_tt_move ? 15 : 0);
  x = std::clamp(x, 0, 768);
  const int per_ply = tactical ? 66 : 76;
  const int offset = tactical ? 540 : 480;
  return (((d >> 3) * per_ply + x + offset) >> 8) * 8;
}

// Late-move reduction of a quiet move: the reduced depth and the reduction recorded for the child.
struct LateMoveReduction {
  Depth reduced;
  int reduction;
};
inline LateMoveReduction late_move_reduction(int table_value, bool cut_node, bool escape, int history,
                                             int parent_history, bool parent_has_history, Depth new_depth) {
  int r = table_value + (cut_node ? 16 : 0);
  if (escape) r -= 16;
  r -= history / 2048;
  if (parent_has_history) r -= std::clamp((history - parent_history) / 4096, -8, 8);
  r = std::max(r, 0);
  const Depth reduced = std::max(new_depth - r, 8);
  return {reduced, new_depth - reduced};
}

// Futility of a quiet move whose estimated depth after reduction is d2.
inline bool futility_prunes(Score static_eval, Depth d2, Score alpha) {
  return d2 <= 55 && static_eval + 160 * (d2 >> 3) + 204 <= alpha;
}

// Razoring: 0 none, 1 return quiescence of the full window, 2 first test below alpha - RAZOR_MARGIN + 1.
constexpr Score RAZOR_MARGIN = 384;
inline int razoring_kind(Depth d, bool has_tt_move, Score eval, Score alpha) {
  if (d > 31 || has_tt_move || eval + RAZOR_MARGIN > alpha) return 0;
  return d <= 15 ? 1 : 2;
}

// Hash cut-off in quiescence: the entry's stored depth must reach the node's (0, or -1 below 0).
inline bool quiesce_hash_cuts(int entry_depth, Depth c, Score tt_value, Score beta, uint8_t bound) {
  const int f = c >= 0 ? 0 : -1;
  if (entry_depth < f) return false;
  return tt_value >= beta ? (bound & 0x40) != 0 : (bound & 0x80) != 0;
}
