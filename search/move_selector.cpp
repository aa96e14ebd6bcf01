/*
 * Hands a search node its moves one at a time, generating each group only when the groups before
 * it are used up, so a node that cuts off early never pays for the rest. An init function picks
 * the first stage from check status and depth and vets the hash move; next_move_staged then
 * resumes at the stored stage on each call. All progress sits in the node's PlyState, so a node
 * must be initialised before its first request, and again if another search has used the same
 * record meanwhile.
 */
#include "search/move_selector.h"

#include <utility>

#include "search/history.h"
#include "search/worker_data.h"

// Both tables are indexed by piece code. Codes 9 to 14 repeat the values of 1 to 6, so colour
// makes no difference, and an empty square counts 0.
const int32_t CAPTURE_ORDER_VALUE[16] = {0, 0, 198, 817, 836, 1270, 2521, 0, 0, 0, 198, 817, 836, 1270, 2521, 0};
const int32_t ATTACKER_ORDER[16] = {0, 6, 1, 2, 3, 4, 5, 0, 0, 6, 1, 2, 3, 4, 5, 0};

namespace {

// Ordering numbers: a capture loses this much per rank it lies up the board from its side's view;
// a capture among evasions comes before every quiet one by this bonus; at this depth and below only
// the positively scored quiet moves are sorted; below this quiescence depth only recaptures are
// tried.
constexpr int CAPTURE_RANK_PENALTY = 200;
constexpr int EVASION_CAPTURE_BONUS = 999999;
constexpr Depth PARTIAL_SORT_DEPTH = 23;
constexpr Depth QS_CAPTURES_MIN_DEPTH = -32;

// The parent's sel_end must be current before a child generates moves, otherwise the child
// overwrites entries the parent has yet to try.
ScoredMove* list_start(const Position& pos) { return (pos.state - 1)->sel_end; }

// A stored move need not fit this board, so it is tested first. 0 stands for no hash move; full
// legality is not tested here.
Move take_hash_move(const Position& pos, Move m) { return m != 0 && pos.is_pseudo_legal(m) ? m : 0; }

// Stable insertion sort, highest score first. The front entry holds the highest score so far: a move
// that beats it goes to the front, any other stops against it, so the inner scan needs no bound test.
void insertion_sort(ScoredMove* begin, ScoredMove* end) {
  for (ScoredMove* p = begin + 1; p < end; ++p) {
    const ScoredMove tmp = *p;
    ScoredMove* q = p;
    // Strictly greater keeps equal scores in their order. In the other branch the front scores at
    // least as much as tmp, which ends the scan there at the latest.
    if (tmp.score > begin->score)
      for (; q > begin; --q) *q = *(q - 1);
    else
      for (; (q - 1)->score < tmp.score; --q) *q = *(q - 1);
    *q = tmp;
  }
}

// Moves the positively scored entries to the front with a two-ended exchange; returns their end.
ScoredMove* partition_positive(ScoredMove* begin, ScoredMove* end) {
  // Scores 5, -1, 0, 7 become 5, 7, 0, -1 and the returned end is the third entry. Entries from
  // there on are all zero or negative, in no particular order.
  ScoredMove* front = begin;
  ScoredMove* back = end;
  for (;;) {
    while (front < back && front->score > 0) ++front;
    if (front == back) break;
    do --back;
    while (back > front && back->score <= 0);
    if (back == front) break;
    std::swap(*front, *back);
    ++front;
  }
  return front;
}

// Killers and counter moves were remembered from other positions. One that captures on this board
// is refused because the capture stages already deliver it.
bool usable_quiet(const Position& pos, Move m, Move hash_move) {
  return m != 0 && m != hash_move && pos.is_pseudo_legal(m) && !selector_is_capture(pos, m);
}

}  // namespace

void score_captures(const Position& pos, ScoredMove* begin, ScoredMove* end) {
  const int flip = pos.side_to_move == WHITE ? 0 : 7;
  for (ScoredMove* p = begin; p < end; ++p) {
    const Square to = move_to(p->move);
    // En passant and castling take victim 0: the destination square does not hold a captured
    // piece.
    const int victim = move_kind(p->move) == NORMAL_MOVE || move_kind(p->move) == PROMOTION ? pos.board[to] : 0;
    // For White, a 1270 victim on rank index 6 scores 1270 - 1200 = 70, behind an 817 victim on
    // rank index 2 with 817 - 400 = 417. The xor with 7 mirrors the ranks for Black.
    p->score = CAPTURE_ORDER_VALUE[victim] - CAPTURE_RANK_PENALTY * (rank_of(to) ^ flip);
  }
}

void score_evasions(const Position& pos, ScoredMove* begin, ScoredMove* end) {
  const MoveHistory& history = pos.data->move_history;
  for (ScoredMove* p = begin; p < end; ++p) {
    const Move m = p->move;
    const PieceCode mover = pos.board[move_from(m)];
    if (selector_is_capture(pos, m)) {
      const PieceCode victim = move_kind(m) == EN_PASSANT ? make_piece(!pos.side_to_move, PAWN) : pos.board[move_to(m)];
      // The attacker term is at most 6 while different victim values lie at least 19 apart, so it
      // only decides between equal victims, the lower number first.
      p->score = CAPTURE_ORDER_VALUE[victim] - ATTACKER_ORDER[mover] + EVASION_CAPTURE_BONUS;
    } else {
      p->score = history[1][mover][move_to(m)];
    }
  }
}

// Scores just the range sel_current to sel_end, so both must be set beforehand. The three tables
// belong to the moves one, two and four plies back; a null table adds nothing.
void score_quiets(Position& pos) {
  PlyState* st = pos.state;
  const MoveHistory& history = pos.data->move_history;
  const int32_t* f1 = st->cont_table;
  const int32_t* f2 = (st - 1)->cont_table;
  const int32_t* f4 = (st - 3)->cont_table;
  for (ScoredMove* p = st->sel_current; p < st->sel_end; ++p) {
    const PieceCode pc = pos.board[move_from(p->move)];
    const Square to = move_to(p->move);
    int score = history[0][pc][to];
    if (f1) score += followup_read(f1, pc, to);
    if (f2) score += followup_read(f2, pc, to);
    if (f4) score += followup_read(f4, pc, to);
    p->score = score;
  }
}

void init_selector_main(Position& pos, Move hash_move, Depth depth) {
  PlyState* st = pos.state;
  st->sel_depth = depth;
  const Move prev = st->move;
  st->sel_counter_move = 0;
  if (prev != NO_MOVE && prev != NULL_MOVE) {
    const Square to = move_to(prev);
    // The previous move has been made, so its destination now holds the piece that indexes the
    // table.
    st->sel_counter_move = pos.data->counter_moves[pos.board[to]][to][0];
  }
  st->sel_stage = st->checkers ? STAGE_EVASION_HASH : STAGE_HASH_MOVE;
  st->sel_hash_move = take_hash_move(pos, hash_move);
  // Relies on each hash stage being followed in the enum by its generating stage.
  if (!st->sel_hash_move) st->sel_stage += 1;
}

void init_selector_quiesce(Position& pos, Move hash_move, Depth depth, Square recapture_square) {
  PlyState* st = pos.state;
  if (st->checkers)
    st->sel_stage = STAGE_EVASION_HASH;
  else if (depth >= 0)
    st->sel_stage = STAGE_QS_HASH;
  else if (depth >= QS_CAPTURES_MIN_DEPTH)
    st->sel_stage = STAGE_QS_DEEP_HASH;
  else {
    // Below -32 the hash move is cleared, since STAGE_RECAPTURES returns its picks without
    // comparing them to it.
    st->sel_stage = STAGE_RECAPTURE_GEN;
    st->sel_recapture_square = recapture_square;
    st->sel_hash_move = 0;
    return;
  }
  st->sel_hash_move = take_hash_move(pos, hash_move);
  if (!st->sel_hash_move) st->sel_stage += 1;
}

void init_selector_probcut(Position& pos, Move hash_move, int threshold) {
  PlyState* st = pos.state;
  // The exchange must beat the threshold strictly: 100 is stored as 101. The hash move has to pass
  // the same test as the generated captures.
  st->sel_threshold = threshold + 1;
  st->sel_hash_move = take_hash_move(pos, hash_move);
  if (st->sel_hash_move &&
      !(selector_is_capture(pos, st->sel_hash_move) && pos.see_at_least(st->sel_hash_move, st->sel_threshold)))
    st->sel_hash_move = 0;
  st->sel_stage = st->sel_hash_move ? STAGE_PROBCUT_HASH : STAGE_PROBCUT_GEN;
}

// Returns 0 once the moves run out, and again on further calls, because the last stage of each
// sequence stays set. Callers also read sel_stage after a return: see_holds takes
// STAGE_GOOD_CAPTURES as proof of a sound exchange.
Move next_move_staged(Position& pos) {
  PlyState* st = pos.state;
  for (;;) {
    switch (st->sel_stage) {
      case STAGE_HASH_MOVE:
      case STAGE_EVASION_HASH:
      case STAGE_QS_HASH:
      case STAGE_QS_DEEP_HASH:
      case STAGE_PROBCUT_HASH:
        st->sel_stage += 1;
        // No list exists yet, but a child searched after the hash move starts its own list at this
        // sel_end.
        st->sel_end = list_start(pos);
        return st->sel_hash_move;

      case STAGE_GEN_CAPTURES:
        st->sel_current = st->sel_bad_end = list_start(pos);
        st->sel_end = pos.generate_captures(st->sel_current);
        score_captures(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_GOOD_CAPTURES;
        [[fallthrough]];
      case STAGE_GOOD_CAPTURES:
        while (st->sel_current < st->sel_end) {
          const Move m = pick_best(st);
          if (m == st->sel_hash_move) continue;
          if (pos.see_at_least(m, 0)) return m;
          // pick_best has already moved sel_current on, so this slot is free. Losing captures thus
          // gather at the front of the list in picking order; only the move is stored, as their
          // score is not read again.
          st->sel_bad_end->move = m;
          ++st->sel_bad_end;
        }
        st->sel_stage = STAGE_KILLER_2;
        if (usable_quiet(pos, st->killers[0], st->sel_hash_move)) return st->killers[0];
        [[fallthrough]];
      case STAGE_KILLER_2:
        st->sel_stage = STAGE_COUNTER_MOVE;
        if (usable_quiet(pos, st->killers[1], st->sel_hash_move)) return st->killers[1];
        [[fallthrough]];
      case STAGE_COUNTER_MOVE: {
        // Killers and the counter move are returned with a stage no higher than STAGE_GEN_QUIETS,
        // which exempts them from the history test in prunes_move.
        st->sel_stage = STAGE_GEN_QUIETS;
        const Move c = st->sel_counter_move;
        if (c != st->killers[0] && c != st->killers[1] && usable_quiet(pos, c, st->sel_hash_move)) return c;
      }
        [[fallthrough]];
      case STAGE_GEN_QUIETS: {
        // Quiet moves overwrite the captures already tried but start behind the losing ones, which
        // are still needed.
        st->sel_current = st->sel_bad_end;
        st->sel_end = pos.generate_quiets(st->sel_current);
        score_quiets(pos);
        ScoredMove* sorted_end = st->sel_end;
        if (st->sel_depth <= PARTIAL_SORT_DEPTH) sorted_end = partition_positive(st->sel_current, st->sel_end);
        insertion_sort(st->sel_current, sorted_end);
        st->sel_stage = STAGE_QUIETS;
      }
        [[fallthrough]];
      case STAGE_QUIETS:
        while (st->sel_current < st->sel_end) {
          const Move m = (st->sel_current++)->move;
          // These three were offered by earlier stages. next_move holds an inline copy of this
          // loop, and the two must skip the same moves.
          if (m != st->sel_hash_move && m != st->killers[0] && m != st->killers[1] && m != st->sel_counter_move)
            return m;
        }
        st->sel_stage = STAGE_BAD_CAPTURES;
        st->sel_current = list_start(pos);
        st->sel_end = st->sel_bad_end;
        [[fallthrough]];
      case STAGE_BAD_CAPTURES:
        if (st->sel_current < st->sel_end) return (st->sel_current++)->move;
        return 0;

      case STAGE_GEN_EVASIONS:
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_evasions(st->sel_current);
        score_evasions(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_EVASIONS;
        [[fallthrough]];
      case STAGE_EVASIONS:
        while (st->sel_current < st->sel_end) {
          const Move m = pick_best(st);
          if (m != st->sel_hash_move) return m;
        }
        return 0;

      case STAGE_QS_GEN_CAPTURES:
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_captures(st->sel_current);
        score_captures(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_QS_CAPTURES;
        [[fallthrough]];
      case STAGE_QS_CAPTURES:
        while (st->sel_current < st->sel_end) {
          const Move m = pick_best(st);
          if (m != st->sel_hash_move) return m;
        }
        // The captures are used up, so the checks reuse their space. They are not scored and come
        // in generation order.
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_quiet_checks(st->sel_current);
        st->sel_stage = STAGE_QS_CHECKS;
        [[fallthrough]];
      case STAGE_QS_CHECKS:
        while (st->sel_current < st->sel_end) {
          const Move m = (st->sel_current++)->move;
          if (m != st->sel_hash_move) return m;
        }
        return 0;

      case STAGE_QS_DEEP_GEN_CAPTURES:
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_captures(st->sel_current);
        score_captures(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_QS_DEEP_CAPTURES;
        [[fallthrough]];
      case STAGE_QS_DEEP_CAPTURES:
        while (st->sel_current < st->sel_end) {
          const Move m = pick_best(st);
          if (m != st->sel_hash_move) return m;
        }
        return 0;

      case STAGE_PROBCUT_GEN:
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_captures(st->sel_current);
        score_captures(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_PROBCUT_CAPTURES;
        [[fallthrough]];
      case STAGE_PROBCUT_CAPTURES:
        while (st->sel_current < st->sel_end) {
          const Move m = pick_best(st);
          // Captures below the threshold are dropped for good, unlike in the main sequence, which
          // keeps its losing ones for later.
          if (m != st->sel_hash_move && pos.see_at_least(m, st->sel_threshold)) return m;
        }
        return 0;

      case STAGE_RECAPTURE_GEN:
        st->sel_current = list_start(pos);
        st->sel_end = pos.generate_captures_to(st->sel_current, st->sel_recapture_square);
        score_captures(pos, st->sel_current, st->sel_end);
        st->sel_stage = STAGE_RECAPTURES;
        [[fallthrough]];
      case STAGE_RECAPTURES:
        if (st->sel_current < st->sel_end) return pick_best(st);
        return 0;

      default:
        return 0;
    }
  }
}
