// Threats against enemy pieces, passed pawns, and the outpost, space and blockade group.
#pragma once

#include "board/position.h"
#include "eval/eval_info.h"

// Each adds white's terms and subtracts black's, reading the attack sets of info.
void evaluate_threats(const Position& pos, EvalInfo& info);
void evaluate_passed_pawns(const Position& pos, EvalInfo& info);
void evaluate_space(const Position& pos, EvalInfo& info);

// One side's share of each group (positive is good for that side): a's threats against the other
// side, and c's passed pawns and space terms.
template <Colour a> ScorePair threats_by(const Position& pos, const EvalInfo& info);
template <Colour c> ScorePair passed_pawn_terms(const Position& pos, const EvalInfo& info);
template <Colour c> ScorePair space_terms(const Position& pos, const EvalInfo& info);
