// Random roots that the side to move wins and where a capture or promotion keeps the win, each
// with one material such a move reaches (the table to take away) and every root move that wins,
// all judged by the full set of tables. Syzygy mode: 4-piece materials of the folder's tables,
// strict wins only (no win spoilt by the fifty-move rule). Gaviota mode: KPK roots where promoting
// to a queen wins, the table taken away being kqk.
// Prints one line per root: "FEN|material to remove|winning moves" (moves in UCI text). Read by
// tests/tools/won_roots_bench.py.
// Usage: talvero-won-roots [count] [seed] [syzygy|gaviota] [table folder]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "tablebases/nalimov.h"
#include "tablebases/syzygy_probe.h"
#include "tablebases/syzygy_registry.h"
#include "tests/tools/detached_worker.h"
#include "tests/unit/placement_fen.h"
#include "uci/text.h"

namespace {

constexpr int NO_VALUE = 99;

bool gaviota = false;

// 2 won, 0 drawn, -2 lost for the side to move; a Syzygy cursed win or blessed loss stays +-1.
int value(Position& pos) {
  if (gaviota) {
    pos.state->ply = 1;
    const Score s = nalimov_probe(pos, -MATE_SCORE, MATE_SCORE);
    return s == SCORE_NONE ? NO_VALUE : s > 0 ? 2 : s < 0 ? -2 : 0;
  }
  int success;
  const int v = syzygy_probe_wdl(pos, success);
  return success ? v : NO_VALUE;
}

std::string material(const Position& pos) {
  uint8_t counts[2][8];
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 8; ++k) counts[c][k] = pos.count_by_code[8 * c + k];
  return syzygy_canonical_name(counts);
}

// The 4-piece materials that the folder has win/draw/loss tables of, in name order.
std::vector<std::string> four_piece_materials(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::filesystem::path p = entry.path();
    if (p.extension() == ".rtbw" && p.stem().string().size() == 5) names.push_back(p.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 300;
  const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : 1;
  gaviota = argc > 3 && std::string(argv[3]) == "gaviota";
  const std::string folder = argc > 4 ? argv[4] : gaviota ? "/usr/share/gaviotatb/gtb4" : "tests/data/syzygy";
  init_bitboards();
  init_zobrist_keys();
  std::vector<std::string> materials{"KPvK"};
  if (gaviota) {
    nalimov_path_changed(folder);
    if (!nalimov_enabled) return 1;
  } else {
    syzygy_init(folder);
    materials = four_piece_materials(folder);
    if (materials.empty()) return 1;
  }

  DetachedWorker owner;
  Position pos;
  std::mt19937 rng(seed);
  int made = 0;
  while (made < count) {
    // The material's first side, white or black, then the squares (pawns off the end ranks).
    const std::string& name = materials[rng() % materials.size()];
    const bool first_white = rng() % 2;
    char kinds[5] = {};
    uint8_t squares[4];
    int n = 0;
    bool first = true, clash = false;
    for (char ch : name) {
      if (ch == 'v') {
        first = false;
        continue;
      }
      squares[n] = uint8_t(ch == 'P' ? 8 + rng() % 48 : rng() % 64);
      for (int i = 0; i < n; ++i) clash |= squares[i] == squares[n];
      kinds[n++] = first == first_white ? ch : char(ch | 0x20);
    }
    const Colour stm = rng() % 2 ? WHITE : BLACK;
    if (clash) continue;
    const std::string fen = fen_of(kinds, squares, n, stm);
    pos.set_from_fen(fen, false, &owner.worker);
    // The side not to move in check (kings side by side included): no such position occurs.
    if (pos.attackers_to_square(pos.king_square(1 - pos.side_to_move), pos.occupied()) & pos.pieces_of(pos.side_to_move))
      continue;
    if (value(pos) != 2) continue;

    const std::string own = material(pos);
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = pos.generate_legal(list);
    std::string moves;
    std::vector<std::string> reached;
    for (ScoredMove* e = list; e != end; ++e) {
      pos.make_move(e->move);
      const bool wins = value(pos) == -2;
      const std::string child = material(pos);
      pos.unmake_move(e->move);
      if (!wins) continue;
      if (!moves.empty()) moves += ' ';
      moves += move_to_uci(e->move, pos);
      const bool wanted = gaviota ? child == "KQvK" : child != own;
      if (wanted && std::find(reached.begin(), reached.end(), child) == reached.end()) reached.push_back(child);
    }
    if (reached.empty()) continue;
    const std::string removed = gaviota ? "kqk" : reached[rng() % reached.size()];
    std::printf("%s|%s|%s\n", fen.c_str(), removed.c_str(), moves.c_str());
    ++made;
  }
  if (gaviota) nalimov_path_changed("<empty>");
  return 0;
}
