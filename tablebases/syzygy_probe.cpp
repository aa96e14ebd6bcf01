/*
 * Works out win/draw/loss (WDL) values and distances to a zeroing move (DTZ), given tables that
 * leave captures and en passant out. The capture search tries the captures, then sets the
 * position's own table value against the best of them. The DTZ probe starts from that WDL value
 * and then reads the DTZ table or searches one ply. Both public probes finish by weighing legal
 * en-passant captures against the result. The recursion shares the caller's success, and a 0 there
 * unwinds it, with moves taken back before returning.
 */
#include "tablebases/syzygy_probe.h"

#include "board/zobrist.h"
#include "tablebases/syzygy_registry.h"

namespace {

// Indexed by wdl + 2: the DTZ when the very next move is the zeroing one. A full win gives 1, a
// win spoilt by the fifty-move rule 101.
const int wdl_to_dtz[5] = {-1, -101, 0, 101, 1};

// An en-passant move lands on an empty square, so it does not count here and the callers settle it
// separately.
bool is_capture(const Position& pos, Move m) { return pos.board[move_to(m)] != 0 && move_kind(m) != CASTLING; }

ScoredMove* captures_or_evasions(const Position& pos, ScoredMove* list) {
  return pos.state->checkers ? pos.generate_evasions(list) : pos.generate_captures(list);
}

ScoredMove* all_or_evasions(const Position& pos, ScoredMove* list) {
  return pos.state->checkers ? pos.generate_evasions(list) : pos.generate_all_moves(list);
}

// Best value of the legal en-passant captures, -3 when there is none; success 0 on a failed lookup.
int en_passant_best(Position& pos, const ScoredMove* list, const ScoredMove* end, int& success) {
  int best = -3;
  for (const ScoredMove* e = list; e != end; ++e) {
    if (move_kind(e->move) != EN_PASSANT || !pos.is_legal(e->move)) continue;
    pos.make_move(e->move);
    const int v = -syzygy_capture_search(pos, -2, 2, success);
    pos.unmake_move(e->move);
    if (!success) return 0;
    if (v > best) best = v;
  }
  return best;
}

// Whether the side to move has a legal move besides the en-passant captures of the list (which
// holds the captures, or the evasions when in check); the quiet moves are added to it on demand.
bool other_legal_move(const Position& pos, ScoredMove* list, ScoredMove* end) {
  for (const ScoredMove* e = list; e != end; ++e)
    if (move_kind(e->move) != EN_PASSANT && pos.is_legal(e->move)) return true;
  // In check the list already held every evasion, so there are no quiet moves left to add.
  if (pos.state->checkers) return false;
  ScoredMove* quiet_end = pos.generate_quiets(end);
  for (const ScoredMove* e = end; e != quiet_end; ++e)
    if (pos.is_legal(e->move)) return true;
  return false;
}

// Needs the WDL value first: a draw has no distance, and a winning capture is itself the zeroing
// move. Next come winning pawn moves, then the table, then a one-ply search when the table holds
// only the other side to move.
int dtz_before_en_passant(Position& pos, int& success) {
  success = 1;
  const int w = syzygy_capture_search(pos, -2, 2, success);
  if (w == 0 || success == 0) return 0;
  if (success == 2) return w == 2 ? 1 : 101;

  ScoredMove list[MAX_MOVES];
  ScoredMove* end = list;
  if (w > 0) {
    end = all_or_evasions(pos, list);
    for (const ScoredMove* e = list; e != end; ++e) {
      const Move m = e->move;
      if (piece_kind(pos.board[move_from(m)]) != PAWN || pos.board[move_to(m)] != 0 || move_kind(m) == EN_PASSANT ||
          !pos.is_legal(m))
        continue;
      pos.make_move(m);
      // For w = 2 the window is (-2, -1), which only asks whether the opponent is fully lost; a
      // better reply cuts off early.
      const int v = pos.state->ep_square == NO_SQUARE ? -syzygy_capture_search(pos, -2, 1 - w, success)
                                                      : -syzygy_probe_wdl(pos, success);
      pos.unmake_move(m);
      if (!success) return 0;
      if (v == w) return w == 2 ? 1 : 101;
    }
  }

  const int m = dtz_table_lookup(pos, w, success);
  if (success >= 0) {
    // A lookup of 10 gives 11 for w = 2 and -111 for w = -1.
    const int r = m + 1 + ((w & 1) ? 100 : 0);
    return w > 0 ? r : -r;
  }

  // Captures and pawn moves are skipped below because the steps above found none that keeps the
  // win. The list is still the one generated there.
  if (w > 0) {
    int best = 65535;
    for (const ScoredMove* e = list; e != end; ++e) {
      const Move mv = e->move;
      if (is_capture(pos, mv) || move_kind(mv) == EN_PASSANT || piece_kind(pos.board[move_from(mv)]) == PAWN ||
          !pos.is_legal(mv))
        continue;
      pos.make_move(mv);
      const int v = syzygy_probe_dtz(pos, success);
      pos.unmake_move(mv);
      if (!success) return 0;
      // A child value of -10 means the win takes 11 from here; the winner keeps the smallest.
      if (v < 0 && 1 - v < best) best = 1 - v;
    }
    return best;
  }

  // The losing side keeps the most negative value, the longest resistance. The start value -1
  // stands when there is no legal move.
  int best = -1;
  end = all_or_evasions(pos, list);
  for (const ScoredMove* e = list; e != end; ++e) {
    const Move mv = e->move;
    if (!pos.is_legal(mv)) continue;
    pos.make_move(mv);
    int v;
    if (pos.state->halfmove_clock != 0)
      v = -syzygy_probe_dtz(pos, success) - 1;
    else if (w == -2)
      v = -1;
    else
      v = syzygy_capture_search(pos, 1, 2, success) == 2 ? 0 : -101;
    pos.unmake_move(mv);
    if (!success) return 0;
    if (v < best) best = v;
  }
  return best;
}

}  // namespace

void syzygy_table_name(const Position& pos, char* out, bool mirror) {
  static const int kinds[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
  static const char letters[] = "KQRBNP";
  const Colour first = mirror ? BLACK : WHITE;
  for (int side = 0; side < 2; ++side) {
    if (side) *out++ = 'v';
    const Colour c = side ? 1 - first : first;
    for (int i = 0; i < 6; ++i)
      for (int n = pos.count_by_code[make_piece(c, kinds[i])]; n > 0; --n) *out++ = letters[i];
  }
  *out = 0;
}

// Folds in one key per piece, numbered by its place in the count. It has to agree with
// material_key_of in the registry, or lookups by this key find nothing.
uint64_t syzygy_material_key(const Position& pos, bool mirror) {
  static const int kinds[6] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
  uint64_t k = 0;
  for (int side = 0; side < 2; ++side) {
    const Colour from = (side == 0) != mirror ? WHITE : BLACK;
    const Colour as = side == 0 ? WHITE : BLACK;
    for (int kind : kinds)
      for (int j = 0; j < pos.count_by_code[make_piece(from, kind)]; ++j) k ^= zobrist_piece[make_piece(as, kind)][j];
  }
  return k;
}

// Alpha-beta over captures. success must be nonzero on entry, because the WDL lookup writes it
// only when it fails.
int syzygy_capture_search(Position& pos, int alpha, int beta, int& success) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = captures_or_evasions(pos, list);
  if (!pos.state->checkers) {
    // The capture generator promotes to a queen only: add the other capturing promotions.
    for (ScoredMove* e = list, *stop = end; e != stop; ++e) {
      const Move m = e->move;
      if (move_kind(m) != PROMOTION || !pos.board[move_to(m)]) continue;
      for (int kind : {ROOK, BISHOP, KNIGHT}) (end++)->move = make_promotion(move_from(m), move_to(m), kind);
    }
  }
  for (const ScoredMove* e = list; e != end; ++e) {
    const Move m = e->move;
    if (!is_capture(pos, m) || !pos.is_legal(m)) continue;
    pos.make_move(m);
    const int v = -syzygy_capture_search(pos, -beta, -alpha, success);
    pos.unmake_move(m);
    if (!success) return 0;
    if (v > alpha) {
      if (v >= beta) {
        success = 2;
        return v;
      }
      alpha = v;
    }
  }
  // Bare kings have no table and are drawn by definition.
  const int v = pos.occupied() == (pos.pieces(W_KING) | pos.pieces(B_KING)) ? 0 : wdl_table_lookup(pos, success);
  if (!success) return 0;
  // A capture at least as good as the table value decides. Only a winning one reports 2, since
  // only then does the zeroing move settle the distance.
  if (alpha >= v) {
    success = alpha > 0 ? 2 : 1;
    return alpha;
  }
  success = 1;
  return v;
}

int syzygy_probe_wdl(Position& pos, int& success) {
  success = 1;
  const int v = syzygy_capture_search(pos, -2, 2, success);
  if (pos.state->ep_square == NO_SQUARE) return v;
  if (!success) return 0;
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = captures_or_evasions(pos, list);
  const int ep_best = en_passant_best(pos, list, end, success);
  if (!success) return 0;
  if (ep_best == -3) return v;
  if (ep_best >= v) return ep_best;
  if (v != 0) return v;
  // A stored 0 may be a stalemate that ignores en passant. If the en-passant capture is the only
  // legal move it is forced, even when it loses.
  return other_legal_move(pos, list, end) ? 0 : ep_best;
}

int syzygy_probe_dtz(Position& pos, int& success) {
  const int r = dtz_before_en_passant(pos, success);
  if (pos.state->ep_square == NO_SQUARE) return r;
  if (!success) return 0;
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = captures_or_evasions(pos, list);
  const int ep_best = en_passant_best(pos, list, end, success);
  if (!success) return 0;
  if (ep_best == -3) return r;
  const int e = wdl_to_dtz[ep_best + 2];
  // Each case swaps in e only when it is the better outcome. For example r = -20 gives way to e =
  // -101, a loss saved by the fifty-move rule, but r = 20 gives way only to e = 1.
  if (r < -100) return e >= 0 ? e : r;
  if (r < 0) return (e >= 0 || e < -100) ? e : r;
  if (r > 100) return e > 0 ? e : r;
  if (r > 0) return e == 1 ? e : r;
  if (e >= 0) return e;
  return other_legal_move(pos, list, end) ? 0 : e;
}
