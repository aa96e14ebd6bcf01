// Text forms of moves, scores and squares on the UCI channel.
#pragma once

#include <string>

#include "board/position.h"

// Four or five characters, or "0000" for no move and the null move. In Chess960 mode a castling
// move is written as the king taking its own rook.
std::string move_to_uci(Move m, const Position& pos);

// "cp <n>" or "mate <n>", with the engine's display scaling.
std::string score_to_uci(Score v);

// "a1" .. "h8".
std::string square_to_text(Square s);

// The "e" command's line (written by the evaluation).
void print_evaluation(const Position& pos);
