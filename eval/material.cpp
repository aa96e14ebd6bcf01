/*
 * Turns a position's piece counts and bishop square colours into a cached record: a material
 * balance from white's view, a drawishness factor, and the endgame functions or default scales
 * that apply. A probe picks one slot by key, returns it on a match and otherwise overwrites it in
 * place. Filling runs from general to special: the balance and drawishness come first, then the
 * first endgame match returns early. The two callers at the end run the chosen functions through
 * the shared catalog, so the stored indices must agree with its registration order.
 */
#include "eval/material.h"

#include <cmath>

#include "board/bitboard.h"
#include "eval/endgames.h"
#include "search/worker_data.h"
#include "search/workers.h"

namespace {

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;

struct Pair {
  int m, e;
};

constexpr Pair PIECE_VALUE[7] = {{0, 0}, {0, 0}, {925, 1549}, {5112, 5611}, {5289, 5755}, {7554, 9168}, {15823, 17503}};
constexpr Pair BISHOP_PAIR = {463, 812};
constexpr Pair ROOK_PAIR = {-436, -263};
constexpr Pair KNIGHT_PER_PAWN = {51, 56};
constexpr Pair ROOK_PER_PAWN = {-31, -55};
constexpr Pair QUEEN_PER_PAWN = {10, -34};
constexpr Pair QUEEN_WITH_HEAVY = {-200, -152};
constexpr Pair MINOR_IMBALANCE = {41, 79};
constexpr Pair PIECE_SURPLUS = {999, 361};

// Indexed by the leading side's pawn count; with five or more no factor applies.
constexpr double PAWN_FACTOR[5] = {0.4, 0.55, 0.7, 0.8, 0.9};

struct Counts {
  int p, n, b, r, q;
};

Counts counts_of(const Position& pos, Colour c) {
  const uint8_t* n = pos.count_by_code;
  return {n[make_piece(c, PAWN)], n[make_piece(c, KNIGHT)], n[make_piece(c, BISHOP)], n[make_piece(c, ROOK)],
          n[make_piece(c, QUEEN)]};
}

void add(Pair& s, Pair v, int times) {
  s.m += v.m * times;
  s.e += v.e * times;
}

// Computes the record of the position's material into the slot; kept out of line so that the probe,
// which mostly hits, stays small enough to inline.
[[gnu::noinline]] MaterialRecord* fill_material_record(MaterialRecord* rec, uint64_t k, const Position& pos) {
  const PlyState* st = pos.state;
  rec->key = k;
  rec->value_fn = -1;
  rec->scaling_fn[0] = rec->scaling_fn[1] = -1;
  rec->drawish = 200;
  rec->default_scale[0] = rec->default_scale[1] = 100;
  rec->phase = uint8_t(pos.clamped_phase());
  rec->flag = 0;

  const Counts w = counts_of(pos, WHITE), b = counts_of(pos, BLACK);
  const Bitboard wb = pos.pieces(W_BISHOP), bb = pos.pieces(B_BISHOP);
  const bool w_pair = (wb & DARK_SQUARES) && (wb & ~DARK_SQUARES);
  const bool b_pair = (bb & DARK_SQUARES) && (bb & ~DARK_SQUARES);

  // One full starting set per side gives 16 + 16 = 32; the cap keeps promoted pieces from pushing
  // the blend below past pure midgame.
  int o = w.n + w.b + 3 * w.r + 6 * w.q + b.n + b.b + 3 * b.r + 6 * b.q;
  if (o > 32) o = 32;
  const int mw = 7 * w.b + 6 * w.n + 10 * w.r + 18 * w.q, mb = 7 * b.b + 6 * b.n + 10 * b.r + 18 * b.q;
  const int hw = mw >> 1, hb = mb >> 1;

  Pair s = {0, 0};
  add(s, PIECE_VALUE[PAWN], w.p - b.p);
  add(s, PIECE_VALUE[KNIGHT], w.n - b.n);
  add(s, PIECE_VALUE[BISHOP], w.b - b.b);
  add(s, PIECE_VALUE[ROOK], w.r - b.r);
  add(s, PIECE_VALUE[QUEEN], w.q - b.q);
  if (w_pair) add(s, BISHOP_PAIR, 1);
  if (b_pair) add(s, BISHOP_PAIR, -1);
  if (w.r >= 2) add(s, ROOK_PAIR, 1);
  if (b.r >= 2) add(s, ROOK_PAIR, -1);
  // Counts are taken relative to five own pawns: two knights with eight pawns add 2 * 3 = 6 times
  // the pair. The rook pair is negative, so rooks gain as their own pawns go.
  add(s, KNIGHT_PER_PAWN, w.n * (w.p - 5) - b.n * (b.p - 5));
  add(s, ROOK_PER_PAWN, w.r * (w.p - 5) - b.r * (b.p - 5));
  add(s, QUEEN_PER_PAWN, w.q * (w.p - 5) - b.q * (b.p - 5));
  // Without the guard, a side with no queen and no rook would count -1.
  if (w.q) add(s, QUEEN_WITH_HEAVY, w.r + w.q - 1);
  if (b.q) add(s, QUEEN_WITH_HEAVY, -(b.r + b.q - 1));
  if (w.n + w.b != b.n + b.b) {
    const bool white_more = w.n + w.b > b.n + b.b;
    const Counts& more = white_more ? w : b;
    const Counts& fewer = white_more ? b : w;
    const int sign = white_more ? 1 : -1;
    // A side ahead in both bishops and knights gets both terms, which cancel.
    if (more.b > fewer.b) add(s, MINOR_IMBALANCE, sign);
    if (more.n > fewer.n) add(s, MINOR_IMBALANCE, -sign);
  }
  const int cw = w.n + w.b + w.r + w.q, cb = b.n + b.b + b.r + b.q;
  if (cw > cb + 1) add(s, PIECE_SURPLUS, 1);
  if (cb > cw + 1) add(s, PIECE_SURPLUS, -1);
  if (hw > hb) s.e += 2 * (31 - hb);
  if (hb > hw) s.e -= 2 * (31 - hw);
  rec->material = (s.m * o + s.e * (32 - o)) / 32;

  // Runs from 0.95 with no pieces to 1.16 at o = 32.
  double x = o * 0.21 * 0.03125 + 0.95;
  const bool opposite_bishops = w.b == 1 && b.b == 1 && bool(wb & DARK_SQUARES) != bool(bb & DARK_SQUARES);
  auto apply_opposite_bishops = [&] {
    // The 0.6 replaces x, so this must run before the pawn and piece-difference factors. Lone
    // opposite bishops with two leading pawns give 0.6 * 0.7 = 0.42, stored as 84.
    if (opposite_bishops) x = (cw == 1 && cb == 1) ? 0.6 : x * 0.95;
  };
  if (w.p + b.p > 0) {
    if (mw == 0 && mb == 0) x = 1.3;
    apply_opposite_bishops();
    const int leader_pawns = rec->material >= 0 ? w.p : b.p;
    if (leader_pawns <= 4) x *= PAWN_FACTOR[leader_pawns];
  } else {
    apply_opposite_bishops();
    // Rook against bishop is 5 - 3 = 2, hence 0.1; queen against rook is 9 - 5 = 4, hence 0.5.
    const int d = hw > hb ? hw - hb : hb - hw;
    if (d <= 2)
      x *= 0.1;
    else if (d == 3)
      x *= 0.2;
    else if (d == 4)
      x *= 0.5;
  }
  rec->drawish = int(std::lround(x * 200));

  const EndgameCatalog& catalog = worker_pool.endgames;
  // Exact signatures go before the bare-king tests, so a specific function wins over the general
  // ones. Early returns leave flag at 0 and both default scales at 100.
  int i = find_value_function(catalog, st->material_key);
  if (i >= 0) {
    rec->value_fn = i;
    return rec;
  }

  const int ww = st->non_pawn_weight[WHITE], wbw = st->non_pawn_weight[BLACK];
  if (popcount(pos.pieces_of(BLACK)) == 1 && ww > 63) {
    rec->value_fn = 0;
    return rec;
  }
  if (popcount(pos.pieces_of(WHITE)) == 1 && wbw > 63) {
    rec->value_fn = 1;
    return rec;
  }

  int side = 0;
  i = find_damping_function(catalog, st->material_key, side);
  if (i >= 0) {
    rec->scaling_fn[side] = i;
    return rec;
  }

  // Fixed catalog indices: even ones serve white as the strong side, odd ones black.
  if (ww == 42 && w.b == 1 && w.p > 0)
    rec->scaling_fn[0] = 0;
  else if (w.p == 0 && ww == 127 && w.q == 1 && b.r == 1 && b.p > 0)
    rec->scaling_fn[0] = 2;
  if (wbw == 42 && b.b == 1 && b.p > 0)
    rec->scaling_fn[1] = 1;
  else if (b.p == 0 && wbw == 127 && b.q == 1 && w.r == 1 && w.p > 0)
    rec->scaling_fn[1] = 3;
  if (ww + wbw == 0 && w.p + b.p > 0) {
    if (b.p == 0)
      rec->scaling_fn[0] = 4;
    else if (w.p == 0)
      rec->scaling_fn[1] = 5;
    else if (w.p == 1 && b.p == 1) {
      rec->scaling_fn[0] = 6;
      rec->scaling_fn[1] = 7;
    }
  }

  // A pawnless side at most 42 ahead, or behind, is scaled down: 127 against 85 gives 22.
  if (w.p == 0 && ww - wbw <= 42) rec->default_scale[0] = ww < 64 ? 0 : wbw <= 42 ? 6 : 22;
  if (b.p == 0 && wbw - ww <= 42) rec->default_scale[1] = wbw < 64 ? 0 : ww <= 42 ? 6 : 22;
  if (w.p == 1 && ww - wbw <= 42) rec->default_scale[0] = 75;
  if (b.p == 1 && wbw - ww <= 42) rec->default_scale[1] = 75;
  rec->flag = 1;
  return rec;
}

}  // namespace

MaterialRecord* probe_material(const Position& pos) {
  const PlyState* st = pos.state;
  // The bishop colour key is mixed in because equal counts can still differ in bishop pair or
  // opposite bishops.
  const uint64_t k = st->material_key ^ st->bishop_colour_key;
  MaterialRecord* rec = &pos.data->material_cache[material_cache_index(k)];
  return rec->key == k ? rec : fill_material_record(rec, k, pos);
}

// Requires value_fn >= 0; the -1 of an unmatched record would index before the table.
Score call_value_function(const MaterialRecord* rec, const Position& pos) {
  return worker_pool.endgames.value_fns[rec->value_fn](pos);
}

int damping_for_side(const MaterialRecord* rec, const Position& pos, Colour strong) {
  const int fn = rec->scaling_fn[strong];
  if (fn >= 0) {
    const int scale = worker_pool.endgames.scaling_fns[fn](pos);
    // A function without an opinion falls back to the default scale.
    if (scale != SCALE_NO_OPINION) return scale;
  }
  return rec->default_scale[strong];
}
