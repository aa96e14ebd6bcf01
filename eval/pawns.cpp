/*
 * Scores the pawn structure once per pawn configuration and keeps the result in the worker's
 * direct-mapped cache. probe_pawns compares the stored key with the position's pawn key and has
 * fill_pawn_record refill the slot on a mismatch. The refill builds the attack sets first, because
 * score_side reads the opponent's, then scores both colours and stores white minus black.
 * init_pawn_tables must have run before the first miss, since connected pawns are scored from
 * connected_bonus.
 */
#include "eval/pawns.h"

#include <cmath>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/score_pair.h"
#include "search/worker_data.h"

PackedScore connected_bonus[2][2][2][8];
int king_pawn_file_distance[17][8];
int shelter_pawn_value[8];
int storm_unblocked[8];
int storm_blocked[8];
int shelter_open_file[8];

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;
// The product copies the byte into all eight ranks, so each mask selects the files whose index has
// that bit set.
constexpr Bitboard FILES_WITH_BIT_0 = FILE_A * 0xAA;  // files b, d, f, h
constexpr Bitboard FILES_WITH_BIT_1 = FILE_A * 0xCC;  // files c, d, g, h
constexpr Bitboard FILES_WITH_BIT_2 = FILE_A * 0xF0;  // files e to h

constexpr PackedScore P(int m, int e) { return make_packed(m, e); }

const PackedScore isolated_penalty[2][8] = {
    {P(163, 158), P(235, 176), P(259, 172), P(259, 172), P(259, 172), P(259, 172), P(235, 176), P(163, 158)},
    {P(108, 105), P(156, 118), P(172, 116), P(172, 116), P(172, 116), P(172, 116), P(156, 118), P(108, 105)}};
const PackedScore backward_penalty[2] = {P(286, 128), P(208, 65)};
const PackedScore UNSUPPORTED_PENALTY = P(84, 27);
const PackedScore doubled_penalty[8] = {P(62, 164),  P(92, 180),  P(105, 179), P(105, 179),
                                        P(105, 179), P(105, 179), P(92, 180),  P(62, 164)};
const PackedScore lever_bonus[8] = {0, 0, 0, 0, P(86, 67), P(174, 136), 0, 0};
const PackedScore passed_connected_bonus[8] = {0, P(11, 18), P(11, 18), P(50, 75), P(130, 188), P(248, 357), P(407, 582), 0};
const PackedScore CENTRE_DOUBLE_ATTACK_BONUS = P(65, -9);
const PackedScore MULTI_PASSED_BONUS = P(52, 204);
const PackedScore HOME_PAWN_BLOCKED_PENALTY = P(17, 19);

const int connected_seed[2][8] = {{0, 0, 15, 10, 57, 75, 135, 0}, {0, 10, 13, 33, 66, 105, 196, 0}};
const int shelter_seed[8] = {0, 27, 22, 10, 5, 0, 0, 0};
const int storm_seed[8] = {-2, 0, 0, -6, -13, -40, 0, 0};

template <Colour C> Bitboard shift_up(Bitboard b) { return C == WHITE ? b << 8 : b >> 8; }

template <Colour C> Bitboard pawn_attack_set(Bitboard pawns) {
  return C == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                    : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

// Squares attacked by two pawns of the colour.
template <Colour C> Bitboard pawn_double_attacks(Bitboard pawns) {
  return C == WHITE ? ((pawns & ~FILE_A) << 7) & ((pawns & ~FILE_H) << 9)
                    : ((pawns & ~FILE_A) >> 9) & ((pawns & ~FILE_H) >> 7);
}

// The doubled shifts cover 2, 4, then 8 ranks, so three steps reach the edge; the starting squares
// stay in the result.
template <Colour C> Bitboard fill_forward(Bitboard b) {
  if (C == WHITE) {
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
  } else {
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
  }
  return b;
}

uint8_t files_of(Bitboard b) {
  b |= b >> 32;
  b |= b >> 16;
  b |= b >> 8;
  return uint8_t(b & 0xFF);
}

int lowest(Bitboard b) { return __builtin_ctzll(b); }
int highest(Bitboard b) { return 63 - __builtin_clzll(b); }

// Scores the pawns of Us; fills its passed set and square-colour counts.
template <Colour Us> ScorePair score_side(PawnRecord* rec, Bitboard ours, Bitboard theirs) {
  constexpr Colour Them = 1 - Us;
  ScorePair score;
  rec->passed[Us] = 0;
  const int dark = popcount(ours & DARK_SQUARES);
  rec->pawns_by_square_colour[Us][1] = dark;
  rec->pawns_by_square_colour[Us][0] = popcount(ours) - dark;

  for (Bitboard b = ours; b; b &= b - 1) {
    const int s = lowest(b), f = file_of(s), r = relative_rank(Us, s);
    const Bitboard neighbours = ours & adjacent_files[f];
    const Bitboard doubled = ours & forward_file[Us][s];
    const bool opposed = theirs & forward_file[Us][s];
    const bool passed = !(theirs & passed_pawn_mask[Us][s]);
    const Bitboard behind = Us == WHITE ? rank_mask[rank_of(s)] >> 8 : rank_mask[rank_of(s)] << 8;
    const Bitboard supported = neighbours & behind;
    const Bitboard phalanx = neighbours & rank_mask[rank_of(s)];
    const bool connected = supported | phalanx;
    const bool isolated = !neighbours;
    const Bitboard lever = theirs & step_attacks[make_piece(Us, PAWN)][s];

    bool backward = false;
    // Past this test the pawn has neighbours, but none level with it or behind it, so one stands
    // ahead; that keeps stoppers non-empty for lowest and highest.
    if (!(isolated || passed || lever || connected || (ours & pawn_attack_span[Them][s]) || r >= 4)) {
      const Bitboard span = pawn_attack_span[Us][s];
      const Bitboard stoppers = span & (ours | theirs);
      const int nearest = Us == WHITE ? lowest(stoppers) : highest(stoppers);
      // The pawn is backward if an enemy pawn stands on the nearest occupied rank of the span or
      // on the rank beyond. With white pawns on c4 and d3 and a black one on e5, d3 finds rank 4
      // nearest, and the shifted copy hits e5.
      const Bitboard front = span & rank_mask[rank_of(nearest)];
      backward = (front | shift_up<Us>(front)) & theirs;
    }

    // A pawn with one of its own ahead on the file is left out of the passed set.
    if (passed && !doubled) {
      rec->passed[Us] |= Bitboard(1) << s;
      if (connected) score.add(passed_connected_bonus[r]);
    }
    // At most one of the three penalties applies. A phalanx pawn without a supporter behind takes
    // the unsupported penalty as well as its connected bonus.
    if (isolated)
      score.sub(isolated_penalty[opposed][f]);
    else if (backward)
      score.sub(backward_penalty[opposed]);
    else if (!supported)
      score.sub(UNSUPPORTED_PENALTY);
    if (connected) score.add(connected_bonus[opposed][phalanx != 0][popcount(supported) >= 2][r]);
    if (doubled) {
      // The gap runs to the farthest own pawn ahead and is at least 1. Pawns on c2 and c4 give gap
      // 2, so c2 costs 105 / 2 = 52 and 179 / 2 = 89.
      const int front = Us == WHITE ? highest(doubled) : lowest(doubled);
      const int gap = rank_of(front) > rank_of(s) ? rank_of(front) - rank_of(s) : rank_of(s) - rank_of(front);
      score.mg -= packed_mg(doubled_penalty[f]) / gap;
      score.eg -= packed_eg(doubled_penalty[f]) / gap;
    }
    if (lever) score.add(lever_bonus[r]);
  }

  // The empty case is split off because highest and lowest need a set bit. Pawns on a and h give
  // 7.
  rec->file_span[Us] = ours ? uint8_t(highest(files_of(ours)) - lowest(files_of(ours))) : 0;

  constexpr Bitboard centre = Us == WHITE ? 0x0018181800000000ull : 0x0000000018181800ull;
  const int double_attacks = popcount(pawn_double_attacks<Us>(ours) & centre);
  score.add_times(CENTRE_DOUBLE_ATTACK_BONUS, double_attacks);
  if (popcount(rec->passed[Us]) > 1) score.add(MULTI_PASSED_BONUS);
  const Bitboard second_rank = rank_mask[Us == WHITE ? 1 : 6];
  // Counts home pawns whose next square is attacked by an enemy pawn, so the other side's
  // pawn_attacks must already be filled.
  const int blocked_home = popcount(shift_up<Us>(ours & second_rank) & rec->pawn_attacks[Them]);
  score.add_times(HOME_PAWN_BLOCKED_PENALTY, -blocked_home);
  return score;
}

// Computes the record of the position's pawns into the slot; kept out of line so that the probe, which
// mostly hits, stays small enough to inline.
[[gnu::noinline]] PawnRecord* fill_pawn_record(PawnRecord* rec, uint64_t key, const Position& pos) {
  const Bitboard white = pos.pieces(W_PAWN), black = pos.pieces(B_PAWN);
  rec->key = key;
  // The slot may still hold another structure's shelters; resetting the king squares marks them as
  // not matching any king.
  rec->shelter_king_square[WHITE] = rec->shelter_king_square[BLACK] = NO_SQUARE;
  rec->spare_king_square[WHITE] = rec->spare_king_square[BLACK] = NO_SQUARE;
  rec->semiopen_files[WHITE] = uint8_t(~files_of(white));
  rec->semiopen_files[BLACK] = uint8_t(~files_of(black));
  rec->pawn_attacks[WHITE] = pawn_attack_set<WHITE>(white);
  rec->pawn_attacks[BLACK] = pawn_attack_set<BLACK>(black);
  rec->attack_span[WHITE] = fill_forward<WHITE>(rec->pawn_attacks[WHITE]);
  rec->attack_span[BLACK] = fill_forward<BLACK>(rec->pawn_attacks[BLACK]);

  const ScorePair w = score_side<WHITE>(rec, white, black);
  const ScorePair b = score_side<BLACK>(rec, black, white);
  rec->score = pack_saturated(w.mg - b.mg, w.eg - b.eg);

  const uint8_t white_files = files_of(white), black_files = files_of(black);
  const uint8_t any_files = white_files | black_files;
  const uint8_t one_sided = white_files ^ black_files;
  // True when every file holds a pawn, or when both sides occupy the same files and at least one
  // of c to f is empty. A board without pawns also qualifies.
  rec->drawish_structure = any_files == 0xFF || ((any_files & 0x3C) != 0x3C && one_sided == 0);

  rec->pawn_count = uint8_t(popcount(white | black));
  if (rec->pawn_count) {
    // The sum of the pawns' file indexes, one bit of the index at a time.
    const Bitboard all = white | black;
    // The division needs at least one pawn, so average_file has a meaning only when pawn_count is
    // not zero. Pawns on b, d and h give 3 + 2 * 2 + 4 * 1 = 11, and 11 / 3 = 3.
    const int file_sum = popcount(all & FILES_WITH_BIT_0) + 2 * popcount(all & FILES_WITH_BIT_1) +
                         4 * popcount(all & FILES_WITH_BIT_2);
    rec->average_file = uint8_t(file_sum / rec->pawn_count);
  }
  return rec;
}

}  // namespace

// The pointer leads into the cache itself, so a later probe of another structure with the same
// index overwrites the record.
PawnRecord* probe_pawns(const Position& pos) {
  const uint64_t key = pos.state->pawn_key;
  PawnRecord* rec = &pos.data->pawn_cache[pawn_cache_index(key)];
  return rec->key == key ? rec : fill_pawn_record(rec, key, pos);
}

void init_pawn_tables() {
  // The product is floored before scaling: 2 pawns at distance 1 give 7.07, then 7 * 8 / 5 = 11.
  for (int n = 0; n <= 16; ++n)
    for (int d = 0; d < 8; ++d) king_pawn_file_distance[n][d] = int(std::floor(std::sqrt(double(n)) * 5.0 * d)) * 8 / 5;

  for (int r = 0; r < 8; ++r) {
    storm_blocked[r] = 8 * storm_seed[r];
    shelter_pawn_value[r] = 8 * shelter_seed[r];
    storm_unblocked[r] = 9 * storm_seed[r];
  }
  for (int r = 0; r < 8; ++r) shelter_open_file[r] = storm_blocked[0] * r;

  for (int o = 0; o < 2; ++o)
    for (int p = 0; p < 2; ++p)
      for (int a = 0; a < 2; ++a)
        for (int r = 0; r < 8; ++r) {
          if (r == 0 || r == 7) {
            connected_bonus[o][p][a][r] = 0;
            continue;
          }
          // An opposed pawn gets half the seed, and a second supporter adds half again. An opposed
          // phalanx pawn on relative rank index 4 with two supporters has 66 >> 1 = 33, then 33 +
          // 16 = 49, which ends as mg 315 and eg 152.
          int v = connected_seed[p][r] >> o;
          if (a) v = v + v / 2;
          const int mg = ((v * 46197) / 2 + v * 852) / 5952 * 8 / 5;
          const int eg = ((v * -6903) / 2 + v * 15052) / 5952 * 8 / 5;
          connected_bonus[o][p][a][r] = make_packed(mg, eg);
        }
}

void empty_table_init() {}
