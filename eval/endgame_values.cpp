/*
 * Scores particular material combinations, one template instance for each strong side S. Most
 * functions view the board from S's side, build a score for S from table bonuses that reward a
 * cornered weak king and close kings, and leave the sign to for_side_to_move. King and pawn
 * against king asks the bitbase instead, so that must be filled first.
 */
#include "eval/endgame_values.h"

#include "board/bitboard.h"
#include "eval/endgames.h"
#include "eval/kpk.h"

namespace {

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;

bool is_dark(int sq) { return (DARK_SQUARES >> sq) & 1; }

// Square as seen by the strong side: black's board is flipped top to bottom.
template <Colour S> int seen(int sq) { return S == WHITE ? sq : sq ^ 56; }

template <Colour S> Score for_side_to_move(const Position& pos, int v) { return pos.side_to_move == S ? v : -v; }

// Bishops without a knight count only when the first two listed stand on opposite colours.
template <Colour S> bool has_mating_material(const Position& pos) {
  int knights = pos.count_by_code[make_piece(S, KNIGHT)];
  int bishops = pos.count_by_code[make_piece(S, BISHOP)];
  if (pos.count_by_code[make_piece(S, ROOK)] || pos.count_by_code[make_piece(S, QUEEN)]) return true;
  if (bishops && knights) return true;
  if (knights || bishops < 2) return false;
  const Square* list = pos.squares_by_code[make_piece(S, BISHOP)];
  return is_dark(list[0]) != is_dark(list[1]);
}

}  // namespace

template <Colour S> Score mating_material_eval(const Position& pos) {
  constexpr Colour W = 1 - S;
  // A weak side without legal moves is settled first, because the formula below would score even
  // stalemate as good for S.
  if (pos.side_to_move == W) {
    ScoredMove moves[MAX_MOVES];
    if (pos.generate_legal(moves) == moves) return pos.state->checkers ? -MATE_SCORE : 0;
  }
  int ks = seen<S>(pos.king_square(S)), kw = seen<S>(pos.king_square(W));
  int v = 200 * pos.count_by_code[make_piece(S, PAWN)] + 16 * pos.state->non_pawn_weight[S] + push_to_edge[kw] +
          push_close[distance[ks][kw]];
  // The limit keeps the sum at 29999 or less, just under MATE_RANGE.
  if (v <= 14999 && has_mating_material<S>(pos)) v += SURE_WIN;
  return for_side_to_move<S>(pos, v);
}

template <Colour S> Score kpk_eval(const Position& pos) {
  constexpr Colour W = 1 - S;
  int ks = seen<S>(pos.king_square(S));
  int kw = seen<S>(pos.king_square(W));
  int pawn = seen<S>(pos.squares_by_code[make_piece(S, PAWN)][0]);
  // The bitbase holds pawns on files a to d only, so all three squares are mirrored together: a
  // pawn on g5 (38) becomes b5 (33).
  if (file_of(pawn) >= 4) {
    ks ^= 7;
    kw ^= 7;
    pawn ^= 7;
  }
  if (!kpk_probe(Square(ks), Square(pawn), Square(kw), pos.side_to_move == S ? 0 : 1)) return 0;
  return for_side_to_move<S>(pos, SURE_WIN + 40 * rank_of(pawn));
}

template <Colour S> Score knn_eval(const Position&) { return 0; }

template <Colour S> Score kbn_eval(const Position& pos) {
  constexpr Colour W = 1 - S;
  int ks = seen<S>(pos.king_square(S)), kw = seen<S>(pos.king_square(W));
  int bishop = seen<S>(pos.squares_by_code[make_piece(S, BISHOP)][0]);
  // The mate needs the corner of the bishop's colour; push_to_corner favours the dark ones.
  if (!is_dark(bishop)) {
    // Flipping the ranks swaps square colours, so a weak king on a8 reads the a1 entry, 80. The
    // kings' distance is unchanged.
    ks ^= 56;
    kw ^= 56;
  }
  return for_side_to_move<S>(pos, SURE_WIN + push_to_corner[kw] + push_close[distance[ks][kw]]);
}

// The base of 800 is four pawns, far below SURE_WIN.
template <Colour S> Score kqkr_eval(const Position& pos) {
  constexpr Colour W = 1 - S;
  int ks = seen<S>(pos.king_square(S)), kw = seen<S>(pos.king_square(W));
  return for_side_to_move<S>(pos, 800 + push_to_edge[kw] + push_close[distance[ks][kw]]);
}

// The template bodies are visible only here, so other units can link to them only through these
// explicit instances.
#define INSTANTIATE(fn)                       \
  template Score fn<WHITE>(const Position&); \
  template Score fn<BLACK>(const Position&);
INSTANTIATE(mating_material_eval)
INSTANTIATE(kpk_eval)
INSTANTIATE(knn_eval)
INSTANTIATE(kbn_eval)
INSTANTIATE(kqkr_eval)
#undef INSTANTIATE
