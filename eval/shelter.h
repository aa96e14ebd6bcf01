// Pawn shelter in front of each king and the enemy pawn storm against it.
#pragma once

#include "board/position.h"
#include "eval/pawns.h"

// White king's shelter, white's view; records the king square, castling bits and danger offset in rec.
PackedScore shelter_white(PawnRecord* rec, const Position& pos);
// Black king's shelter, black's view.
PackedScore shelter_black(PawnRecord* rec, const Position& pos);
