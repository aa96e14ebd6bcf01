// Shared set-up for the evaluation tests: start-up tables, the endgame catalog and one worker's data.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/endgames.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "search/workers.h"
#include "tests/tools/detached_worker.h"
#include "uci/startup.h"

inline void ensure_eval_tables() {
  static const bool ready = [] {
    init_engine_tables();
    register_endgames(worker_pool.endgames);
    return true;
  }();
  (void)ready;
}

// A worker with its own zeroed data block, so positions can be set up and evaluated.
struct EvalBoard : DetachedWorker {
  Position pos;

  EvalBoard() { ensure_eval_tables(); }

  Position& set(const std::string& fen) {
    pos.set_from_fen(fen, false, &worker);
    return pos;
  }
};

// The colour-mirrored FEN: ranks reversed, colours and side to move exchanged.
inline std::string mirror_fen(const std::string& fen) {
  std::string fields[6];
  size_t n = 0, start = 0;
  while (n < 6 && start <= fen.size()) {
    size_t end = fen.find(' ', start);
    if (end == std::string::npos) end = fen.size();
    fields[n++] = fen.substr(start, end - start);
    start = end + 1;
  }
  auto swap_case = [](std::string s) {
    for (char& ch : s) ch = char(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
    return s;
  };
  std::string ranks[8], placement;
  size_t r = 0, p = 0;
  for (; r < 8; ++r) {
    size_t end = fields[0].find('/', p);
    ranks[r] = fields[0].substr(p, end == std::string::npos ? std::string::npos : end - p);
    p = end + 1;
    if (end == std::string::npos) break;
  }
  for (int i = 7; i >= 0; --i) placement += swap_case(ranks[i]) + (i ? "/" : "");
  std::string ep = fields[3];
  if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : '3';
  return placement + (fields[1] == "w" ? " b " : " w ") + swap_case(fields[2]) + " " + ep + " " + fields[4] + " " +
         fields[5];
}
