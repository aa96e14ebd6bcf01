/*
 * Holds the tuning tables that the recursive searches read and decides how much extra depth an
 * in-search tablebase probe needs. A static object sets the constants at program start, while
 * init_search_tables zeroes the reduction table and builds the history bonuses, so reduction
 * values have to be put in place after it. The reduction table can be saved to a raw file and read
 * back. The probe rule sorts endings of five and six pieces by material into no, reduced or
 * default extra depth.
 */
#include "search/search_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t history_bonus[128];
int32_t reverse_futility_margin[7];
uint8_t ReductionTable[2][2][512][64];
int32_t quiesce_piece_value[16];
int32_t lazy_margin_below;
int32_t lazy_margin_above;
Depth tb_extra_depth_default;
Depth tb_extra_depth_reduced;
Depth tb_extra_depth_none;

const int32_t move_count_limit[2][32] = {
    {0, 0, 3, 3, 4, 5, 6, 7, 8, 10, 12, 15, 17, 20, 23, 26,
     30, 33, 37, 40, 44, 49, 53, 58, 63, 68, 73, 78, 83, 88, 94, 100},
    {0, 0, 5, 5, 6, 7, 9, 11, 14, 17, 20, 23, 27, 31, 35, 40,
     45, 50, 55, 60, 65, 71, 77, 84, 91, 98, 105, 112, 119, 127, 135, 143},
};

namespace {

// The constants are plain zeros until this object is built, so another file's static initialiser
// can't count on them: the order between files isn't fixed.
struct StaticInit {
  StaticInit() { init_search_constants(); }
} static_init;

const char* const REDUCTION_FILE = "t5-lmr-export.dat";

}  // namespace

void init_search_constants() {
  static const int32_t margins[7] = {0, 112, 243, 376, 510, 646, 784};
  std::copy(margins, margins + 7, reverse_futility_margin);
  tb_extra_depth_default = 80;
  tb_extra_depth_reduced = 40;
  tb_extra_depth_none = 0;
  static const int32_t values[8] = {0, 0, 206, 716, 725, 1084, 2126, 0};
  // Codes 8 apart share a value: 2 and 10 both get 206.
  for (int c = 0; c < 16; ++c) quiesce_piece_value[c] = values[c & 7];
  lazy_margin_below = 481;
  lazy_margin_above = 480;
  // The search limits are a zero-initialised global of the command loop.
}

void init_search_tables() {
  std::memset(ReductionTable, 0, sizeof(ReductionTable));
  // Entry 0 is negative, -48; entry 1 is 24 and entry 17 is 7704. From entry 18 on the cap of 8192
  // holds.
  for (int p = 0; p < 128; ++p) history_bonus[p] = std::min(24 * (p + 1) * (p + 1) - 72, 8192);
}

bool export_reduction_table() {
  FILE* f = std::fopen(REDUCTION_FILE, "wb");
  if (!f) return false;
  bool ok = std::fwrite(ReductionTable, sizeof(ReductionTable), 1, f) == 1;
  // The close comes first in the test, so the file is closed even after a failed write, and a
  // failed flush of buffered data counts too.
  return std::fclose(f) == 0 && ok;
}

bool import_reduction_table() {
  FILE* f = std::fopen(REDUCTION_FILE, "rb");
  if (!f) return false;
  bool ok = std::fread(ReductionTable, sizeof(ReductionTable), 1, f) == 1;
  std::fclose(f);
  return ok;
}

// The zero-window search adds the result to its least probe depth: 80 units ask for ten more
// plies, 40 for five. The piece count includes kings and pawns.
Depth tb_extra_probe_depth(const Position& pos) {
  const uint8_t* n = pos.count_by_code;
  const int pieces = __builtin_popcountll(pos.occupied());
  const int pawns = n[W_PAWN] + n[B_PAWN];
  auto minors = [&](Colour c) { return n[make_piece(c, KNIGHT)] + n[make_piece(c, BISHOP)]; };
  auto count = [&](Colour c, int kind) { return int(n[make_piece(c, kind)]); };
  // Exactly this set of pieces for colour c, besides its king.
  auto has = [&](Colour c, int q, int r, int b, int k, int p) {
    return count(c, QUEEN) == q && count(c, ROOK) == r && count(c, BISHOP) == b && count(c, KNIGHT) == k &&
           count(c, PAWN) == p;
  };
  auto queens_or_rooks_one_each = [&]() {
    return (has(WHITE, 1, 0, 0, 0, count(WHITE, PAWN)) && has(BLACK, 1, 0, 0, 0, count(BLACK, PAWN))) ||
           (has(WHITE, 0, 1, 0, 0, count(WHITE, PAWN)) && has(BLACK, 0, 1, 0, 0, count(BLACK, PAWN)));
  };
  auto one_minor_each = [&]() {
    return minors(WHITE) == 1 && minors(BLACK) == 1 && count(WHITE, QUEEN) + count(WHITE, ROOK) == 0 &&
           count(BLACK, QUEEN) + count(BLACK, ROOK) == 0;
  };

  if (pieces == 5) {
    if (queens_or_rooks_one_each() && pawns == 1) return tb_extra_depth_none;
    for (Colour s = WHITE; s <= BLACK; ++s) {
      if (has(s, 0, 0, 0, 2, 0) && has(!s, 0, 0, 0, 0, 1)) return tb_extra_depth_none;
    }
    for (Colour s = WHITE; s <= BLACK; ++s) {
      if (has(s, 1, 0, 0, 0, 0) && has(!s, 0, 1, 0, 0, 1)) return tb_extra_depth_reduced;
    }
    if (one_minor_each() && pawns == 1) return tb_extra_depth_reduced;
    for (Colour s = WHITE; s <= BLACK; ++s) {
      if (has(s, 0, 0, 0, 0, 2) && has(!s, 0, 0, 0, 0, 1)) return tb_extra_depth_reduced;
    }
    return tb_extra_depth_default;
  }
  if (pieces == 6) {
    // Tested before the reduced case because both can match: with a queen each, two pawns on one
    // side give none, one pawn each gives reduced.
    if (queens_or_rooks_one_each() && (count(WHITE, PAWN) == 2 || count(BLACK, PAWN) == 2))
      return tb_extra_depth_none;
    if ((queens_or_rooks_one_each() || one_minor_each()) && pawns == 2) return tb_extra_depth_reduced;
    for (Colour s = WHITE; s <= BLACK; ++s) {
      const Colour o = !s;
      if (has(s, 0, 1, 0, 0, 1) && has(o, 0, 0, 1, 0, 1)) return tb_extra_depth_reduced;
      if (has(s, 0, 1, 0, 0, 1) && has(o, 0, 0, 0, 1, 1)) return tb_extra_depth_reduced;
      if (has(s, 1, 0, 0, 0, 0) && has(o, 0, 1, 0, 0, 2)) return tb_extra_depth_reduced;
      if (has(s, 1, 0, 0, 0, 0) && has(o, 0, 0, 1, 1, 1)) return tb_extra_depth_reduced;
    }
    return tb_extra_depth_default;
  }
  return tb_extra_depth_default;
}
