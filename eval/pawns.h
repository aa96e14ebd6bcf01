// The per-worker pawn table.
#pragma once

#include <cstdint>

#include "board/types.h"

struct Position;

struct PawnRecord {
  uint64_t key;
  Bitboard passed[2];
  Bitboard pawn_attacks[2];
  Bitboard attack_span[2];
  PackedScore score;
  int32_t pawns_by_square_colour[2][2];
  // Each side's shelter for one king square and castling state, and a spare: the one it replaced.
  PackedScore shelter[2];
  int32_t king_danger_offset[2];
  PackedScore spare_shelter[2];
  int32_t spare_danger_offset[2];
  Square shelter_king_square[2];
  Square spare_king_square[2];
  uint8_t shelter_castling[2];
  uint8_t spare_castling[2];
  uint8_t semiopen_files[2];
  uint8_t file_span[2];
  uint8_t average_file;
  uint8_t pawn_count;
  uint8_t drawish_structure;
};

constexpr int PAWN_CACHE_SIZE = 16384;

inline int pawn_cache_index(uint64_t pawn_key) { return int((pawn_key >> 7) & (PAWN_CACHE_SIZE - 1)); }

// Tables built by init_pawn_tables.
extern PackedScore connected_bonus[2][2][2][8];  // [opposed][phalanx][more than one supporter][relative rank]
extern int king_pawn_file_distance[17][8];       // [pawn count][file distance]
extern int shelter_pawn_value[8];
extern int storm_unblocked[8];
extern int storm_blocked[8];
extern int shelter_open_file[8];  // by number of shelter files without an enemy pawn

// The record of the position's pawn configuration, computed on a miss.
PawnRecord* probe_pawns(const Position& pos);
void init_pawn_tables();
// Start-up hook kept in the table-building sequence; it has nothing to build.
void empty_table_init();
