// Syzygy values of an engine position: captures and en passant settled around the table lookups.
#pragma once

#include <cstdint>

#include "board/position.h"

// success: 0 failure (value to be ignored), 1 from a table or a search, 2 decided by a capture.
void syzygy_table_name(const Position& pos, char* out, bool mirror);
uint64_t syzygy_material_key(const Position& pos, bool mirror);
int syzygy_capture_search(Position& pos, int alpha, int beta, int& success);
int syzygy_probe_wdl(Position& pos, int& success);
int syzygy_probe_dtz(Position& pos, int& success);
