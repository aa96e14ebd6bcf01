// Move-ordering statistics kept per worker, and the follow-up table shared per NUMA node.
#pragma once

#include <cstdint>

using MoveHistory = int32_t[2][16][64];
using GainHistory = int32_t[16][64][64];
using CounterMovePairs = uint32_t[16][64][2];
using FollowupHistory = int32_t[16][64][16][64];

constexpr uint64_t FOLLOWUP_TABLE_BYTES = sizeof(FollowupHistory);
static_assert(FOLLOWUP_TABLE_BYTES == 4194304);

// Resets the move-ordering statistics (and the hash table unless "Never Clear Hash" is on).
void clear_search_state();
