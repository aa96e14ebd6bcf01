// The shared transposition table.
#pragma once

#include <atomic>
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
constexpr uint8_t GENERATION_MASK = 0x38;

// Depth of entries written without a search result (evaluation-only and stand-pat entries).
constexpr int HASH_DEPTH_EVAL_ONLY = -6;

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

// Clusters for a size in MB: the largest power of two that fits.
uint64_t hash_clusters_for(uint64_t mb);
// Sizes the table. Its fresh memory is zero; the pool's threads write it over at once so that no
// search pays for faulting the pages in, and `in_background` returns meanwhile (ready_hash waits).
void resize_hash(uint64_t mb, bool in_background = false);
void clear_hash();
// Returns once no thread is writing the table over any more.
void ready_hash();
void release_hash();
HashEntry* probe_hash(uint64_t key, bool& found);
int hash_permille();

inline void prefetch(const void* address) { __builtin_prefetch(address); }
inline void prefetch_pawn_entry(const void* address) {
  __builtin_prefetch(address);
  __builtin_prefetch(static_cast<const char*>(address) + 64);
}

// Entries are shared by all workers without locks. Every field is read and written as one relaxed
// atomic word, so a racing store can mix fields of two stores (the searches check key16 and the
// move's legality) but never tears a field.
namespace tt {

template <typename T>
inline T load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
inline void store(T& field, T v) {
  std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
}

inline uint16_t key16(const HashEntry* e) { return load(e->key16); }
inline int depth(const HashEntry* e) { return load(e->depth); }
inline uint8_t age_bound(const HashEntry* e) { return load(e->age_bound); }
inline uint8_t bound(const HashEntry* e) { return age_bound(e) & BOUND_EXACT; }
inline Score raw_value(const HashEntry* e) { return load(e->value); }
inline Score eval(const HashEntry* e) { return load(e->eval); }
inline Move move(const HashEntry* e) { return load(e->move); }
inline void set_move(HashEntry* e, Move m) { store(e->move, uint16_t(m)); }

}  // namespace tt

inline uint16_t hash_check(uint64_t key) { return uint16_t(key >> 48); }

// Mate scores are kept relative to the node that stored them; SCORE_NONE is never converted.
inline Score value_to_hash(Score v, int ply) {
  if (v == SCORE_NONE) return v;
  if (v > 29999) return v + ply;
  if (v < -29999) return v - ply;
  return v;
}
inline Score value_from_hash(Score s, int ply) {
  if (s == SCORE_NONE) return s;
  if (s > 29999) return s - ply;
  if (s < -29999) return s + ply;
  return s;
}

// Store of a search result; `move` 0 means none. A non-exact result does not replace the same
// position stored more than 3 plies deeper (only its move is written).
void hash_store(HashEntry* e, uint64_t key, Score value, Score eval, uint8_t bound, int depth_plies,
                Move move, int ply);
// Evaluation-only and stand-pat stores: skipped when the entry holds this key at depth -2 or more.
void hash_store_eval(HashEntry* e, uint64_t key, Score value, Score eval, uint8_t bound, int ply);
// In-search tablebase result: always written.
void hash_store_tablebase(HashEntry* e, uint64_t key, Score value, int depth_plies, int ply);
