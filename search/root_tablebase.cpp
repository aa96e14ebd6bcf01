#include "search/root_tablebase.h"

#include <cstdlib>

#include "search/report.h"
#include "search/tablebase_hooks.h"

namespace {

// Beyond this a table score is a won or lost position.
constexpr Score DECIDED = 28000;

Score probe(TablebaseProbe fn, Position& pos) { return fn(pos, -MATE_SCORE, MATE_SCORE); }

bool syzygy_covers(const Position& pos) { return popcount(pos.occupied()) <= syzygy_root_men; }

// A distance-table mate that needs more plies than the fifty-move rule leaves; the Syzygy tables
// count the rule (zeroing moves included), these tables do not.
bool breaks_fifty_move_rule(const Position& pos, Score s) {
  if (!tb_fifty_move_rule || std::abs(s) <= MATE_RANGE) return false;
  const int plies = MATE_SCORE - pos.state->ply - std::abs(s);
  return plies > 100 - pos.state->halfmove_clock;
}

// The root's value. The distance tables answer within their piece count and Syzygy above it;
// Syzygy also answers in their place where they have no value or their mate breaks the fifty-move
// rule. distance tells which kind answered: its scores (mate distances or distances to a zeroing
// move) are not compared with the other kind's, so the same kind judges the moves.
Score probe_root(Position& pos, bool& distance) {
  distance = popcount(pos.occupied()) <= nalimov_max_men;
  if (!distance) return probe(syzygy_dtz_fn, pos);
  const Score s = probe(nalimov_probe_fn, pos);
  if ((s != SCORE_NONE && !breaks_fifty_move_rule(pos, s)) || !syzygy_covers(pos)) return s;
  const Score z = probe(syzygy_dtz_fn, pos);
  if (z == SCORE_NONE) return s;
  distance = false;
  return z;
}

// A root move's value, from the opponent's view. The distance tables ask Syzygy for a position
// they cannot value. Decided roots ask Syzygy's win/draw/loss after a move that reset the
// fifty-move count.
Score probe_child(Position& pos, bool distance, bool decided) {
  if (distance) {
    const Score v = probe(nalimov_probe_fn, pos);
    if (v != SCORE_NONE || !syzygy_covers(pos)) return v;
  }
  if (decided && pos.state->halfmove_clock == 0) return probe(syzygy_wdl_fn, pos);
  return probe(syzygy_dtz_fn, pos);
}

// A drawn root keeps the moves that do not lose; all of them when every move seems to lose.
void keep_drawing_moves(RootLineList& root, Position& pos, bool distance) {
  int kept = 0;
  bool keep[MAX_MOVES];
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    const Score v = pos.state->is_draw ? SCORE_NONE : probe_child(pos, distance, false);
    pos.unmake_move(m);
    keep[i] = v == SCORE_NONE || v <= DECIDED;
    kept += keep[i];
  }
  if (kept == 0) return;
  int n = 0;
  for (int i = 0; i < root.count; ++i)
    if (keep[i]) root.lines[n++] = root.lines[i];
  root.count = n;
  tb_probe_limit = 0;
}

// The move that holds a won or lost root best: the quickest win, or the longest defence, the first
// on ties; -1 when the tables do not vouch for one. A move is chosen in a won root only when its
// child keeps the win; a child in no table present may be the one that does. A lost root is
// decided only when the distance tables value every child: another kind's distance to a zeroing
// move does not rank against their mate distances. A draw by rule spoils a win but saves a loss.
int best_move(RootLineList& root, Position& pos, bool distance, Score& best_score) {
  const bool lost = tb_root_score < 0;
  int best = -1;
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    Score v = SCORE_NONE;
    if (pos.state->is_draw)
      v = lost ? 0 : SCORE_NONE;
    else
      v = lost ? probe(nalimov_probe_fn, pos) : probe_child(pos, distance, true);
    pos.unmake_move(m);
    if (lost && v == SCORE_NONE) return -1;
    if (v == SCORE_NONE || (!lost && -v <= DECIDED)) continue;
    if (best < 0 || -v > best_score) {
      best = i;
      best_score = -v;
    }
  }
  return best;
}

}  // namespace

bool root_tablebase_filter(MainWorker& main, Position& pos) {
  RootLineList& root = main.root;
  // The probes count mate distances from the ply numbers.
  PlyState* stack_end = pos.data->stack + STACK_RECORDS;
  for (int i = 0; i <= 128 && pos.state + i < stack_end; ++i) pos.state[i].ply = i + 1;

  bool distance;
  tb_root_score = probe_root(pos, distance);
  tb_root_hit = tb_root_score != SCORE_NONE;
  if (!tb_root_hit) return false;

  if (tb_root_score >= -DECIDED && tb_root_score <= DECIDED) {
    keep_drawing_moves(root, pos, distance);
  } else {
    // Losing roots are settled on the distance tables alone: Syzygy's distance to a zeroing move
    // says nothing of the longest defence, so the search plays those.
    Score best_score = 0;
    const int best = tb_root_score > DECIDED || distance ? best_move(root, pos, distance, best_score) : -1;
    if (best >= 0) {
      root.lines[0] = root.lines[best];
      root.count = 1;
      // The value of the move played: the root's own, unless a draw by rule, a move left out by
      // "searchmoves" or a move that only Syzygy can value stands in the way of the table's line.
      if (distance) tb_root_score = best_score;
    }
    if (best >= 0 || tb_root_score < -DECIDED) tb_probe_limit = 0;
  }
  if (root.count != 1) return false;

  RootLine& line = root.lines[0];
  line.depth = worker_pool.iteration_step;
  line.score = tb_root_score;
  if (worker_pool.analysis_mode && std::abs(tb_root_score) > MATE_RANGE) {
    pos.make_move(line.pv[0]);
    extend_pv_with_mate_line(pos, tb_root_score, line);
    pos.unmake_move(line.pv[0]);
    line.depth = worker_pool.iteration_step * line.pv_length;
  }
  return true;
}
