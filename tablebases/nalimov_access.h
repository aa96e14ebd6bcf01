// The distance-to-mate tables behind the engine's Nalimov probing: Gaviota tables (up to five
// pieces) read through Debian's Gaviota library. Builds without the library find no tables.
#pragma once

#include <cstddef>
#include <cstdint>

// An index is the position packed in the table's own colours: both kings, the other pieces in
// the order of the table's material, and the en-passant square (64 when none), 6-7 bits each.
using NalimovIndexFn = uint64_t (*)(const uint8_t* first, const uint8_t* second, int ep_square, bool swapped);

// Registers the tables of the folders in paths (',' or ';' between them); answers the largest
// piece count covered, 0 when none.
int nalimov_init(const char* paths);
// The library keeps its block cache itself: these size it (false when it cannot be had) and drop it.
bool nalimov_attach_cache(size_t bytes);
void nalimov_detach_cache();
int nalimov_table_id(const int32_t counts[10]);
// One Gaviota file holds both sides to move: a table is registered for both or for neither.
bool nalimov_registered(int id, int side);
NalimovIndexFn nalimov_index(int id, int side);
int nalimov_value(int id, int side, uint64_t index);
