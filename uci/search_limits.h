// What one "go" asked for; the search reads its copy in search_limits.
#pragma once

#include <cstdint>

constexpr int MAX_SEARCH_MOVES = 220;

struct SearchLimits {
  int64_t start_ms;       // steady clock when the "go" line was taken up
  int64_t start_ns;       // the same reading in nanoseconds; 0 where only start_ms was taken
  int32_t time[2];        // remaining clock time by colour, white first
  int32_t inc[2];         // increment per move by colour
  int32_t movestogo;
  int32_t depth;          // plies
  int32_t movetime;
  int32_t mate;           // mate in this many moves
  int32_t infinite;       // 0 or 1
  int32_t ponder;         // 0 or 1; "ponderhit" clears it in search_limits
  uint64_t nodes;
  int32_t searchmoves_count;
  uint32_t searchmoves[MAX_SEARCH_MOVES];  // 0 where a word named no legal move
};

extern SearchLimits search_limits;

// Milliseconds of the steady clock.
int64_t steady_ms();
// Nanoseconds of the steady clock; steady_ms is this divided by 1,000,000.
int64_t steady_ns();
