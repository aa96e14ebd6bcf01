// Access to Nalimov table files. This build carries no reader of their format: initialisation
// registers no table, so the engine's Nalimov probing stays off whatever the path.
#pragma once

#include <cstddef>
#include <cstdint>

using NalimovIndexFn = uint64_t (*)(const uint8_t* first, const uint8_t* second, int ep_square, bool swapped);

int nalimov_init(const char* paths);
void nalimov_attach_cache(void* buffer, size_t bytes);
int nalimov_table_id(const int32_t counts[10]);
bool nalimov_registered(int id, int side);
NalimovIndexFn nalimov_index(int id, int side);
int nalimov_value(int id, int side, uint64_t index);
