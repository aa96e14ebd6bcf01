// Parameter tables the program carries as data.
#pragma once

#include "board/types.h"

// Packed piece-square values by piece code and square, white's view.
extern PackedScore PieceSquareBlock[16][64];

void init_eval_tables();
