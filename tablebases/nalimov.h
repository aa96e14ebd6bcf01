// Nalimov tablebase scores, path and block cache.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"

extern bool nalimov_enabled;
extern int32_t nalimov_cache_mb;
// Whether the tables' block cache exists (the library keeps it, sized by nalimov_cache_mb).
extern bool nalimov_cache;

Score nalimov_probe(Position& pos, int alpha, int beta);
void nalimov_path_changed(const std::string& text);
void nalimov_set_cache(int mb, bool announce);
void collect_piece_squares(int32_t counts[], int i, uint8_t squares[], int k, Bitboard bb);
