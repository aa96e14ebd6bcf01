// Tablebase answers as engine scores, and switching Syzygy probing with its path option.
#pragma once

#include <string>

#include "board/position.h"

extern bool syzygy_enabled;
extern std::string syzygy_path_memory;

Score syzygy_wdl_score(Position& pos, int alpha, int beta);
Score syzygy_dtz_score(Position& pos, int alpha, int beta);

void init_syzygy_path_memory();
void syzygy_path_changed(const std::string& text);
