// Shared state of one evaluation call: the cached records, the attack sets and the running sum.
#pragma once

#include "board/position.h"
#include "board/types.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/score_pair.h"

struct EvalInfo {
  const MaterialRecord* material;
  PawnRecord* pawns;

  // Prepared by the driver before the piece terms.
  Bitboard king_zone[2];      // squares next to each king
  Bitboard mobility_area[2];  // squares each side's pieces may count as mobility
  Bitboard pinned[2];         // each side's pieces alone between its king and an enemy slider

  // Collected by the piece terms (side_attacks starts as the pawn attacks).
  Bitboard knight_attacks[2];
  Bitboard bishop_attacks[2];
  Bitboard rook_attacks[2];
  Bitboard queen_attacks[2];
  Bitboard side_attacks[2];  // pawn and piece attacks, without the king's own steps
  int attack_count[2];       // weight of each side's pieces that reach the enemy king zone

  // Positional sum, white's view; white's terms are added, black's subtracted.
  ScorePair sum;
};

// Fills the king zones, mobility areas and pins and clears the attack sets; the material and pawn
// records must be in place (the tuning tools call it to read the king-danger indices).
void prepare_eval_info(const Position& pos, EvalInfo& info);
