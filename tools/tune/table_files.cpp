/*
 * Moves the tunable evaluation tables between the engine's packed form, the plain integers of
 * TableValues, and source text. The tuner starts from installed_tables, changes the integers, and
 * hands them back through install_tables so the evaluation uses them. The two writers print the
 * same integers as brace-enclosed initialiser rows, and touch neither the installed tables nor
 * each other's file.
 */
#include "tools/tune/table_files.h"

#include <cstdio>

namespace {

const char* const KIND_NAMES[6] = {"king", "pawn", "knight", "bishop", "rook", "queen"};
const char* const HALF_NAMES[2] = {"midgame", "endgame"};
constexpr int PAIRS_PER_LINE = 8;

const char* const PIECE_SQUARE_HEADER =
    "// Piece-square values for white, in eighths of a Score unit (1600 to a pawn), as {midgame, endgame}\n"
    "// tables of 64 squares, rank 1 first and files a to h. Black's values are the rank-mirrored negatives.\n"
    "// Order: king, pawn, knight, bishop, rook, queen. Written by talvero-tune (tools/tune).\n";

const char* const KING_DANGER_HEADER =
    "// King-danger curve by danger index 0..1000 as {midgame, endgame} pairs in eighths of a Score unit;\n"
    "// never decreasing, so a stronger attack never scores less. Written by talvero-tune (tools/tune).\n";

}  // namespace

TableValues installed_tables() {
  TableValues v;
  for (int kind = KING; kind <= QUEEN; ++kind)
    for (int sq = 0; sq < 64; ++sq) {
      // Piece kinds start at 1 here, so the plain table is indexed by kind - 1.
      const PackedScore p = PieceSquareBlock[make_piece(WHITE, kind)][sq];
      v.piece_square[kind - 1][0][sq] = packed_mg(p);
      v.piece_square[kind - 1][1][sq] = packed_eg(p);
    }
  for (int i = 0; i <= KING_DANGER_MAX; ++i) {
    v.king_danger[i][0] = packed_mg(KingDangerCurve[i]);
    v.king_danger[i][1] = packed_eg(KingDangerCurve[i]);
  }
  return v;
}

void install_tables(const TableValues& values) { install_parameter_data(values.piece_square, values.king_danger); }

bool write_piece_square_file(const std::string& path, const TableValues& values) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "%s\n", PIECE_SQUARE_HEADER);
  for (int kind = 0; kind < 6; ++kind) {
    std::fprintf(f, "// %s\n{\n", KIND_NAMES[kind]);
    for (int half = 0; half < 2; ++half) {
      std::fprintf(f, "  {  // %s\n", HALF_NAMES[half]);
      for (int rank = 0; rank < 8; ++rank) {
        std::fputs("   ", f);
        // Square numbers run along the ranks: rank index 3 and file index 4 give 28, which is e4.
        for (int file = 0; file < 8; ++file) std::fprintf(f, " %4d,", values.piece_square[kind][half][8 * rank + file]);
        std::fprintf(f, "  // rank %d\n", rank + 1);
      }
      std::fputs("  },\n", f);
    }
    std::fputs("},\n", f);
  }
  // Closing writes out the text still buffered, so a failure there also returns false.
  return std::fclose(f) == 0;
}

bool write_king_danger_file(const std::string& path, const TableValues& values) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs(KING_DANGER_HEADER, f);
  for (int i = 0; i <= KING_DANGER_MAX; ++i) {
    // Entries 7, 15, 23 and so on end a line. Entry 1000 would start a new one, so the second test
    // gives the file its last line end.
    const bool line_end = i % PAIRS_PER_LINE == PAIRS_PER_LINE - 1 || i == KING_DANGER_MAX;
    std::fprintf(f, "{%d, %d},%s", values.king_danger[i][0], values.king_danger[i][1], line_end ? "\n" : " ");
  }
  return std::fclose(f) == 0;
}
