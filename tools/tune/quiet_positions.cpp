#include "tools/tune/quiet_positions.h"

#include "eval/evaluate.h"
#include "eval/material.h"

namespace {

constexpr int FULL_WINDOW = 32750;
// Deep enough for the exchanges of real games; the rare longer sequence counts as not quiet.
constexpr int CAPTURE_DEPTH = 8;

// Captures from a position not in check, every evasion (and no standing pat) in check.
int capture_search(Position& pos, int alpha, int beta, int depth) {
  const bool in_check = pos.state->checkers != 0;
  const int stand = static_eval(pos);
  if (depth == 0 || (!in_check && stand >= beta)) return stand;
  int best = in_check ? -MATE_SCORE : stand;
  if (best > alpha) alpha = best;
  ScoredMove moves[MAX_MOVES];
  ScoredMove* end = in_check ? pos.generate_evasions(moves) : pos.generate_captures(moves);
  for (ScoredMove* m = moves; m != end; ++m) {
    if (!pos.is_legal(m->move)) continue;
    pos.make_move(m->move);
    const int v = -capture_search(pos, -beta, -alpha, depth - 1);
    pos.unmake_move(m->move);
    if (v > best) best = v;
    if (v > alpha) alpha = v;
    if (alpha >= beta) break;
  }
  return best;
}

}  // namespace

Score static_eval(Position& pos) { return evaluate(pos, -FULL_WINDOW, FULL_WINDOW); }

bool is_quiet(Position& pos) {
  if (pos.state->checkers) return false;
  if (probe_material(pos)->value_fn >= 0) return false;
  return capture_search(pos, -FULL_WINDOW, FULL_WINDOW, CAPTURE_DEPTH) == static_eval(pos);
}

void collect_quiet_positions(const GameRecord& game, Position& pos, SearchWorker* owner, int skip_plies,
                             std::vector<LabelledPosition>& out) {
  if (game.white_score < 0) return;
  std::string fen = game.start_fen;
  for (size_t ply = 0; ply <= game.moves.size(); ++ply) {
    // Each position starts a fresh stack, so long games never run out of records.
    pos.set_from_fen(fen, false, owner);
    if (int(ply) >= skip_plies && is_quiet(pos)) out.push_back({fen, game.white_score});
    if (ply == game.moves.size()) break;
    const Move m = pos.parse_uci_move(game.moves[ply]);
    if (m == NO_MOVE) break;
    pos.make_move(m);
    fen = position_to_fen(pos);
  }
}
