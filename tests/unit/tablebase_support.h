// Shared set-up of the tablebase tests: the test tables registered once, positions by FEN.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "board_fixture.h"
#include "tablebases/syzygy_probe.h"
#include "tablebases/syzygy_registry.h"

constexpr const char* TEST_TABLES = "tests/data/syzygy;tests/data/syzygy5";

// A checkout without its test data must fail loudly, not pass on empty folders.
inline void require_test_data(const char* path) {
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing test data: " << path << " (tests run from the project root)";
}

inline void ensure_test_tables() {
  require_test_data("tests/data/syzygy/KQvK.rtbw");
  require_test_data("tests/data/syzygy5/KRPvKP.rtbw");
  static bool done = [] {
    ensure_board_tables();
    syzygy_init(TEST_TABLES);
    return true;
  }();
  (void)done;
}

// Places the pieces ("Kwhite" upper case, black lower case) on squares and writes a FEN.
inline std::string fen_of(const char* pieces, const uint8_t* squares, int n, Colour stm, int ep = -1) {
  char board[64];
  for (char& c : board) c = 0;
  for (int i = 0; i < n; ++i) board[squares[i]] = pieces[i];
  std::string fen;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      const char c = board[8 * r + f];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (r) fen += '/';
  }
  fen += stm == WHITE ? " w - " : " b - ";
  fen += ep < 0 ? std::string("-") : std::string{char('a' + ep % 8), char('1' + ep / 8)};
  return fen + " 0 1";
}

// The side not to move is in check: no such position occurs in play.
inline bool opponent_in_check(const Position& pos) {
  const Colour them = 1 - pos.side_to_move;
  return pos.attackers_to_square(pos.king_square(them), pos.occupied()) & pos.pieces_of(pos.side_to_move);
}

inline int wdl_of(Position& pos) {
  int success;
  const int v = syzygy_probe_wdl(pos, success);
  return success ? v : 99;
}

inline int dtz_of(Position& pos) {
  int success;
  const int v = syzygy_probe_dtz(pos, success);
  return success ? v : 9999;
}
