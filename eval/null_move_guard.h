// Zugzwang guard for the null move.
#pragma once

#include "board/position.h"

// True when the side to move has at least two units (king, knights, bishops, rooks, queens) with a
// safe square to go to; pawns never count.
bool has_two_mobile_pieces(const Position& pos);
