// The shared transposition table.
#pragma once

#include <cstdint>

#include "board/types.h"

#pragma pack(push, 1)
struct HashEntry {
  uint16_t key16;
  int8_t depth;
  uint8_t age_bound;
  int16_t value;
  int16_t eval;
  uint16_t move;
};
#pragma pack(pop)
static_assert(sizeof(HashEntry) == 10);

struct HashCluster {
  HashEntry entries[3];
  uint8_t reserved[2];
};
static_assert(sizeof(HashCluster) == 32);

constexpr uint8_t BOUND_LOWER = 0x40;
constexpr uint8_t BOUND_UPPER = 0x80;
constexpr uint8_t BOUND_EXACT = 0xC0;

struct HashTable {
  uint64_t cluster_count;
  uint64_t index_mask;
  HashCluster* clusters;
  uint8_t age;

  HashCluster* cluster_of(uint64_t key) const {
    return reinterpret_cast<HashCluster*>(reinterpret_cast<char*>(clusters) + (key & index_mask));
  }
};

extern HashTable hash_table;

inline void prefetch(const void* address) { __builtin_prefetch(address); }
inline void prefetch_pawn_entry(const void* address) {
  __builtin_prefetch(address);
  __builtin_prefetch(static_cast<const char*>(address) + 64);
}

// Sizes the table to the largest power-of-two cluster count within mb megabytes and prints the size.
void resize_hash(uint64_t mb);
