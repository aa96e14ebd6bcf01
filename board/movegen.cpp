/*
 * Builds pseudo-legal moves from bitboards for the side to move: captures, quiet moves or both.
 * The public Position methods pick the colour, then one template appends pawn moves, promotions,
 * officer moves, king steps and castling in that order. The appending helpers take the end of the
 * list and return the new end, so each result must be fed into the next call. Pins and king steps
 * onto attacked squares are not tested here; generate_legal removes such moves afterwards.
 */
#include "board/movegen_util.h"

using namespace movegen;

namespace {

enum GenKind { GEN_CAPTURES, GEN_QUIETS, GEN_ALL };

template <Colour Us>
bool attacked_by_them(const Position& pos, Square s) {
  return pos.attackers_to_square(s, pos.occupied()) & pos.pieces_of(Us ^ 1);
}

// Standard castling: the king stands on e1/e8 and the rooks in their corners.
template <Colour Us>
ScoredMove* castle_standard(ScoredMove* list, const Position& pos) {
  constexpr CastlingRights SHORT = Us == WHITE ? WHITE_SHORT : BLACK_SHORT;
  constexpr CastlingRights LONG = Us == WHITE ? WHITE_LONG : BLACK_LONG;
  // B is the a-file square of the back rank, 0 for white and 56 for black, so B + 4 is the king's
  // square and B + 6 and B + 2 are its destinations.
  constexpr int B = 56 * Us;
  Bitboard occ = pos.occupied();
  if (!(occ & pos.castle_clear_path[SHORT]) && (pos.state->castling & SHORT) &&
      !attacked_by_them<Us>(pos, Square(B + 6)) && !attacked_by_them<Us>(pos, Square(B + 5)))
    list = add_move(list, make_castling(Square(B + 4), Square(B + 6)));
  // The long path also includes the b-file square, which the rook crosses. That square must be
  // empty but may be attacked, because the king passes only over B + 3 and B + 2.
  if (!(occ & pos.castle_clear_path[LONG]) && (pos.state->castling & LONG) &&
      !attacked_by_them<Us>(pos, Square(B + 2)) && !attacked_by_them<Us>(pos, Square(B + 3)))
    list = add_move(list, make_castling(Square(B + 4), Square(B + 2)));
  return list;
}

// One Chess960 castling right: the path empty, the squares from the destination up to the king
// safe, and no enemy rook or queen hidden from the destination only by the castling rook.
ScoredMove* castle_960(ScoredMove* list, const Position& pos, Colour us, CastlingRights bit, Square d) {
  if (!(pos.state->castling & bit) || (pos.occupied() & pos.castle_clear_path[bit])) return list;
  Colour them = us ^ 1;
  Square k = pos.king_square(us);
  Bitboard occ = pos.occupied();
  // The walk stops before the king's own square and does nothing when the king already stands on
  // its destination.
  for (int s = d; s != k; s += k < d ? -1 : 1)
    if (pos.attackers_to_square(Square(s), occ) & pos.pieces_of(them)) return list;
  Square r = pos.castle_rook_square[d];
  // With the king on c1, the rook on b1 and an enemy rook on a1, the loop above tests nothing, as
  // c1 is also the destination. Taking b1 out of the occupancy lets the line from c1 reach a1, and
  // the castling is refused.
  if (rook_attacks(d, occ ^ square_mask[r]) & (pos.pieces(make_piece(them, ROOK)) | pos.pieces(make_piece(them, QUEEN))))
    return list;
  return add_move(list, make_castling(k, d));
}

template <Colour Us, GenKind Kind>
ScoredMove* generate(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  Bitboard ours = pos.pieces_of(Us), enemies = pos.pieces_of(Us ^ 1);
  Bitboard empty = ~pos.occupied();
  Bitboard pawns = pos.pieces(make_piece(Us, PAWN));
  Bitboard promoting = pawns & G::SEVENTH, non_promoting = pawns & ~G::SEVENTH;
  // GEN_CAPTURES and GEN_QUIETS split the moves of GEN_ALL without overlap: enemy squares for one,
  // empty squares for the other. The choices for promotions, en passant and castling below keep
  // that split.
  Bitboard target = Kind == GEN_CAPTURES ? enemies : Kind == GEN_QUIETS ? empty : ~ours;

  if (Kind != GEN_CAPTURES) {
    Bitboard singles = G::push(non_promoting) & empty;
    // Only a pawn whose first step landed on the third rank goes on, so a piece on e3 stops e2-e4
    // as well as e2-e3.
    Bitboard doubles = G::push(singles & G::THIRD) & empty;
    list = add_pawn_moves(list, singles, G::PUSH);
    list = add_pawn_moves(list, doubles, 2 * G::PUSH);
  }
  if (promoting) {
    // Promotions are split by piece, not by whether they capture. A queen promotion by a plain
    // push comes with the captures, and a capture that promotes to a knight comes with the quiets.
    constexpr PromotionSet SET = Kind == GEN_CAPTURES ? PROMOTE_QUEEN : Kind == GEN_QUIETS ? PROMOTE_UNDER : PROMOTE_ALL;
    list = add_promotion_passes<Us, SET>(list, promoting, enemies, empty, ~Bitboard(0));
  }
  if (Kind != GEN_QUIETS) {
    list = add_pawn_moves(list, G::first(non_promoting) & enemies, G::FIRST);
    list = add_pawn_moves(list, G::second(non_promoting) & enemies, G::SECOND);
    list = add_en_passant<Us>(list, pos, non_promoting);
  }
  list = add_officer_moves<Us>(list, pos, target);
  Square k = pos.king_square(Us);
  list = add_piece_moves(list, k, step_attacks[W_KING][k] & target);
  if (Kind != GEN_CAPTURES) list = add_castling(list, pos);
  return list;
}

}  // namespace

ScoredMove* movegen::add_castling(ScoredMove* list, const Position& pos) {
  Colour us = pos.side_to_move;
  // Leaves early when the side to move has neither right, before any path or attack test.
  if (!(pos.state->castling & (us == WHITE ? WHITE_SHORT | WHITE_LONG : BLACK_SHORT | BLACK_LONG))) return list;
  if (pos.chess960) {
    if (us == WHITE) return pos.generate_castle_white_long(pos.generate_castle_white_short(list));
    return pos.generate_castle_black_long(pos.generate_castle_black_short(list));
  }
  return us == WHITE ? castle_standard<WHITE>(list, pos) : castle_standard<BLACK>(list, pos);
}

// The last argument of each of these four is the king's destination: 6 is g1, 2 is c1, 62 is g8
// and 58 is c8. Outside Chess960 they return the list unchanged, since castle_standard covers that
// case.
ScoredMove* Position::generate_castle_white_short(ScoredMove* list) const {
  return chess960 ? castle_960(list, *this, WHITE, WHITE_SHORT, 6) : list;
}
ScoredMove* Position::generate_castle_white_long(ScoredMove* list) const {
  return chess960 ? castle_960(list, *this, WHITE, WHITE_LONG, 2) : list;
}
ScoredMove* Position::generate_castle_black_short(ScoredMove* list) const {
  return chess960 ? castle_960(list, *this, BLACK, BLACK_SHORT, 62) : list;
}
ScoredMove* Position::generate_castle_black_long(ScoredMove* list) const {
  return chess960 ? castle_960(list, *this, BLACK, BLACK_LONG, 58) : list;
}

ScoredMove* Position::generate_captures(ScoredMove* list) const {
  return side_to_move == WHITE ? generate<WHITE, GEN_CAPTURES>(*this, list) : generate<BLACK, GEN_CAPTURES>(*this, list);
}
ScoredMove* Position::generate_quiets(ScoredMove* list) const {
  return side_to_move == WHITE ? generate<WHITE, GEN_QUIETS>(*this, list) : generate<BLACK, GEN_QUIETS>(*this, list);
}
ScoredMove* Position::generate_all_moves(ScoredMove* list) const {
  return side_to_move == WHITE ? generate<WHITE, GEN_ALL>(*this, list) : generate<BLACK, GEN_ALL>(*this, list);
}
