// Leaf count of the legal move tree below a position.
#pragma once

#include <cstdint>

#include "board/position.h"

inline uint64_t perft_count(Position& pos, int depth) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  if (depth == 1) return uint64_t(end - list);
  uint64_t nodes = 0;
  for (ScoredMove* m = list; m < end; m++) {
    pos.make_move(m->move);
    nodes += perft_count(pos, depth - 1);
    pos.unmake_move(m->move);
  }
  return nodes;
}
