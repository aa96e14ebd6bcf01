// Iterative deepening: the root searched again and again with a growing depth.
#pragma once

#include <cstdint>

#include "search/workers.h"

// What the main worker remembers of the last principal variation, to recognise a stable best move.
struct EasyMoveRecord {
  int32_t stable_count;
  uint64_t key;  // position key after the first two moves; 0 = no record
  uint32_t moves[3];
};

extern EasyMoveRecord easy_move_record;

// Iterations that helper i skips: bit (iteration + game ply) mod 24 of entry (i - 1) mod 20.
extern const uint32_t HELPER_SKIP_MASKS[20];

// The search operation of a helper; the main worker's driver calls it too.
void iterative_deepening(SearchWorker* worker);
