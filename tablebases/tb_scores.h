// Tablebase answers as engine scores, and switching Syzygy probing with its path option.
#pragma once

#include <string>

#include "board/position.h"
#include "search/tablebase_hooks.h"

extern bool syzygy_enabled;
extern std::string syzygy_path_memory;

Score syzygy_wdl_score(Position& pos, int alpha, int beta);
Score syzygy_dtz_score(Position& pos, int alpha, int beta);
// The same value, marked with whether it holds the distance the table read: not when the distance
// lookup failed and the win/draw/loss answered, nor when a win's distance was cut at the floor.
TablebaseValue syzygy_dtz_value(Position& pos);

void init_syzygy_path_memory();
void syzygy_path_changed(const std::string& text);
