// Move-ordering statistics kept per worker, and the follow-up table shared per NUMA node.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

using MoveHistory = int32_t[2][16][64];
using GainHistory = int32_t[16][64][64];
using CounterMovePairs = uint32_t[16][64][2];
using FollowupHistory = int32_t[16][64][16][64];

constexpr uint64_t FOLLOWUP_TABLE_BYTES = sizeof(FollowupHistory);
static_assert(FOLLOWUP_TABLE_BYTES == 4194304);

constexpr int MOVE_HISTORY_DIVISOR = 8192;
constexpr int FOLLOWUP_DIVISOR = 24576;

struct Position;

// Worker-private entries.
inline void history_reward(int32_t& h, int b, int divisor) { h += b - b * h / divisor; }
inline void history_penalty(int32_t& h, int b, int divisor) { h -= b + b * h / divisor; }

// A follow-up sub-table ([piece][destination] of an earlier move) is shared by the workers of a
// node; reads and updates are relaxed atomic words, and lost updates are accepted.
inline int32_t followup_read(const int32_t* table, int piece, int to) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(table[piece * 64 + to])).load(std::memory_order_relaxed);
}
inline void followup_reward(int32_t* table, int piece, int to, int b) {
  std::atomic_ref<int32_t> ref(table[piece * 64 + to]);
  int32_t h = ref.load(std::memory_order_relaxed);
  ref.store(h + b - b * h / FOLLOWUP_DIVISOR, std::memory_order_relaxed);
}
inline void followup_penalty(int32_t* table, int piece, int to, int b) {
  std::atomic_ref<int32_t> ref(table[piece * 64 + to]);
  int32_t h = ref.load(std::memory_order_relaxed);
  ref.store(h - b - b * h / FOLLOWUP_DIVISOR, std::memory_order_relaxed);
}

// Shift of a killer pair or a counter-move pair by m: newest first, no duplicate at the front.
inline void shift_pair(uint32_t* pair, Move m) {
  if (pair[0] != m) {
    pair[1] = pair[0];
    pair[0] = m;
  }
}

void update_quiet_stats(Position& pos, bool in_check, Move move, Depth d, const uint32_t* quiets, int count);
// Credit of a quiet hash move at a hash cut-off, and the penalty of a previous move that was the
// first tried at its node: both shared with update_quiet_stats.
void credit_quiet_move(Position& pos, bool in_check, Move move, Depth d);
void penalise_previous_first_move(Position& pos, Depth d);
void reward_refuted_previous_move(Position& pos, Depth d);
void clear_search_state();
