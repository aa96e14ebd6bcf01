// The per-worker material table.
#pragma once

#include <cstdint>

struct MaterialRecord {
  uint64_t key;
  int32_t value_fn;
  int32_t scaling_fn[2];
  int32_t material;
  int32_t drawish;
  uint8_t default_scale[2];
  uint8_t phase;
  uint8_t flag;
};

constexpr int MATERIAL_CACHE_SIZE = 16384;

inline int material_cache_index(uint64_t combined_key) { return int((combined_key >> 5) & (MATERIAL_CACHE_SIZE - 1)); }
