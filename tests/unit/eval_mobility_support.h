// The per-call state the driver prepares before the piece terms, so term steps can be called alone.
#pragma once

#include "board/bitboard.h"
#include "eval/eval_info.h"
#include "eval/material.h"
#include "eval/mobility.h"
#include "eval/pawns.h"
#include "eval/shelter.h"

inline EvalInfo prepared_info(const Position& pos) {
  EvalInfo info{};
  info.material = probe_material(pos);
  PawnRecord* prec = probe_pawns(pos);
  prec->shelter[WHITE] = shelter_white(prec, pos);
  prec->shelter[BLACK] = shelter_black(prec, pos);
  info.pawns = prec;
  for (Colour c = WHITE; c <= BLACK; ++c) {
    const Colour them = 1 - c;
    const Bitboard own_pawns = pos.pieces(make_piece(c, PAWN));
    const Bitboard blocked = c == WHITE ? own_pawns & (pos.occupied() >> 8) : own_pawns & (pos.occupied() << 8);
    info.king_zone[c] = step_attacks[make_piece(c, KING)][pos.king_square(c)];
    info.mobility_area[c] =
        ~(prec->pawn_attacks[them] | blocked) | (pos.pieces_of(them) & ~pos.pieces(make_piece(them, PAWN)));
    info.pinned[c] = pos.state->king_blockers[c] & pos.pieces_of(c);
    info.side_attacks[c] = prec->pawn_attacks[c];
  }
  return info;
}

// All piece steps in the driver's order, leaving the attack sets complete.
inline void run_piece_steps(const Position& pos, EvalInfo& info) { evaluate_pieces(pos, info); }
