/*
 * Computes the static score of a position. A material record with a value function answers alone;
 * otherwise a cheap estimate from the parent's cached score may do, and failing that the full set
 * of terms is summed in one EvalInfo. The full path works in eighths of a Score unit from white's
 * view, blends two mixes of the midgame and endgame sums by phase, damps them for drawishness and
 * turns to the side to move near the end. It leaves eval_cache and eval_scale in the current
 * record for the next ply's estimate.
 */
#include "eval/evaluate.h"

#include "board/bitboard.h"
#include "eval/eval_info.h"
#include "eval/material.h"
#include "eval/mobility.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/shelter.h"
#include "eval/threats.h"
#include "search/worker_data.h"
#include "search/workers.h"

namespace {

constexpr int TEMPO_BONUS = 24;
constexpr int LAZY_WINDOW_LIMIT = 14999;
// Both limits are in eighths, where a pawn is 1600: contempt is full up to about half a pawn ahead
// and gone at 1440.
constexpr int CONTEMPT_FULL_LIMIT = 799;
constexpr int CONTEMPT_ZERO_LIMIT = 1440;

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;
constexpr Bitboard RANK_2 = 0xFF00ull;
constexpr Bitboard RANK_7 = 0xFF000000000000ull;

bool is_dark(int sq) { return (DARK_SQUARES >> sq) & 1; }

// The record below the current one, or none when the current one opens the worker's stack (the spare
// records below it are not evaluation records).
const PlyState* parent_record(const Position& pos) {
  // Without worker data this test is skipped, so the caller must then provide a record before
  // pos.state.
  if (pos.data && pos.state <= pos.data->stack) return nullptr;
  return pos.state - 1;
}

// Scale cases for opposite-coloured bishops and for a few pawns in front of the weak king.
int adjust_scale(const Position& pos, Colour strong, int scale) {
  const PlyState* st = pos.state;
  if (pos.count_by_code[W_BISHOP] == 1 && pos.count_by_code[B_BISHOP] == 1 &&
      is_dark(pos.squares_by_code[W_BISHOP][0]) != is_dark(pos.squares_by_code[B_BISHOP][0])) {
    // This case replaces the incoming scale, while the other opposite-bishop positions reduce it,
    // 100 becoming 75 and 75 becoming 56.
    if (st->non_pawn_weight[WHITE] == 42 && st->non_pawn_weight[BLACK] == 42)
      return pos.count_by_code[make_piece(strong, PAWN)] < 2 ? 12 : 50;
    return scale * 3 / 4;
  }
  const Colour weak = 1 - strong;
  const Bitboard pawns = pos.pieces(make_piece(strong, PAWN));
  const int count = pos.count_by_code[make_piece(strong, PAWN)];
  // Without pawns the mask test fails, so the result is 69 for one pawn or 80 for two.
  if (count <= 2 && (pawns & passed_pawn_mask[weak][pos.king_square(weak)])) return 11 * count + 58;
  return scale;
}

// True when the side to move, with king and pawns only, has no move at all (pins and en passant aside).
bool pawn_side_is_stuck(const Position& pos, const EvalInfo& info) {
  const Colour us = pos.side_to_move, them = 1 - us;
  // side_attacks leaves out the king's steps, so they are added here. It must already hold the
  // piece attacks, so this runs after evaluate_pieces.
  const Bitboard enemy_attacks = info.side_attacks[them] | step_attacks[make_piece(them, KING)][pos.king_square(them)];
  if (step_attacks[make_piece(us, KING)][pos.king_square(us)] & ~(pos.pieces_of(us) | enemy_attacks)) return false;
  const Bitboard pawns = pos.pieces(make_piece(us, PAWN));
  // Single pushes are enough to test, since a double push also needs the first square empty.
  const Bitboard pushes = us == WHITE ? (pawns << 8) & ~pos.occupied() : (pawns >> 8) & ~pos.occupied();
  if (pushes) return false;
  return !(info.pawns->pawn_attacks[us] & pos.pieces_of(them));
}

}  // namespace

void prepare_eval_info(const Position& pos, EvalInfo& info) {
  const PawnRecord* prec = info.pawns;
  for (Colour c = WHITE; c <= BLACK; ++c) {
    const Colour them = 1 - c;
    const Bitboard own_pawns = pos.pieces(make_piece(c, PAWN));
    // Shifting the occupied squares back one rank marks pawns with something straight ahead: a
    // piece on e5 blocks a white pawn on e4.
    const Bitboard forward_blocked =
        c == WHITE ? own_pawns & (pos.occupied() >> 8) : own_pawns & (pos.occupied() << 8);
    const Bitboard enemy_pieces = pos.pieces_of(them) & ~pos.pieces(make_piece(them, PAWN));
    info.king_zone[c] = step_attacks[make_piece(c, KING)][pos.king_square(c)];
    // Enemy pieces are added back last, so they count as mobility targets even when an enemy pawn
    // guards them.
    info.mobility_area[c] = ~(prec->pawn_attacks[them] | forward_blocked) | enemy_pieces;
    info.pinned[c] = pos.state->king_blockers[c] & pos.pieces_of(c);
    info.knight_attacks[c] = info.bishop_attacks[c] = info.rook_attacks[c] = info.queen_attacks[c] = 0;
    info.side_attacks[c] = prec->pawn_attacks[c];
    info.attack_count[c] = 0;
  }
}

Score evaluate(Position& pos, int alpha, int beta) {
  PlyState* st = pos.state;
  const MaterialRecord* rec = probe_material(pos);
  // This score is returned as it is, without tempo, contempt or fifty-move fading, and eval_cache
  // is not written.
  if (rec->value_fn >= 0) return call_value_function(rec, pos);

  const Colour stm = pos.side_to_move;
  const int non_pawn_total = st->non_pawn_weight[WHITE] + st->non_pawn_weight[BLACK];
  const PlyState* parent = parent_record(pos);
  if (beta <= LAZY_WINDOW_LIMIT && alpha >= -LAZY_WINDOW_LIMIT && parent && parent->eval_cache != EVAL_CACHE_NONE &&
      non_pawn_total > 84 && !(pos.pieces(W_PAWN) & RANK_7) && !(pos.pieces(B_PAWN) & RANK_2)) {
    // The parent's cache holds no material, so the current material is added with the parent's
    // scale. A cache of 80, material of 1600 and scale 200 give 1680, or 234 for white with the
    // tempo bonus. The estimate is used only when it falls outside the window.
    const int v = parent->eval_cache + (parent->eval_scale * rec->material) / 200;
    const int r = (stm == WHITE ? v : -v) / 8 + TEMPO_BONUS;
    if (r <= alpha || r >= beta) return r;
  }

  PawnRecord* prec = probe_pawns(pos);
  update_shelters(prec, pos);

  EvalInfo info;
  info.material = rec;
  info.pawns = prec;
  prepare_eval_info(pos, info);
  info.sum.add(st->square_score);
  evaluate_pieces(pos, info);
  evaluate_king_danger(pos, info);
  evaluate_threats(pos, info);
  evaluate_passed_pawns(pos, info);
  evaluate_space(pos, info);

  // The factor applies to the piece terms only; shelter and pawn scores are added unscaled.
  const int k = worker_pool.tactical_mode ? 50 : 35;
  int m = info.sum.mg * k / 32 + packed_mg(prec->shelter[WHITE]) - packed_mg(prec->shelter[BLACK]) +
          packed_mg(prec->score);
  int e = info.sum.eg * k / 32 + packed_eg(prec->shelter[WHITE]) - packed_eg(prec->shelter[BLACK]) +
          packed_eg(prec->score);
  if (non_pawn_total <= 168) e += pawn_span_bonus[prec->file_span[WHITE]] - pawn_span_bonus[prec->file_span[BLACK]];

  // The weights sum to 100 in both mixes, so equal halves pass unchanged. With m = 200 and e =
  // 100, a is 113 and b is 206.
  const int a = (13 * m + 87 * e) / 100;
  const int b = (106 * m - 6 * e) / 100;

  const Colour strong = rec->material + a > 0 ? WHITE : BLACK;
  int scale = damping_for_side(rec, pos, strong);
  // Only the scales 100 and 75 are refined, and only within 3.6 pawns; any other scale is kept.
  if (rec->material + a >= -5760 && rec->material + a <= 5760 && (scale == 100 || scale == 75))
    scale = adjust_scale(pos, strong, scale);

  int d0 = rec->drawish;
  if (rec->flag && !pos.count_by_code[W_QUEEN] && !pos.count_by_code[B_QUEEN] && !prec->passed[WHITE] &&
      !prec->passed[BLACK])
    d0 = d0 * 115 / 128;
  if (prec->drawish_structure) d0 = d0 * 115 / 128;
  // The scale acts as a cap, not a factor: 75 limits d2 to 150, and a d0 of 140 passes unchanged.
  const int d2 = scale == 100 ? d0 : (d0 < 2 * scale ? d0 : 2 * scale);

  const int phase = rec->phase;
  // Phase 26 uses only b and phase 0 only a, so the endgame scale touches just the second part.
  int v = (phase * (b * d0 / 200) + (a * d2 / 200) * (26 - phase)) / 26;
  // Stored before material is added, because the lazy path adds the material of its own position.
  st->eval_cache = v;
  st->eval_scale = uint16_t(d2);
  v += rec->material * d2 / 200;

  const int c = worker_pool.contempt;
  if (c != 0) {
    const Colour root = worker_pool.root_side;
    const int amount = c * 8 * st->material_points[root] * d2 / 200;
    // The 192 is the tempo bonus in eighths, so t is white's view of the score with tempo
    // included.
    const int t = stm == WHITE ? v + 192 : v - 192;
    if (root == WHITE) {
      // At t = 1120 half the amount remains. The black branch mirrors this with the signs
      // reversed.
      if (t <= CONTEMPT_FULL_LIMIT)
        v += amount;
      else if (t < CONTEMPT_ZERO_LIMIT)
        v += amount * (CONTEMPT_ZERO_LIMIT - t) / 640;
    } else {
      if (t >= -CONTEMPT_FULL_LIMIT)
        v -= amount;
      else if (t > -CONTEMPT_ZERO_LIMIT)
        v -= amount * (t + CONTEMPT_ZERO_LIMIT) / 640;
    }
  }

  int r = (stm == WHITE ? v : -v) / 8 + TEMPO_BONUS;

  const int f = worker_pool.fifty_move_distance, h = st->halfmove_clock;
  if (f < h) {
    // Past twice the distance the factor would turn negative and flip the sign of the score.
    const int factor = (2 * f - h) * 5 + 6;
    r = r * (factor > 0 ? factor : 0) / 256;
  }

  // Tested last, so that neither tempo nor contempt can shift the draw score.
  if (st->non_pawn_weight[stm] == 0 && pawn_side_is_stuck(pos, info)) r = 0;
  return r;
}
