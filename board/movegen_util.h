// Shared pieces of the move generators: pawn shifts by colour and the list-append helpers.
#pragma once

#include "board/position.h"

namespace movegen {

constexpr Bitboard FILE_A = 0x0101010101010101ULL;
constexpr Bitboard FILE_H = FILE_A << 7;

template <Colour Us>
struct PawnGeometry {
  static constexpr int PUSH = Us == WHITE ? 8 : -8;
  static constexpr int FIRST = Us == WHITE ? 9 : -9;   // towards the h-file for white, the a-file for black
  static constexpr int SECOND = Us == WHITE ? 7 : -7;  // towards the a-file for white, the h-file for black
  static constexpr Bitboard SEVENTH = Us == WHITE ? 0x00FF000000000000ULL : 0x000000000000FF00ULL;
  static constexpr Bitboard THIRD = Us == WHITE ? 0x0000000000FF0000ULL : 0x0000FF0000000000ULL;
  static constexpr Bitboard LAST = Us == WHITE ? 0xFF00000000000000ULL : 0x00000000000000FFULL;
  static Bitboard push(Bitboard b) { return Us == WHITE ? b << 8 : b >> 8; }
  static Bitboard first(Bitboard b) { return Us == WHITE ? (b & ~FILE_H) << 9 : (b & ~FILE_A) >> 9; }
  static Bitboard second(Bitboard b) { return Us == WHITE ? (b & ~FILE_A) << 7 : (b & ~FILE_H) >> 7; }
};

inline ScoredMove* add_move(ScoredMove* list, Move m) {
  list->move = m;
  return list + 1;
}

// Moves from origin = destination - step for every destination, ascending.
inline ScoredMove* add_pawn_moves(ScoredMove* list, Bitboard dests, int step) {
  while (dests) {
    Square t = pop_lsb(dests);
    list = add_move(list, make_move_value(Square(t - step), t));
  }
  return list;
}

inline ScoredMove* add_piece_moves(ScoredMove* list, Square from, Bitboard dests) {
  Move base = Move(from) << 6;
  while (dests) list = add_move(list, base | pop_lsb(dests));
  return list;
}

// Which promotion pieces each generator appends per destination.
enum PromotionSet { PROMOTE_QUEEN, PROMOTE_UNDER, PROMOTE_ALL, PROMOTE_KNIGHT };

template <PromotionSet Set>
inline ScoredMove* add_promotions(ScoredMove* list, Bitboard dests, int step) {
  while (dests) {
    Square t = pop_lsb(dests);
    Square f = Square(t - step);
    if (Set == PROMOTE_QUEEN || Set == PROMOTE_ALL) list = add_move(list, make_promotion(f, t, QUEEN));
    if (Set == PROMOTE_UNDER || Set == PROMOTE_ALL) {
      list = add_move(list, make_promotion(f, t, ROOK));
      list = add_move(list, make_promotion(f, t, BISHOP));
    }
    if (Set != PROMOTE_QUEEN) list = add_move(list, make_promotion(f, t, KNIGHT));
  }
  return list;
}

// The three promotion passes: captures by the first step, by the second step, then pushes;
// every destination restricted to target.
template <Colour Us, PromotionSet Set>
inline ScoredMove* add_promotion_passes(ScoredMove* list, Bitboard promoting, Bitboard enemies, Bitboard empty,
                                        Bitboard target) {
  using G = PawnGeometry<Us>;
  list = add_promotions<Set>(list, G::first(promoting) & enemies & target, G::FIRST);
  list = add_promotions<Set>(list, G::second(promoting) & enemies & target, G::SECOND);
  return add_promotions<Set>(list, G::push(promoting) & empty & target, G::PUSH);
}

// Our non-promoting pawns that can take en passant, ascending by origin.
template <Colour Us>
inline ScoredMove* add_en_passant(ScoredMove* list, const Position& pos, Bitboard non_promoting) {
  Square ep = pos.state->ep_square;
  if (ep == NO_SQUARE) return list;
  Bitboard takers = step_attacks[make_piece(Us ^ 1, PAWN)][ep] & non_promoting;
  while (takers) list = add_move(list, make_en_passant(pop_lsb(takers), ep));
  return list;
}

// Knights, bishops, rooks and queens onto target, in piece-list order.
template <Colour Us>
inline ScoredMove* add_officer_moves(ScoredMove* list, const Position& pos, Bitboard target) {
  Bitboard occ = pos.occupied();
  for (const Square* s = pos.squares_by_code[make_piece(Us, KNIGHT)]; *s != NO_SQUARE; s++)
    list = add_piece_moves(list, *s, step_attacks[W_KNIGHT][*s] & target);
  for (const Square* s = pos.squares_by_code[make_piece(Us, BISHOP)]; *s != NO_SQUARE; s++)
    list = add_piece_moves(list, *s, bishop_attacks(*s, occ) & target);
  for (const Square* s = pos.squares_by_code[make_piece(Us, ROOK)]; *s != NO_SQUARE; s++)
    list = add_piece_moves(list, *s, rook_attacks(*s, occ) & target);
  for (const Square* s = pos.squares_by_code[make_piece(Us, QUEEN)]; *s != NO_SQUARE; s++)
    list = add_piece_moves(list, *s, (bishop_attacks(*s, occ) | rook_attacks(*s, occ)) & target);
  return list;
}

ScoredMove* add_castling(ScoredMove* list, const Position& pos);

}  // namespace movegen
