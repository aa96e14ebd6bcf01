// Debian's Gaviota tables switched on for a test, and probes at a chosen ply.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "search/tablebase_hooks.h"
#include "tablebase_support.h"
#include "tablebases/nalimov.h"

// Installed by scripts/install-packages.sh (package gaviotatb).
constexpr const char* GAVIOTA_TABLES = "/usr/share/gaviotatb/gtb4";

inline std::string nalimov_path_output(const std::string& path) {
  testing::internal::CaptureStdout();
  nalimov_path_changed(path);
  return testing::internal::GetCapturedStdout();
}

struct GaviotaOn {
  explicit GaviotaOn(const std::string& path = GAVIOTA_TABLES) {
    ensure_board_tables();
    if (path == GAVIOTA_TABLES) require_test_data((std::string(GAVIOTA_TABLES) + "/krk.gtb.cp4").c_str());
    announced = nalimov_path_output(path);
  }
  ~GaviotaOn() { nalimov_path_output("<empty>"); }
  std::string announced;
};

inline Score probe_at_ply(Position& pos, int ply) {
  pos.state->ply = ply;
  return nalimov_probe(pos, -MATE_SCORE, MATE_SCORE);
}

// Plies until the mate from a probe at ply 1 (0 for the mated side to move); -1 for a draw or no value.
inline int mate_plies(Position& pos) {
  const Score s = probe_at_ply(pos, 1);
  if (s == 0 || s == SCORE_NONE) return -1;
  return s > 0 ? MATE_SCORE - 1 - s : MATE_SCORE - 1 + s;
}
