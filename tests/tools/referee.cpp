// Referee of played-out games on our own board. Reads lines "FEN [moves m1 m2 ...]" (moves in UCI
// text, standard chess) and answers each with one line, the state after the moves:
//   ongoing | checkmate | stalemate | repetition | fifty | material | illegal PLY MOVE | bad fen
// PLY counts from 0. Repetition is the third occurrence of a position (same pieces, side to move,
// castling rights and en-passant capture that can be played); fifty is the hundredth ply without
// capture or pawn move, unless that ply mates; material is a position where no mate can follow.
// Read by tests/tools/playout.py.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "tests/tools/detached_worker.h"

namespace {

// The position's key as the repetition rule sees it: an en-passant square counts only while a
// legal capture there exists (the board keeps one that a pinned pawn cannot take).
uint64_t repetition_key(const Position& pos, const ScoredMove* list, const ScoredMove* end) {
  const PlyState* st = pos.state;
  if (st->ep_square == NO_SQUARE) return st->key;
  for (const ScoredMove* e = list; e != end; ++e)
    if (move_kind(e->move) == EN_PASSANT) return st->key;
  return st->key ^ zobrist_ep_file[file_of(st->ep_square)];
}

// No sequence of legal moves can mate: bare kings, one minor piece, or only bishops all on
// squares of one colour.
bool dead_position(const Position& pos) {
  const Bitboard heavy = pos.pieces(W_PAWN) | pos.pieces(B_PAWN) | pos.pieces(W_ROOK) | pos.pieces(B_ROOK) |
                         pos.pieces(W_QUEEN) | pos.pieces(B_QUEEN);
  if (heavy) return false;
  const Bitboard knights = pos.pieces(W_KNIGHT) | pos.pieces(B_KNIGHT);
  const Bitboard bishops = pos.pieces(W_BISHOP) | pos.pieces(B_BISHOP);
  if (popcount(knights | bishops) <= 1) return true;
  if (knights) return false;
  constexpr Bitboard light = 0x55AA55AA55AA55AAULL;
  return !(bishops & light) || !(bishops & ~light);
}

std::string judge(const std::string& line, DetachedWorker& owner, Position& pos) {
  std::istringstream in(line);
  std::string fen, word;
  while (in >> word && word != "moves") fen += (fen.empty() ? "" : " ") + word;
  pos.set_from_fen(fen, false, &owner.worker);
  if (!validate_position(pos).empty()) return "bad fen";
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  std::vector<uint64_t> keys{repetition_key(pos, list, end)};
  for (int ply = 0; in >> word; ++ply) {
    const Move m = pos.parse_uci_move(word);
    if (m == NO_MOVE) return "illegal " + std::to_string(ply) + " " + word;
    pos.make_move(m);
    // Set up again from the text: a game may be longer than the worker's stack of ply records.
    pos.set_from_fen(position_to_fen(pos), false, &owner.worker);
    end = pos.generate_legal(list);
    keys.push_back(repetition_key(pos, list, end));
  }
  if (end == list) return pos.state->checkers ? "checkmate" : "stalemate";
  int seen = 0;
  for (uint64_t k : keys) seen += k == keys.back();
  if (seen >= 3) return "repetition";
  if (pos.state->halfmove_clock >= 100) return "fifty";
  if (dead_position(pos)) return "material";
  return "ongoing";
}

}  // namespace

int main() {
  init_bitboards();
  init_zobrist_keys();
  auto owner = std::make_unique<DetachedWorker>();
  if (!owner->ready()) return 1;
  Position pos;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::printf("%s\n", judge(line, *owner, pos).c_str());
    std::fflush(stdout);
  }
  return 0;
}
