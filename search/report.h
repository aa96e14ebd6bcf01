// The "info" lines of a running search and the lines built from the transposition table after it.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "search/workers.h"

// Elapsed milliseconds, on a whole second, of the last "info time" line.
extern int64_t last_info_time;

// The main worker's periodic clock check: a status line about once a second, and the stop on a
// time or node limit.
void check_time_and_report();

// The "info multipv" lines of the root lines of the worker that owns pos, separated by newlines and
// without a final line end; line_in_search 999 means that no line is being searched.
std::string format_pv_lines(const Position& pos, Score alpha, Score beta, int line_in_search);
// Prints format_pv_lines as one block under the output lock; an empty text prints nothing.
void print_pv_lines(const Position& pos, Score alpha, Score beta, int line_in_search);

// Adds the reply stored for the line's first move when the line has none; true when the line then
// holds at least two moves.
bool ponder_move_from_hash(RootLine& line, Position& pos);
// Lengthens a one-move line with the stored best moves until a repetition or a gap.
void extend_pv_from_hash(RootLine& line, Position& pos);
// Follows the Nalimov mate line from the position after the line's last move, whose predecessor
// scores target, appending the moves that keep the score.
void extend_pv_with_mate_line(Position& pos, Score target, RootLine& line);
