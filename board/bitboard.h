// Board geometry and attack tables, filled once by init_bitboards and read-only afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

#if TALVERO_POPCNT || TALVERO_PEXT
#include <immintrin.h>
#endif

// Sum of 2^bits over the squares: 4 corners with 12 relevant squares, 24 other edge squares with
// 11 and 36 inner squares with 10, so 16384 + 49152 + 36864.
constexpr int ROOK_TABLE_SIZE = 102400;
constexpr int BISHOP_TABLE_SIZE = 5248;

#if !TALVERO_POPCNT
extern uint8_t popcount16[65536];
#endif
extern Bitboard square_mask[64];
extern Bitboard file_mask[8];
extern Bitboard rank_mask[8];
extern Bitboard adjacent_files[8];
extern Bitboard forward_ranks[2][8];
extern Bitboard forward_file[2][64];
extern Bitboard pawn_attack_span[2][64];
extern Bitboard passed_pawn_mask[2][64];
extern int32_t distance[64][64];
extern Bitboard distance_ring[64][8];
// Indexed by the full piece code, because pawns step in opposite directions; pawn rows hold
// capture squares, not pushes.
extern Bitboard step_attacks[16][64];
// Indexed by kind without colour; only the bishop, rook and queen rows are filled.
extern Bitboard empty_board_attacks[8][64];
extern Bitboard line_mask[64][64];
extern Bitboard between_mask[64][64];
extern Bitboard rook_mask[64];
extern Bitboard bishop_mask[64];
// Each square's sub-table starts where the previous square's ends (2^relevant-bits entries).
extern int32_t rook_offset[64];
extern int32_t bishop_offset[64];
extern Bitboard* rook_attack_ptr[64];
extern Bitboard* bishop_attack_ptr[64];
extern Bitboard rook_attack_table[ROOK_TABLE_SIZE];
extern Bitboard bishop_attack_table[BISHOP_TABLE_SIZE];
#if !TALVERO_PEXT
// Multipliers that map each relevant occupancy to a distinct-or-equal-attack slot of the dense sub-table.
extern const uint64_t rook_magic[64];
extern const uint64_t bishop_magic[64];
extern uint8_t rook_shift[64];
extern uint8_t bishop_shift[64];
#endif

void init_bitboards();

inline int popcount(Bitboard b) {
#if TALVERO_POPCNT
  return __builtin_popcountll(b);
#else
  return popcount16[b & 0xFFFF] + popcount16[(b >> 16) & 0xFFFF] + popcount16[(b >> 32) & 0xFFFF] +
         popcount16[b >> 48];
#endif
}

// The argument must not be zero, as the builtin is undefined there; msb and pop_lsb share this
// rule.
inline Square lsb(Bitboard b) { return Square(__builtin_ctzll(b)); }
// The XOR turns a count of leading zeros into a square index: no leading zeros gives 63, and 63 of
// them gives 0.
inline Square msb(Bitboard b) { return Square(63 ^ __builtin_clzll(b)); }
inline Square pop_lsb(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}
// Clearing the lowest set bit leaves something only if there were at least two; an empty board
// gives false.
inline bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

inline Bitboard rook_attacks(int sq, Bitboard occ) {
#if TALVERO_PEXT
  return rook_attack_ptr[sq][_pext_u64(occ, rook_mask[sq])];
#else
  // Bits outside the mask must go before the multiplication, or they would disturb the product and
  // select a wrong slot.
  return rook_attack_ptr[sq][((occ & rook_mask[sq]) * rook_magic[sq]) >> rook_shift[sq]];
#endif
}

inline Bitboard bishop_attacks(int sq, Bitboard occ) {
#if TALVERO_PEXT
  return bishop_attack_ptr[sq][_pext_u64(occ, bishop_mask[sq])];
#else
  return bishop_attack_ptr[sq][((occ & bishop_mask[sq]) * bishop_magic[sq]) >> bishop_shift[sq]];
#endif
}

inline Bitboard attacks_of_type(int code, int sq, Bitboard occ) {
  // The low three bits select the kind, so a piece code of either colour works. The default case
  // uses the full code, since pawn attacks depend on colour.
  switch (code & 7) {
    case ROOK: return rook_attacks(sq, occ);
    case QUEEN: return rook_attacks(sq, occ) | bishop_attacks(sq, occ);
    case BISHOP: return bishop_attacks(sq, occ);
    default: return step_attacks[code][sq];
  }
}
