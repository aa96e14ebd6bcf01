#include "eval/params.h"

PackedScore PieceSquareBlock[16][64];
