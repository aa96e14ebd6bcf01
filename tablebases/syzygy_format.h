// In-memory form of one Syzygy table file (.rtbw or .rtbz) once its header is parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int TB_MAX_PIECES = 7;
constexpr int TB_MAX_SUBTABLES = 8;  // four leading-pawn files, two sides to move
constexpr uint32_t WDL_MAGIC = 0x5D23E871;
constexpr uint32_t DTZ_MAGIC = 0xA50C66D7;

// Piece codes of the file format: 1..6 white P N B R Q K, 9..14 black.
constexpr int TB_PAWN = 1, TB_KING = 6;

// The material of a table, read from its name. counts[colour][code 1..6]; colour 0 is the first side.
struct TableMaterial {
  uint8_t counts[2][7];
  int pieces;
  bool pawns;
  bool symmetric;
};

// One sub-table: its piece order, its index groups and its decoder.
struct SubTable {
  uint8_t pieces[TB_MAX_PIECES];  // format codes in encoding order
  uint8_t order, order2;
  int file;  // leading-pawn file 0..3, 0 for pawnless tables
  int group_count;
  uint8_t group_start[TB_MAX_PIECES];
  uint8_t group_len[TB_MAX_PIECES];
  uint64_t factor[TB_MAX_PIECES];
  uint64_t size;  // number of positions

  uint8_t flags;
  bool single;
  uint8_t single_value;
  uint8_t blocksize, idxbits;
  uint32_t nblocks, extra;
  uint8_t min_len, max_len;
  const uint8_t* offsets;  // u16 per code length from min_len
  const uint8_t* symbols;  // 3 bytes per symbol
  uint32_t nsym;
  std::vector<uint32_t> symlen;  // values per symbol, minus 1
  int64_t base[64];               // first code of each length
  const uint8_t* sparse;
  uint64_t sparse_count;
  const uint8_t* blen;
  uint64_t blen_count;
  const uint8_t* data;

  // DTZ value map (flags bit1): four lists, by WDL +2, -2, +1, -1
  bool map_wide;
  const uint8_t* map_list[4];  // each list's first value (u8, or u16 when wide)
  uint32_t map_count[4];
};

struct TableFile {
  const uint8_t* bytes;
  size_t size;
  bool dtz;
  bool split;  // WDL: both sides to move stored
  int lead_pawns, second_pawns;  // pawn tables: pawns of P[0]'s colour and of the other colour
  int lead_len;                  // pawnless: 3 (three single pieces lead) or 2 (the kings)
  int files;                     // 4 for pawn tables, else 1
  int sub_count;
  SubTable sub[TB_MAX_SUBTABLES];
};

// The sub-table for a leading-pawn file and a side to move in table colours.
inline SubTable& table_sub(TableFile& t, int file, int bside) {
  const int per_file = (!t.dtz && t.split) ? 2 : 1;
  return t.sub[file * per_file + (per_file == 2 ? bside : 0)];
}

// Parses a mapped file; false when the contents do not fit the format or the material.
bool parse_table_file(TableFile& t, const uint8_t* bytes, size_t size, bool dtz, const TableMaterial& m);
