// Shared set-up of the tablebase tests: the test tables registered once, positions by FEN.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "board_fixture.h"
#include "placement_fen.h"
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
