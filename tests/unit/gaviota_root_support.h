// Root decisions with the distance-to-mate tables: both kinds of tables switched on, and one search
// of a position in play or in analysis.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "gaviota_support.h"
#include "tablebase_search_support.h"

// Syzygy first, so that the distance tables are set on top of them.
struct BothTablesOn {
  explicit BothTablesOn(const std::string& path = GAVIOTA_TABLES) : gaviota(path) {}
  TablesOn syzygy;
  GaviotaOn gaviota;
};

// A folder holding copies of some of Debian's tables, removed at the end.
struct PartialTables {
  explicit PartialTables(std::initializer_list<const char*> names) {
    namespace fs = std::filesystem;
    path = fs::temp_directory_path() / ("talvero-partial-gtb-" + std::to_string(::getpid()));
    fs::create_directories(path);
    for (const char* name : names) fs::copy_file(fs::path(GAVIOTA_TABLES) / name, path / name);
  }
  ~PartialTables() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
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
