// Random roots that the side to move wins, judged by the full Syzygy set; strict wins only (none
// that the fifty-move rule spoils), so a game played out from one must end in mate. Kinds:
//   kpk    KPvK, the pawn white or black;
//   any4   any 4-piece material of the set;
//   pawn4  a 4-piece material with a pawn where a capture or promotion keeps the win, each root
//          with one material such a move reaches (the table a partial set leaves out);
//   less4  the same for any 4-piece material;
//   five   the 5-piece materials of the set (KQPvKP, KRPvKP in tests/data/syzygy5).
// Prints one line per root: "FEN|material|child material or -". Read by tests/tools/playout_bench.py.
// Usage: talvero-playout-roots kind [count] [seed] [table folders, ';'-separated]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "tablebases/syzygy_probe.h"
#include "tablebases/syzygy_registry.h"
#include "tests/tools/detached_worker.h"
#include "tests/unit/placement_fen.h"

namespace {

constexpr int NO_VALUE = 99;

int value(Position& pos) {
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

// The materials of n pieces that the folders have win/draw/loss tables of, in name order.
std::vector<std::string> materials_of(const std::string& folders, size_t pieces, bool pawn_only) {
  std::vector<std::string> names;
  std::stringstream list(folders);
  std::string folder;
  while (std::getline(list, folder, ';')) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string stem = entry.path().stem().string();
      if (entry.path().extension() != ".rtbw" || stem.size() != pieces + 1) continue;
      if (pawn_only && stem.find('P') == std::string::npos) continue;
      names.push_back(stem);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  const int count = argc > 2 ? std::atoi(argv[2]) : 100;
  const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1;
  const std::string folders = argc > 4 ? argv[4] : "tests/data/syzygy;tests/data/syzygy5";
  std::vector<std::string> materials;
  if (kind == "kpk")
    materials = {"KPvK"};
  else if (kind == "any4" || kind == "pawn4" || kind == "less4")
    materials = materials_of(folders, 4, kind == "pawn4");
  else if (kind == "five")
    materials = materials_of(folders, 5, false);
  else {
    std::fprintf(stderr, "usage: talvero-playout-roots kpk|any4|pawn4|less4|five [count] [seed] [folders]\n");
    return 2;
  }
  init_bitboards();
  init_zobrist_keys();
  syzygy_init(folders);
  if (materials.empty()) return 1;

  DetachedWorker owner;
  Position pos;
  std::mt19937 rng(seed);
  int made = 0;
  for (long tries = 0; made < count; ++tries) {
    if (tries > 1000L * count + 100000) return 1;  // the set cannot give such roots
    // The material's first side, white or black, then the squares (pawns off the end ranks).
    const std::string& name = materials[rng() % materials.size()];
    const bool first_white = rng() % 2;
    char kinds[7] = {};
    uint8_t squares[6];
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
    const Colour them = Colour(1 - pos.side_to_move);
    if (pos.attackers_to_square(pos.king_square(them), pos.occupied()) & pos.pieces_of(pos.side_to_move)) continue;
    if (value(pos) != 2) continue;

    std::string child = "-";
    if (kind == "pawn4" || kind == "less4") {
      // Materials that a winning capture or promotion reaches; one is drawn to be left out. An
      // under-promotion's counts only where no capture or queening wins: a missing table that the
      // engine would not go for anyway tells nothing.
      const std::string own = material(pos);
      std::vector<std::string> reached[2];
      ScoredMove list[MAX_MOVES];
      ScoredMove* end = pos.generate_legal(list);
      for (ScoredMove* e = list; e != end; ++e) {
        const bool under = move_kind(e->move) == PROMOTION && promotion_kind(e->move) != QUEEN;
        pos.make_move(e->move);
        const bool wins = value(pos) == -2;
        const std::string next = material(pos);
        pos.unmake_move(e->move);
        std::vector<std::string>& into = reached[under];
        if (wins && !next.empty() && next != own && std::find(into.begin(), into.end(), next) == into.end())
          into.push_back(next);
      }
      const std::vector<std::string>& from = reached[0].empty() ? reached[1] : reached[0];
      if (from.empty()) continue;
      child = from[rng() % from.size()];
    }
    std::printf("%s|%s|%s\n", fen.c_str(), name.c_str(), child.c_str());
    ++made;
  }
  return 0;
}
