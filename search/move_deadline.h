// The main worker's clock reads: the periodic check every few thousand node entries and, under
// "go movetime", the reads in between that end a fixed-time move just before its time is up.
#pragma once

#include <cstdint>

#include "search/workers.h"
#include "uci/search_limits.h"

// The fixed time of "go movetime" in steady-clock nanoseconds, so that whole milliseconds lose
// nothing at either end.
struct MoveDeadline {
  bool armed;            // the search has a fixed time
  int64_t stop_ns;       // the search stops at this reading
  int64_t last_read_ns;  // the latest clock read
  int32_t last_step;     // node entries between the two latest reads
};

extern MoveDeadline move_deadline;

// Sets the deadline of the search from its limits (none without "movetime") and the main worker's
// first clock read. Called at every search start.
void arm_move_deadline(MainWorker& main, const SearchLimits& limits);
// True when the search has a fixed time and it is up now.
bool move_deadline_passed();
// The main worker has reached its next clock read (calls_since_check = next_clock_read).
void read_clock(MainWorker& main);
