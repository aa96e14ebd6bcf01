// The "bench" command and the debug counters that it prints at its end.
#pragma once

#include <cstdint>
#include <istream>

#include "board/position.h"

// Words: hash MB, threads, limit value, file name ("default": benchpos.txt) or "current", limit
// type ("time", "nodes", "mate", else depth). The summary goes to standard error.
void run_bench(Position& current, std::istream& words);

struct DebugHitSlot {
  int64_t total, hits;
};
struct DebugMeanSlot {
  int64_t count, sum;
};

extern DebugHitSlot debug_hits[32];
extern DebugMeanSlot debug_means[32];
extern DebugMeanSlot debug_square_means[32];
extern int64_t debug_counts[32];
extern int64_t debug_count_total;

// Counters for ad-hoc measurements while developing; nothing in the engine calls them.
void debug_hit(int slot, bool hit);
void debug_hit_if(bool condition, int slot, bool hit);
void debug_mean(int slot, int value);
void debug_square_mean(int slot, int value);
void debug_count(int slot);
// Writes the slots in use to standard error.
void print_debug_stats();
