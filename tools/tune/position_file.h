// Labelled positions as text, one a line: "<FEN>;<white's score 1, 0.5 or 0>".
#pragma once

#include <string>
#include <vector>

#include "tools/tune/quiet_positions.h"

bool write_position_file(const std::string& path, const std::vector<LabelledPosition>& positions);
// Lines without a score in 0..1 are skipped.
std::vector<LabelledPosition> read_position_file(const std::string& path);
// Drops the repeats of a position with the same score (repeated games, common lines), keeping the first.
void drop_repeats(std::vector<LabelledPosition>& positions);
