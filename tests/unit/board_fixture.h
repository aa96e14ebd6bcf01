// A position with an owner but no thread, for the board tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/zobrist.h"
#include "tests/tools/detached_worker.h"

// The initialiser of the static local runs both table builders once per process. The language
// makes concurrent first callers wait for it to finish, so boards can be built on several threads
// at once.
inline void ensure_board_tables() {
  static bool done = [] {
    init_bitboards();
    init_zobrist_keys();
    return true;
  }();
  (void)done;
}

struct TestBoard : DetachedWorker {
  Position pos;

  TestBoard() { ensure_board_tables(); }
  // Delegating to the default constructor fills the tables before set() parses the FEN.
  explicit TestBoard(const std::string& fen, bool chess960 = false) : TestBoard() { set(fen, chess960); }

  Position& set(const std::string& fen, bool chess960 = false) { return pos.set_from_fen(fen, chess960, &worker); }

  std::vector<Move> legal() const {
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = pos.generate_legal(list);
    return moves_of(list, end);
  }
  static std::vector<Move> moves_of(const ScoredMove* begin, const ScoredMove* end) {
    std::vector<Move> v;
    for (const ScoredMove* m = begin; m < end; m++) v.push_back(m->move);
    return v;
  }
};

// Unset, non-numeric, zero and negative values all end up as 1.0, because atof returns 0 for text
// it cannot parse.
inline double test_scale() {
  const char* s = std::getenv("TALVERO_TEST_SCALE");
  double v = s ? std::atof(s) : 1.0;
  return v > 0 ? v : 1.0;
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Square from its name, move from coordinate text ("e2e4", "e7e8q"); kinds are set by the caller.
inline Square sq(const char* name) { return Square((name[0] - 'a') + 8 * (name[1] - '1')); }
// Reads exactly four characters: "e2e4" gives 4 + 8 * 1 = 12 and 4 + 8 * 3 = 28. Any fifth
// character is ignored, so a promotion needs promo().
inline Move mv(const char* text) { return make_move_value(sq(text), sq(text + 2)); }
inline Move promo(const char* text, int kind) { return make_promotion(sq(text), sq(text + 2), kind); }

inline std::string move_text(Move m) {
  std::string s = {char('a' + file_of(move_from(m))), char('1' + rank_of(move_from(m))), char('a' + file_of(move_to(m))),
                   char('1' + rank_of(move_to(m)))};
  if (move_kind(m) == PROMOTION) s += "nbrq"[promotion_index(m)];
  if (move_kind(m) == EN_PASSANT) s += "(ep)";
  if (move_kind(m) == CASTLING) s += "(castle)";
  return s;
}

inline std::string moves_text(const std::vector<Move>& moves) {
  std::string s;
  for (Move m : moves) {
    if (!s.empty()) s += ' ';
    s += move_text(m);
  }
  return s;
}

struct PerftLine {
  std::string fen;
  int depth;
  uint64_t count;
  bool chess960;
};

// Lines "FEN;depth;count" of a perft file; '#' starts a comment.
inline std::vector<PerftLine> read_perft_file(const std::string& path, bool chess960) {
  // A file that cannot be opened yields an empty list, not an error.
  std::vector<PerftLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Without any ';', a is npos and a + 1 wraps to 0, so the second search also fails and the
    // line is skipped.
    size_t a = line.find(';'), b = line.find(';', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    // stoi and stoull throw when a field does not start with a number; only lines lacking a
    // separator are skipped quietly.
    lines.push_back({line.substr(0, a), std::stoi(line.substr(a + 1, b - a - 1)), std::stoull(line.substr(b + 1)), chess960});
  }
  return lines;
}
