/*
 * Saves labelled positions as lines of text, loads them back and thins out repeats in memory, with
 * the FEN and the score joined by a semicolon in both the file lines and the repeat keys.
 */
#include "tools/tune/position_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

bool write_position_file(const std::string& path, const std::vector<LabelledPosition>& positions) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (const LabelledPosition& p : positions) std::fprintf(f, "%s;%g\n", p.fen.c_str(), p.white_score);
  // Closing flushes the buffered lines, so a full disk may show only here.
  return std::fclose(f) == 0;
}

std::vector<LabelledPosition> read_position_file(const std::string& path) {
  std::vector<LabelledPosition> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t cut = line.rfind(';');
    if (cut == std::string::npos) continue;
    char* end = nullptr;
    const std::string score = line.substr(cut + 1);
    const double v = std::strtod(score.c_str(), &end);
    // An unmoved end pointer means that no number was read.
    if (end == score.c_str() || v < 0 || v > 1) continue;
    out.push_back({line.substr(0, cut), v});
  }
  return out;
}

void drop_repeats(std::vector<LabelledPosition>& positions) {
  std::unordered_set<std::string> seen;
  size_t kept = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    // The score is part of the key, so a position both won and drawn stays twice.
    if (!seen.insert(positions[i].fen + ';' + std::to_string(positions[i].white_score)).second) continue;
    // A moved-onto-itself string may come out empty: move only past the first repeat.
    if (kept != i) positions[kept] = std::move(positions[i]);
    ++kept;
  }
  positions.resize(kept);
}
