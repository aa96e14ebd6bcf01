// The UCI command loop and the position it owns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

extern const char* const START_FEN;

// The loop's position; its ply records lie in the main worker's data block.
extern Position current_position;

// current_position with its ply records (from the first spare record to the current one), kept
// while the worker pool is rebuilt: they lie in the main worker's data block, which the rebuild
// frees. The old addresses only serve to move pointers into the new block.
struct KeptPosition {
  Position board;
  std::vector<PlyState> records;
  uintptr_t old_block = 0;
  uintptr_t old_table = 0;
};
KeptPosition keep_current_position();
// Sets current_position up in the new main worker's block: the same board and the same records.
void carry_current_position_over(const KeptPosition& kept);

// The text from its first to its last character outside the set; empty when all are in it.
std::string trim_blanks(const std::string& text, const char* set);

// Carries out one input line; false when the loop must end ("quit").
bool handle_uci_line(const std::string& raw_line);

// With arguments: carries out the one command they form. Otherwise reads standard input until
// "quit" or its end. Returns once the main worker is idle.
void uci_loop(int argc, char* argv[]);
