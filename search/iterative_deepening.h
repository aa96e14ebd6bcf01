// Iterative deepening over the root lines.
#pragma once

#include <cstdint>

#include "board/types.h"

struct SearchWorker;

struct EasyMoveRecord {
  int32_t stable_count;
  uint64_t key;
  uint32_t moves[3];
};

extern EasyMoveRecord easy_move_record;

void iterative_deepening(SearchWorker* worker);
