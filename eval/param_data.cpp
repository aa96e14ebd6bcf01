/*
 * Turns the compiled-in piece-square and king-danger numbers into the packed tables the evaluation
 * reads, and can write those tables to files or read them back. An import replaces the installed
 * values until install_parameter_data runs again. The files are raw memory images, so writer and
 * reader must agree on byte order and on the layout of PackedScore.
 */
#include <cstdio>
#include <cstring>

#include "eval/params.h"

namespace {

// Carried data: white's piece-square values by kind (king .. queen), half and square.
const int piece_square_data[6][2][64] = {
#include "eval/data/piece_square.inc"
};

const int king_danger_data[KING_DANGER_MAX + 1][2] = {
#include "eval/data/king_danger.inc"
};

const char* const KING_DANGER_FILE = "t5-veilig-export.dat";
const char* const PIECE_SQUARE_FILE = "t5-pst-export.dat";

void write_raw(const char* name, const void* data, size_t size) {
  if (FILE* f = std::fopen(name, "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// Replaces the table only when the file holds all of it, so a missing or short file keeps the
// compiled-in values.
void read_raw(const char* name, void* data, size_t size) {
  FILE* f = std::fopen(name, "rb");
  if (!f) return;
  unsigned char buffer[4096];
  // A table larger than the buffer is never read and stays unchanged; bytes beyond size in a
  // longer file are ignored.
  const size_t got = size <= sizeof buffer ? std::fread(buffer, 1, size, f) : 0;
  std::fclose(f);
  if (got == size) std::memcpy(data, buffer, size);
}

}  // namespace

void install_parameter_data(const int (&piece_square)[6][2][64], const int (&king_danger)[KING_DANGER_MAX + 1][2]) {
  for (int code = 0; code < 16; ++code)
    for (int sq = 0; sq < 64; ++sq) PieceSquareBlock[code][sq] = 0;
  for (int kind = KING; kind <= QUEEN; ++kind) {
    const int(&d)[2][64] = piece_square[kind - 1];
    for (int sq = 0; sq < 64; ++sq) {
      PieceSquareBlock[make_piece(WHITE, kind)][sq] = make_packed(d[0][sq], d[1][sq]);
      // Black's values are negated and mirrored, so the block is in white's view throughout: a
      // black piece on g8 gets minus white's g1 value.
      PieceSquareBlock[make_piece(BLACK, kind)][sq] = make_packed(-d[0][sq ^ 56], -d[1][sq ^ 56]);
    }
  }
  for (int i = 0; i < 1024; ++i) {
    // Entries past KING_DANGER_MAX repeat the last row, so every index below 1024 reads a defined
    // value.
    const int j = i <= KING_DANGER_MAX ? i : KING_DANGER_MAX;
    KingDangerCurve[i] = make_packed(king_danger[j][0], king_danger[j][1]);
  }
}

void load_parameter_data() { install_parameter_data(piece_square_data, king_danger_data); }

void export_king_danger_curve() { write_raw(KING_DANGER_FILE, KingDangerCurve, sizeof KingDangerCurve); }
void import_king_danger_curve() { read_raw(KING_DANGER_FILE, KingDangerCurve, sizeof KingDangerCurve); }
void export_piece_square_block() { write_raw(PIECE_SQUARE_FILE, PieceSquareBlock, sizeof PieceSquareBlock); }
void import_piece_square_block() { read_raw(PIECE_SQUARE_FILE, PieceSquareBlock, sizeof PieceSquareBlock); }
