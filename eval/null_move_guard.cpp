/*
 * Decides whether the side to move has two units that can go somewhere unattacked. It collects all
 * squares the enemy attacks, removes them and the squares of own pieces, then counts the king and
 * each unpinned piece that still reaches a square.
 */
#include "eval/null_move_guard.h"

#include "board/bitboard.h"

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;

template <Colour Us> bool two_mobile_units(const Position& pos) {
  constexpr Colour Them = 1 - Us;
  const Bitboard occ = pos.occupied();
  const Bitboard their_pawns = pos.pieces(make_piece(Them, PAWN));
  // The file masks stop a pawn on the a- or h-file from wrapping round to the far edge.
  Bitboard enemy = Them == WHITE ? ((their_pawns & ~FILE_A) << 7) | ((their_pawns & ~FILE_H) << 9)
                                 : ((their_pawns & ~FILE_A) >> 9) | ((their_pawns & ~FILE_H) >> 7);
  enemy |= step_attacks[make_piece(Them, KING)][pos.king_square(Them)];
  for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
    const PieceCode code = make_piece(Them, kind);
    for (const Square* s = pos.squares_by_code[code]; *s != NO_SQUARE; ++s) enemy |= attacks_of_type(code, *s, occ);
  }
  const Bitboard free_squares = ~(enemy | pos.pieces_of(Us));

  int mobile = 0;
  const Bitboard king_ring = step_attacks[make_piece(Us, KING)][pos.king_square(Us)];
  // The king does not count while an own piece next to it is attacked, even if it has a free
  // square.
  if ((king_ring & free_squares) && !(king_ring & pos.pieces_of(Us) & enemy)) ++mobile;

  const Bitboard pinned = pos.state->king_blockers[Us];
  for (int kind = KNIGHT; kind <= QUEEN; ++kind) {
    const PieceCode code = make_piece(Us, kind);
    for (const Square* s = pos.squares_by_code[code]; *s != NO_SQUARE; ++s) {
      // Pinned pieces are skipped outright, including those that could move along the pin.
      if (pinned & (Bitboard(1) << *s)) continue;
      if ((attacks_of_type(code, *s, occ) & free_squares) && ++mobile >= 2) return true;
    }
  }
  return false;
}

}  // namespace

bool has_two_mobile_pieces(const Position& pos) {
  return pos.side_to_move == WHITE ? two_mobile_units<WHITE>(pos) : two_mobile_units<BLACK>(pos);
}
