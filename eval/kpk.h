// King and pawn against king: a win/draw bitbase computed at start-up.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int KPK_POSITIONS = 196608;

extern uint32_t kpk_bitbase[KPK_POSITIONS / 32];

// Retrograde classification of every position; runs once at start-up.
void init_kpk_bitbase();
// True when the pawn side wins. The pawn side plays white with its pawn on files a to d;
// side_to_move is 0 when the pawn side moves.
bool kpk_probe(Square white_king, Square pawn, Square black_king, int side_to_move);
