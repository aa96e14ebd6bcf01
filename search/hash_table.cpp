/*
 * Keeps the shared transposition table: its memory, the choice of an entry to overwrite, and the
 * writing of entries. A searching worker calls probe_hash, gets either its entry or a slot to
 * fill, and later passes that pointer to one of the three store functions. No lock is held in
 * between, so the stores compare the key check again. Memory is set up by resize_hash, which may
 * leave the pool's threads still writing zeros; ready_hash must have returned before entries are
 * stored.
 */
#include "search/hash_table.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "search/pages.h"
#include "search/workers.h"
#include "uci/output.h"

// Starts zeroed, so the first resize_hash always differs from the count of 0 and allocates.
HashTable hash_table;

namespace {

struct ReleaseAtExit {
  ReleaseAtExit() { std::atexit(release_hash); }
} release_at_exit;

// The pool's threads may still be faulting in the pages of a table sized in the background; it
// holds the kernel's zeros until they are done.
bool touching = false;

uint64_t table_bytes() { return hash_table.cluster_count * sizeof(HashCluster); }

// Replacement value of an entry: the lowest goes first. The generation lies in bits 3 to 5, so
// each generation of age costs 8 plies: depth 12 from the previous generation is worth 4. The mask
// makes the difference wrap, so generation 0x38 seen from age 0 is also one step old.
int worth(const HashEntry* e, int age) {
  int generation = tt::age_bound(e) & GENERATION_MASK;
  return tt::depth(e) - ((age - generation) & GENERATION_MASK);
}

}  // namespace

// A megabyte holds 32768 clusters of 32 bytes. For 100 MB the limit is 3276800 clusters and the
// result 2097152, a 64 MB table. The power of two is what lets index_mask select a cluster.
uint64_t hash_clusters_for(uint64_t mb) {
  uint64_t n = 1;
  while (n * 2 <= mb * 32768) n *= 2;
  return n;
}

void resize_hash(uint64_t mb, bool in_background) {
  if (mb == 0) mb = 1;
  uint64_t n = hash_clusters_for(mb);
  // An unchanged size keeps the stored entries.
  if (n == hash_table.cluster_count) return;

  // The pool may still be writing to the old memory, which must not be freed under it.
  ready_hash();
  if (hash_table.clusters) free_pages(hash_table.clusters);
  hash_table.clusters = nullptr;
  hash_table.cluster_count = 0;

  bool large = false;
  void* memory = alloc_pages(n * sizeof(HashCluster), &large, false, -1);
  if (!memory) {
    print_whole(std::cerr, "ERROR: Unable to allocate the requested hash size " + std::to_string(mb) + " MB\n");
    memory = alloc_pages(uint64_t(1) << 20, &large, true, -1);
    // The 1 MB fallback; the count must match it, as the mask and the zeroing are derived from n.
    n = 32768;
  }
  hash_table.clusters = static_cast<HashCluster*>(memory);
  uci_print_line("info string " + std::to_string(n * sizeof(HashCluster) >> 20) + " MB " +
                 (large ? "Large Page " : "") + "Hash");
  hash_table.cluster_count = n;
  // The mask works on byte offsets, with the low five bits clear so that an offset always starts a
  // cluster: 32768 clusters give 0xFFFE0.
  hash_table.index_mask = n * sizeof(HashCluster) - sizeof(HashCluster);
  // Written over now, so that no search pays for faulting the pages in.
  zero_with_pool(worker_pool, hash_table.clusters, table_bytes(), !in_background);
  touching = in_background;
}

void clear_hash() {
  if (touching || !hash_table.clusters) return;  // still the kernel's zeros: no search has run on it
  zero_with_pool(worker_pool, hash_table.clusters, table_bytes(), true);
}

void ready_hash() {
  if (touching) wait_for_pool(worker_pool);
  touching = false;
}

void release_hash() {
  if (hash_table.clusters) free_pages(hash_table.clusters);
  hash_table.clusters = nullptr;
  hash_table.cluster_count = 0;
  hash_table.index_mask = 0;
}

HashEntry* probe_hash(uint64_t key, bool& found) {
  HashCluster* c = hash_table.cluster_of(key);
  const uint16_t k = hash_check(key);
  const int age = tt::load(hash_table.age);
  for (HashEntry& e : c->entries) {
    const uint16_t stored = tt::key16(&e);
    // A zero check marks a free slot. Slots are filled in order, so nothing further on can match.
    if (stored == 0) {
      found = false;
      return &e;
    }
    if (stored == k) {
      const uint8_t ab = tt::age_bound(&e);
      // A hit moves the entry into the current generation, which protects it from replacement, and
      // leaves its bound bits alone.
      if ((ab & GENERATION_MASK) != age) tt::store(e.age_bound, uint8_t((ab & ~GENERATION_MASK) | age));
      found = true;
      return &e;
    }
  }
  HashEntry* replace = &c->entries[0];
  // On equal worth the earlier slot is replaced.
  if (worth(&c->entries[1], age) < worth(replace, age)) replace = &c->entries[1];
  if (worth(&c->entries[2], age) < worth(replace, age)) replace = &c->entries[2];
  found = false;
  return replace;
}

// Samples the first 334 clusters, 1002 entries, and scales the count to 1000. A table not yet
// allocated gives 0.
int hash_permille() {
  if (hash_table.cluster_count < 334) return 0;
  const int age = tt::load(hash_table.age);
  int count = 0;
  for (int i = 0; i < 334; ++i)
    for (const HashEntry& e : hash_table.clusters[i].entries)
      if ((tt::age_bound(&e) & GENERATION_MASK) == age) ++count;
  return count * 1000 / 1002;
}

void hash_store(HashEntry* e, uint64_t key, Score value, Score eval, uint8_t bound, int depth_plies,
                Move move, int ply) {
  const uint16_t k = hash_check(key);
  const bool same = tt::key16(e) == k;
  if (move)
    tt::set_move(e, move);
  else if (!same)
    tt::set_move(e, 0);
  // With depth 12 stored, a non-exact result at depth 8 stops here and one at depth 9 overwrites.
  if (same && bound != BOUND_EXACT && depth_plies < tt::depth(e) - 3) return;
  tt::store(e->key16, k);
  tt::store(e->value, int16_t(value_to_hash(value, ply)));
  tt::store(e->eval, int16_t(eval));
  tt::store(e->age_bound, uint8_t(bound | tt::load(hash_table.age)));
  tt::store(e->depth, int8_t(depth_plies));
}

void hash_store_eval(HashEntry* e, uint64_t key, Score value, Score eval, uint8_t bound, int ply) {
  const uint16_t k = hash_check(key);
  if (tt::key16(e) == k) {
    if (tt::depth(e) >= -2) return;
  } else {
    // The slot held another position, whose move must not be offered for this one. With the same
    // key the old move is kept.
    tt::set_move(e, 0);
  }
  tt::store(e->key16, k);
  tt::store(e->value, int16_t(value_to_hash(value, ply)));
  tt::store(e->eval, int16_t(eval));
  tt::store(e->age_bound, uint8_t(bound | tt::load(hash_table.age)));
  tt::store(e->depth, int8_t(HASH_DEPTH_EVAL_ONLY));
}

void hash_store_tablebase(HashEntry* e, uint64_t key, Score value, int depth_plies, int ply) {
  const uint16_t k = hash_check(key);
  if (tt::key16(e) != k) tt::set_move(e, 0);
  tt::store(e->key16, k);
  tt::store(e->value, int16_t(value_to_hash(value, ply)));
  // No evaluation is at hand, and SCORE_NONE keeps a reader from taking the old one for this
  // position.
  tt::store(e->eval, int16_t(SCORE_NONE));
  tt::store(e->age_bound, uint8_t(BOUND_EXACT | tt::load(hash_table.age)));
  tt::store(e->depth, int8_t(depth_plies));
}
