// Piece mobility, piece patterns and king danger.
#pragma once

#include "board/position.h"
#include "eval/eval_info.h"

// Knights, bishops, rooks and queens of both sides, in that order, white before black; fills the
// attack sets of info and adds the terms to info.sum.
void evaluate_pieces(const Position& pos, EvalInfo& info);
// King-danger terms of both kings, read from the attack sets collected by evaluate_pieces.
void evaluate_king_danger(const Position& pos, EvalInfo& info);
