// The Syzygy table registry: which tables exist, keyed by material key, and their lookups.
#pragma once

#include <string>

#include "board/position.h"

// Registers every table file of the ';'-separated folders, replacing an earlier registry.
void syzygy_init(const std::string& paths);
int syzygy_largest();
int syzygy_table_count();

// WDL -2..2 of the position as stored (captures and en passant not considered). success 0 when
// no table of the material is registered or it cannot be loaded.
int wdl_table_lookup(const Position& pos, int& success);

// Stored DTZ converted to plies less one (and less 100 for wdl +-1), never negative; success -1
// when the file holds only the other side to move, 0 on failure. Main worker's thread only.
int dtz_table_lookup(const Position& pos, int wdl, int& success);

// Canonical table name of a material given by piece counts [colour][kind]; empty when the
// material has no table (bare kings, more than the format's pieces).
std::string syzygy_canonical_name(const uint8_t counts[2][8]);
