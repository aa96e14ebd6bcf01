// Pawn shelter in front of each king and the enemy pawn storm against it.
#pragma once

#include "board/position.h"
#include "eval/pawns.h"

// White king's shelter, white's view; records the king square, castling bits and danger offset in rec.
PackedScore shelter_white(PawnRecord* rec, const Position& pos);
// Black king's shelter, black's view.
PackedScore shelter_black(PawnRecord* rec, const Position& pos);

// The shelter depends on the pawns, the king square and the short-castling right only.
inline bool shelter_fits(Square king_square, uint8_t castling, const Position& pos, Colour c) {
  const CastlingRights short_right = c == WHITE ? WHITE_SHORT : BLACK_SHORT;
  return king_square == pos.king_square(c) && !((castling ^ pos.state->castling) & short_right);
}

// Makes rec's shelter of side c that of pos, from the spare or computed.
void refresh_shelter(PawnRecord* rec, const Position& pos, Colour c);

// Keeps the hit, by far the common case, inline in the evaluation.
inline void update_shelters(PawnRecord* rec, const Position& pos) {
  for (Colour c = WHITE; c <= BLACK; ++c)
    if (!shelter_fits(rec->shelter_king_square[c], rec->shelter_castling[c], pos, c)) refresh_shelter(rec, pos, c);
}
