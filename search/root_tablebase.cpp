#include "search/root_tablebase.h"

#include <cstdlib>

#include "search/report.h"
#include "search/tablebase_hooks.h"

namespace {

// Beyond this a table score is a won or lost position.
constexpr Score DECIDED = 28000;

// What a value's plies count, when it counts any: only values of one kind compare along a line.
enum class Distance : uint8_t { NONE, TO_ZEROING, TO_MATE };

struct TableValue {
  Score score = SCORE_NONE;
  Distance distance = Distance::NONE;
};

TableValue distance_tables_value(Position& pos) {
  const Score s = nalimov_probe_fn(pos, -MATE_SCORE, MATE_SCORE);
  return {s, s != SCORE_NONE && s != 0 ? Distance::TO_MATE : Distance::NONE};
}

TableValue syzygy_dtz(Position& pos) {
  const TablebaseValue v = syzygy_dtz_fn(pos);
  return {v.score, v.distance ? Distance::TO_ZEROING : Distance::NONE};
}

TableValue syzygy_wdl(Position& pos) { return {syzygy_wdl_fn(pos, -MATE_SCORE, MATE_SCORE), Distance::NONE}; }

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
// rule. distance_tables tells which kind answered: its scores (mate distances or distances to a
// zeroing move) are not compared with the other kind's, so the same kind judges the moves.
TableValue probe_root(Position& pos, bool& distance_tables) {
  distance_tables = popcount(pos.occupied()) <= nalimov_max_men;
  if (!distance_tables) return syzygy_dtz(pos);
  const TableValue v = distance_tables_value(pos);
  if ((v.score != SCORE_NONE && !breaks_fifty_move_rule(pos, v.score)) || !syzygy_covers(pos)) return v;
  const TableValue z = syzygy_dtz(pos);
  if (z.score == SCORE_NONE) return v;
  distance_tables = false;
  return z;
}

// A root move's value, from the opponent's view. The distance tables ask Syzygy for a position
// they cannot value. Decided roots ask Syzygy's win/draw/loss after a move that reset the
// fifty-move count.
TableValue probe_child(Position& pos, bool distance_tables, bool decided) {
  if (distance_tables) {
    const TableValue v = distance_tables_value(pos);
    if (v.score != SCORE_NONE || !syzygy_covers(pos)) return v;
  }
  if (decided && pos.state->halfmove_clock == 0) return syzygy_wdl(pos);
  return syzygy_dtz(pos);
}

// Under "searchmoves" that leave moves out, the root is worth what the allowed moves are: the best
// of their values, from the mover's view, with that move's kind of distance; no value when one of
// them has none. A draw by rule is worth a draw.
TableValue allowed_moves_value(const RootLineList& root, Position& pos, bool distance_tables) {
  TableValue best;
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    TableValue v{0, Distance::NONE};
    if (!pos.state->is_draw) v = probe_child(pos, distance_tables, true);
    pos.unmake_move(m);
    if (v.score == SCORE_NONE) return {};
    v.score = -v.score;
    if (best.score == SCORE_NONE || v.score > best.score) best = v;
  }
  return best;
}

bool leaves_moves_out(const RootLineList& root, const Position& pos) {
  ScoredMove list[MAX_MOVES];
  return root.count < int(pos.generate_legal(list) - list);
}

// A drawn root keeps the moves that do not lose; all of them when every move seems to lose.
void keep_drawing_moves(RootLineList& root, Position& pos, bool distance_tables) {
  int kept = 0;
  bool keep[MAX_MOVES];
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    const Score v = pos.state->is_draw ? SCORE_NONE : probe_child(pos, distance_tables, false).score;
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

// A mate ends the game, and counts as progress with no distance read (a bare win's root has none,
// and Syzygy puts a mated position one ply from a zeroing move, as if the game went on).
bool is_mate(const Position& pos) {
  ScoredMove list[MAX_MOVES];
  return pos.state->checkers && pos.generate_legal(list) == list;
}

// The move that brings a won root's win closer by the tables' own count, the quickest such (the
// first on ties); -1 when none does. A mate, or a capture or pawn move into a won position, cannot
// be undone. Any other move must reach a position whose distance the tables counted, of the root's
// own kind and shorter than the root's, so that the next won root is closer still. A bare win (a
// table behind the position missing) or a slower distance would let the engine shuffle for ever; a
// draw by rule spoils the win.
int winning_move(const RootLineList& root, Position& pos, bool distance_tables, TableValue root_value,
                 Score& best_score) {
  // Syzygy keeps many distances halved, and a root's may then read one ply short of its best
  // move's: that ply is allowed, which at worst holds the distance for one move. Mate distances are
  // exact, and a mate falls on the winner's own move, so the same allowance changes nothing there.
  const Score slack = root_value.distance == Distance::TO_ZEROING ? 1 : 0;
  int best = -1;
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    const bool irreversible = pos.state->halfmove_clock == 0 || is_mate(pos);
    TableValue v;
    if (!pos.state->is_draw) v = probe_child(pos, distance_tables, true);
    pos.unmake_move(m);
    if (v.score == SCORE_NONE || -v.score <= DECIDED) continue;
    const bool closer = irreversible || (v.distance != Distance::NONE && v.distance == root_value.distance &&
                                    -v.score >= root_value.score - slack);
    if (closer && (best < 0 || -v.score > best_score)) {
      best = i;
      best_score = -v.score;
    }
  }
  return best;
}

// The longest defence of a lost root, the first on ties; -1 unless the distance tables value
// every move: another kind's distance to a zeroing move does not rank against their mate
// distances. A draw by rule saves the loss.
int longest_defence(const RootLineList& root, Position& pos, Score& best_score) {
  int best = -1;
  for (int i = 0; i < root.count; ++i) {
    const Move m = root.lines[i].pv[0];
    pos.make_move(m);
    const Score v = pos.state->is_draw ? 0 : nalimov_probe_fn(pos, -MATE_SCORE, MATE_SCORE);
    pos.unmake_move(m);
    if (v == SCORE_NONE) return -1;
    if (best < 0 || -v > best_score) {
      best = i;
      best_score = -v;
    }
  }
  return best;
}

void keep_one_line(RootLineList& root, int index) {
  root.lines[0] = root.lines[index];
  root.count = 1;
}

}  // namespace

bool root_tablebase_filter(MainWorker& main, Position& pos) {
  RootLineList& root = main.root;
  // The probes count mate distances from the ply numbers.
  PlyState* stack_end = pos.data->stack + STACK_RECORDS;
  for (int i = 0; i <= 128 && pos.state + i < stack_end; ++i) pos.state[i].ply = i + 1;

  bool distance_tables;
  TableValue root_value = probe_root(pos, distance_tables);
  tb_root_hit = root_value.score != SCORE_NONE;
  if (!tb_root_hit) return false;
  // The root's value speaks of best play; moves left out may be the ones it needs.
  if (leaves_moves_out(root, pos)) root_value = allowed_moves_value(root, pos, distance_tables);
  tb_root_score = root_value.score;
  tb_root_hit = tb_root_score != SCORE_NONE;
  if (!tb_root_hit) return false;

  if (tb_root_score >= -DECIDED && tb_root_score <= DECIDED) {
    keep_drawing_moves(root, pos, distance_tables);
  } else if (tb_root_score > DECIDED) {
    Score best_score = 0;
    const int best = winning_move(root, pos, distance_tables, root_value, best_score);
    if (best < 0) {
      // Left to the search, with its own probes: the table's value stands for no line it may play,
      // so its scores are shown as they are.
      tb_root_hit = 0;
      return false;
    }
    keep_one_line(root, best);
    tb_probe_limit = 0;
    // The distance tables show the value of the move played: a move that only Syzygy values may
    // stand in the way of the table's line.
    if (distance_tables) tb_root_score = best_score;
  } else {
    // Losing roots are settled on the distance tables alone: Syzygy's distance to a zeroing move
    // says nothing of the longest defence, so the search plays those.
    Score best_score = 0;
    const int best = distance_tables ? longest_defence(root, pos, best_score) : -1;
    if (best >= 0) {
      keep_one_line(root, best);
      tb_root_score = best_score;
    }
    tb_probe_limit = 0;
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
