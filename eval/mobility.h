// Piece mobility, piece patterns and king danger.
#pragma once

#include "board/position.h"
#include "eval/eval_info.h"

// Knights, bishops, rooks and queens of both sides, in that order, white before black; fills the
// attack sets of info and adds the terms to info.sum.
void evaluate_pieces(const Position& pos, EvalInfo& info);
// King-danger terms of both kings, read from the attack sets collected by evaluate_pieces.
void evaluate_king_danger(const Position& pos, EvalInfo& info);

// The steps of evaluate_pieces for one side, each returning that side's own terms (positive is good
// for c) and collecting its attacks; later steps read the sets earlier ones collected.
template <Colour c> ScorePair knight_terms(const Position& pos, EvalInfo& info);
template <Colour c> ScorePair bishop_terms(const Position& pos, EvalInfo& info);
template <Colour c> ScorePair rook_terms(const Position& pos, EvalInfo& info);
template <Colour c> ScorePair queen_terms(const Position& pos, EvalInfo& info);
// Danger index 0..1000 of the king of side d, attacked by the other side.
template <Colour d> int king_danger_index(const Position& pos, const EvalInfo& info);
