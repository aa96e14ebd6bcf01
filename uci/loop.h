// The UCI command loop and the position it owns.
#pragma once

#include <string>

#include "board/position.h"

extern const char* const START_FEN;

// The loop's position; its ply records lie in the main worker's data block.
extern Position current_position;

// The text from its first to its last character outside the set; empty when all are in it.
std::string trim_blanks(const std::string& text, const char* set);

// Carries out one input line; false when the loop must end ("quit").
bool handle_uci_line(const std::string& raw_line);

// With arguments: carries out the one command they form. Otherwise reads standard input until
// "quit" or its end. Returns once the main worker is idle.
void uci_loop(int argc, char* argv[]);
