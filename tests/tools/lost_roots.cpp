// Random 3-piece roots lost for the side to move (the lone king against queen, rook or pawn, the
// lone king on either colour), each with its distance to mate and its longest defences as the
// distance-to-mate tables give them; KQK and KRK are checked against the retrograde solution.
// Prints one line per root: "FEN|plies until mated|longest defences" (moves in UCI text). Read by
// tests/tools/gaviota_lost_bench.py.
// Usage: talvero-lost-roots [count] [seed] [table folder]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "search/tablebase_hooks.h"
#include "tablebases/nalimov.h"
#include "tests/tools/detached_worker.h"
#include "tests/unit/placement_fen.h"
#include "tests/unit/retrograde_support.h"
#include "uci/text.h"

namespace {

// Plies until mate from the tables: positive when the side to move mates, negative when it is
// mated, 0 for a draw or no value.
int table_plies(Position& pos) {
  pos.state->ply = 1;
  const Score s = nalimov_probe(pos, -MATE_SCORE, MATE_SCORE);
  if (s == SCORE_NONE || s == 0) return 0;
  return s > 0 ? MATE_SCORE - 1 - s : -(MATE_SCORE - 1 + s);
}

// The pieces on their squares, or the colour mirror of that with the lone king white (to move).
std::string root_fen(const char* pieces, const int* squares, bool lone_white) {
  uint8_t sqs[3];
  char kinds[4] = {};
  for (int i = 0; i < 3; ++i) {
    sqs[i] = uint8_t(lone_white ? squares[i] ^ 56 : squares[i]);
    kinds[i] = lone_white ? char(pieces[i] ^ 0x20) : pieces[i];
  }
  return fen_of(kinds, sqs, 3, lone_white ? WHITE : BLACK);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 600;
  const unsigned seed = argc > 2 ? unsigned(std::atoi(argv[2])) : 1;
  const std::string folder = argc > 3 ? argv[3] : "/usr/share/gaviotatb/gtb4";
  init_bitboards();
  init_zobrist_keys();
  nalimov_path_changed(folder);
  if (!nalimov_enabled) return 1;
  Endgame solved[2] = {{true}, {false}};
  for (Endgame& e : solved) e.solve();

  DetachedWorker owner;
  Position pos;
  std::mt19937 rng(seed);
  static const char* const materials[3] = {"KQk", "KRk", "KPk"};
  int made = 0, disagreements = 0;
  while (made < count) {
    const int kind = int(rng() % 3);
    const int sq[3] = {int(rng() % 64), kind == 2 ? 8 + int(rng() % 48) : int(rng() % 64), int(rng() % 64)};
    if (sq[0] == sq[1] || sq[1] == sq[2] || sq[0] == sq[2] || Endgame::near(sq[0], sq[2])) continue;
    const bool lone_white = rng() % 2;
    pos.set_from_fen(root_fen(materials[kind], sq, lone_white), false, &owner.worker);
    // The side not to move in check, or no move left: no root to choose a move in.
    if (pos.attackers_to_square(pos.king_square(1 - pos.side_to_move), pos.occupied()) & pos.pieces_of(pos.side_to_move))
      continue;
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = pos.generate_legal(list);
    const int plies = -table_plies(pos);
    if (plies <= 0 || end == list) continue;
    if (kind < 2) {
      const int v = solved[kind].value[Endgame::at(1, sq[0], sq[1], sq[2])];
      if (v != -plies) ++disagreements;
    }
    int longest = -1;
    std::string moves;
    for (ScoredMove* e = list; e != end; ++e) {
      pos.make_move(e->move);
      const int p = table_plies(pos);
      pos.unmake_move(e->move);
      if (p > longest) moves.clear();
      if (p >= longest) {
        if (!moves.empty()) moves += ' ';
        moves += move_to_uci(e->move, pos);
      }
      if (p > longest) longest = p;
    }
    if (longest + 1 != plies) ++disagreements;
    std::printf("%s|%d|%s\n", root_fen(materials[kind], sq, lone_white).c_str(), plies, moves.c_str());
    ++made;
  }
  nalimov_path_changed("<empty>");
  if (disagreements) std::fprintf(stderr, "%d roots where the tables and the retrograde solution differ\n", disagreements);
  return disagreements ? 1 : 0;
}
