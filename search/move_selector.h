// Staged move picker of the searches; its state lives in the node's PlyState, its lists in the
// worker's move buffer (a node's list starts where its parent's ends).
#pragma once

#include "board/position.h"

enum SelectorStage : int32_t {
  STAGE_HASH_MOVE = 0,
  STAGE_GEN_CAPTURES,
  STAGE_GOOD_CAPTURES,
  STAGE_KILLER_2,
  STAGE_COUNTER_MOVE,
  STAGE_GEN_QUIETS,
  STAGE_QUIETS,
  STAGE_BAD_CAPTURES,
  STAGE_EVASION_HASH,
  STAGE_GEN_EVASIONS,
  STAGE_EVASIONS,
  STAGE_QS_HASH,
  STAGE_QS_GEN_CAPTURES,
  STAGE_QS_CAPTURES,
  STAGE_QS_CHECKS,
  STAGE_QS_DEEP_HASH,
  STAGE_QS_DEEP_GEN_CAPTURES,
  STAGE_QS_DEEP_CAPTURES,
  STAGE_PROBCUT_HASH,
  STAGE_PROBCUT_GEN,
  STAGE_PROBCUT_CAPTURES,
  STAGE_RECAPTURE_GEN,
  STAGE_RECAPTURES,
};

extern const int32_t CAPTURE_ORDER_VALUE[16];
extern const int32_t ATTACKER_ORDER[16];

void init_selector_main(Position& pos, Move hash_move, Depth depth);
void init_selector_quiesce(Position& pos, Move hash_move, Depth depth, Square recapture_square);
void init_selector_probcut(Position& pos, Move hash_move, int threshold);
// The stages' work; next_move handles the common case of the quiet stage itself.
Move next_move_staged(Position& pos);
void score_quiets(Position& pos);
// Scoring of a whole list the way the evasion and capture stages score theirs.
void score_evasions(const Position& pos, ScoredMove* begin, ScoredMove* end);
void score_captures(const Position& pos, ScoredMove* begin, ScoredMove* end);

// Highest score first, the first of equal ones; the entry at sel_current fills the gap.
inline Move pick_best(PlyState* st) {
  ScoredMove* best = st->sel_current;
  for (ScoredMove* p = st->sel_current + 1; p < st->sel_end; ++p)
    if (p->score > best->score) best = p;
  const Move m = best->move;
  *best = *st->sel_current;
  ++st->sel_current;
  return m;
}

// Next move of the node's selector, 0 when none is left. Most calls take the next sorted quiet
// move: that path stays inline, the rest goes to the stages.
inline Move next_move(Position& pos) {
  PlyState* st = pos.state;
  if (st->sel_stage == STAGE_QUIETS)
    while (st->sel_current < st->sel_end) {
      const Move m = (st->sel_current++)->move;
      if (m != st->sel_hash_move && m != st->killers[0] && m != st->killers[1] && m != st->sel_counter_move)
        return m;
    }
  return next_move_staged(pos);
}

// The same for a quiescence node out of check, whose common case is the next capture.
inline Move next_move_quiesce(Position& pos) {
  PlyState* st = pos.state;
  if (st->sel_stage == STAGE_QS_CAPTURES || st->sel_stage == STAGE_QS_DEEP_CAPTURES)
    while (st->sel_current < st->sel_end) {
      const Move m = pick_best(st);
      if (m != st->sel_hash_move) return m;
    }
  return next_move_staged(pos);
}

// Captures for ordering: an occupied destination (castling aside) or en passant.
inline bool selector_is_capture(const Position& pos, Move m) {
  return (pos.board[move_to(m)] != 0 && move_kind(m) != CASTLING) || move_kind(m) == EN_PASSANT;
}
