// The per-worker material table.
#pragma once

#include <cstdint>

#include "board/types.h"

struct Position;

struct MaterialRecord {
  uint64_t key;
  int32_t value_fn;       // index into the catalog's value functions, -1 for none
  int32_t scaling_fn[2];  // index into its scaling functions for white / black strong, -1 for none
  int32_t material;       // tapered balance, white's view, eighths of a Score unit
  int32_t drawish;        // drawishness factor, 200 = 1.0
  uint8_t default_scale[2];
  uint8_t phase;  // 0..26, 26 = full midgame
  uint8_t flag;   // completed on the generic path
};

constexpr int MATERIAL_CACHE_SIZE = 16384;

inline int material_cache_index(uint64_t combined_key) { return int((combined_key >> 5) & (MATERIAL_CACHE_SIZE - 1)); }

MaterialRecord* probe_material(const Position& pos);
Score call_value_function(const MaterialRecord* rec, const Position& pos);
// The scaling function's answer for the strong side, or the record's default scale.
int damping_for_side(const MaterialRecord* rec, const Position& pos, Colour strong);
