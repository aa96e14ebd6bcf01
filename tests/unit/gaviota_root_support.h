// Root decisions with the distance-to-mate tables: both kinds of tables switched on, and one search
// of a position in play or in analysis.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gaviota_support.h"
#include "tablebase_search_support.h"

// Syzygy first, so that the distance tables are set on top of them.
struct BothTablesOn {
  explicit BothTablesOn(const std::string& path = GAVIOTA_TABLES) : gaviota(path) {}
  TablesOn syzygy;
  GaviotaOn gaviota;
};

// In play (a clock) or in analysis (a fixed depth); the search's output is swallowed.
inline MainWorker* search_root(const std::string& fen, bool analysis) {
  Position& root = main_position(fen);
  testing::internal::CaptureStdout();
  SearchLimits limits{};
  if (analysis) {
    limits.depth = 6;
  } else {
    limits.time[WHITE] = limits.time[BLACK] = 2000;
  }
  MainWorker* main = search_with(root, limits);
  testing::internal::GetCapturedStdout();
  return main;
}

inline int child_plies(const std::string& fen, Move m) {
  TestBoard b(fen);
  b.pos.make_move(m);
  return mate_plies(b.pos);
}
