// The fitted tables as values and as the data files the engine compiles in (eval/data/*.inc).
#pragma once

#include <string>

#include "eval/params.h"

struct TableValues {
  int piece_square[6][2][64];                 // white's values by kind (king .. queen), half, square
  int king_danger[KING_DANGER_MAX + 1][2];  // {midgame, endgame} by danger index
};

// White's rows of the installed PieceSquareBlock and the used part of KingDangerCurve.
TableValues installed_tables();
void install_tables(const TableValues& values);

// Write the files in the layout of the tree's data files; false when a file cannot be written.
bool write_piece_square_file(const std::string& path, const TableValues& values);
bool write_king_danger_file(const std::string& path, const TableValues& values);
