// Search progress output and the clock check of the main worker.
#pragma once

#include <string>

#include "board/position.h"

// The main worker's periodic clock check (every 4096 entries into its PV and zero-window nodes).
void check_time_and_report();
// "info multipv" lines of the root lines of the worker that owns the position.
std::string format_pv_lines(const Position& pos, Score alpha, Score beta, int line_in_search);
