// Static evaluation for the side to move.
#pragma once

#include "board/position.h"

// A window with beta above 14999 or alpha below -14999 asks for the full evaluation.
Score evaluate(Position& pos, int alpha, int beta);
