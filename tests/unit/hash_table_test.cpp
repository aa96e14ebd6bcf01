/*
 * Checks the in-memory hash table: how sizes round, which entry a probe returns, when a store
 * overwrites, how mate scores shift with the ply, and how full the table reports itself. A probe
 * picks an entry in the key's cluster and says whether it matched, and the store functions then
 * write through that pointer. Most tests place entries by hand to reach an exact state, with the
 * current generation at 8. The last test works on larger tables with several threads and checks
 * that pages are mapped in and cleared. All of them share the global table, so size, generation
 * and thread count are put back.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "search/hash_table.h"
#include "search_fixture.h"

namespace {

// Keys of one cluster: the same bits 5..47, different checks in bits 48..63.
uint64_t key_with(uint16_t check, uint64_t cluster = 7) { return (uint64_t(check) << 48) | (cluster << 5); }

// Generation 8 sets current entries apart from cleared ones, which carry generation 0.
struct HashTableTest : testing::Test {
  void SetUp() override {
    ensure_search_setup();
    clear_hash();
    tt::store(hash_table.age, uint8_t(8));
  }
  void TearDown() override { tt::store(hash_table.age, uint8_t(0)); }

  static HashEntry* entries(uint64_t key) { return hash_table.cluster_of(key)->entries; }
  // Writes an entry directly, past the replacement rules of hash_store. The generation must be a
  // multiple of 8 so that it does not run into the bits below it.
  static void put(HashEntry& e, uint16_t check, int depth, int generation) {
    e.key16 = check;
    e.depth = int8_t(depth);
    e.age_bound = uint8_t(generation | BOUND_LOWER);
    e.value = 0;
    e.eval = 0;
    e.move = 0;
  }
};

TEST_F(HashTableTest, SizesArePowersOfTwoClusters) {
  // Sizes round down to a power of two: 3 MB gives 65536 clusters of 32 bytes, which is 2 MB. The
  // last row, 2^32 clusters, no longer fits in 32 bits.
  const struct {
    uint64_t mb, clusters;
  } cases[] = {{1, 32768}, {3, 65536}, {128, 4194304}, {131072, uint64_t(1) << 32}};
  for (const auto& c : cases) EXPECT_EQ(hash_clusters_for(c.mb), c.clusters) << c.mb;

  testing::internal::CaptureStdout();
  resize_hash(3);
  // Asking for the size already in place prints nothing, so the output holds a single size line.
  resize_hash(3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "info string 2 MB Hash\n");
  EXPECT_EQ(hash_table.cluster_count, 65536u);
  // The mask selects a byte offset, not a cluster number: 65536 * 32 - 32 is 0x1FFFE0, bits 5 to
  // 20, so the masked key is already a multiple of 32.
  EXPECT_EQ(hash_table.index_mask, 65536u * 32 - 32);
  testing::internal::CaptureStdout();
  resize_hash(16);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string 16 MB Hash\n");
}

TEST_F(HashTableTest, ProbeStopsAtTheFirstEmptyEntry) {
  const uint64_t key = key_with(0x1234);
  HashEntry* e = entries(key);
  // The matching entry sits behind an empty one and must not be found: an empty slot ends the
  // search. Once e[0] is filled, the same probe reaches it.
  put(e[1], 0x1234, 5, 8);
  bool found = true;
  EXPECT_EQ(probe_hash(key, found), &e[0]);
  EXPECT_FALSE(found);
  put(e[0], 0x1111, 5, 8);
  EXPECT_EQ(probe_hash(key, found), &e[1]);
  EXPECT_TRUE(found);
}

TEST_F(HashTableTest, ReplacementTakesTheEntryOfLeastWorth) {
  // Worth is the depth less 8 for a generation of age, and ties go to the earliest entry, as the
  // first row shows.
  const struct {
    int depth[3], generation[3], replaced;
  } cases[] = {
      {{5, 5, 5}, {8, 8, 8}, 0},
      {{10, 3, 3}, {0, 8, 8}, 0},  // one generation old: worth 10 - 8 = 2
      {{4, 4, 2}, {8, 8, 8}, 2},
      {{4, 3, 4}, {8, 8, 8}, 1},
      {{-6, 0, 1}, {8, 0, 8}, 1},  // depth 0 one generation old: worth -8
  };
  for (const auto& c : cases) {
    clear_hash();
    const uint64_t key = key_with(0x4444);
    HashEntry* e = entries(key);
    // The checks 0x100 to 0x102 never equal 0x4444, so the probe has to choose a victim.
    for (int i = 0; i < 3; ++i) put(e[i], uint16_t(0x100 + i), c.depth[i], c.generation[i]);
    bool found = true;
    EXPECT_EQ(probe_hash(key, found) - e, c.replaced);
    EXPECT_FALSE(found);
  }
}

TEST_F(HashTableTest, FoundEntryTakesTheCurrentGeneration) {
  const uint64_t key = key_with(0x2222);
  HashEntry* e = entries(key);
  put(e[0], 0x2222, 5, 48);
  // Replaces the bound put wrote, so the test shows that the refresh changes the generation from
  // 48 to 8 and keeps the bound.
  e[0].age_bound = uint8_t(48 | BOUND_UPPER);
  bool found = false;
  probe_hash(key, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(e[0].age_bound, 8 | BOUND_UPPER);
}

TEST_F(HashTableTest, FalseHitOnSameCheckAndCluster) {
  // The table sees only the cluster bits and the 16-bit check, so two keys that differ elsewhere
  // count as the same position. A hit is therefore no proof of identity.
  const uint64_t stored = key_with(0x7777, 9) | 3;  // bits 0-4 are not used
  const uint64_t other = key_with(0x7777, 9) | 1;
  bool found;
  hash_store(probe_hash(stored, found), stored, 100, 50, BOUND_EXACT, 5, 0x1234, 1);
  probe_hash(other, found);
  EXPECT_TRUE(found);
}

TEST_F(HashTableTest, StoreKeepsDeeperResultsOfTheSamePosition) {
  // Each new store has depth 4. An old result survives if it is at least 4 deeper, so 8 stays and
  // 7 goes, but an exact bound overwrites it at any depth.
  const struct {
    int old_depth;
    uint8_t new_bound;
    bool overwritten;
  } cases[] = {
      {8, BOUND_LOWER, false}, {8, BOUND_UPPER, false}, {7, BOUND_LOWER, true},
      {7, BOUND_UPPER, true},  {8, BOUND_EXACT, true},  {20, BOUND_EXACT, true},
  };
  const uint64_t key = key_with(0x3333);
  for (const auto& c : cases) {
    clear_hash();
    bool found;
    HashEntry* e = probe_hash(key, found);
    hash_store(e, key, 10, 20, BOUND_LOWER, c.old_depth, 0x0111, 1);
    hash_store(probe_hash(key, found), key, 99, 21, c.new_bound, 4, 0x0222, 1);
    EXPECT_EQ(e->move, 0x0222);  // the move is written in every case
    EXPECT_EQ(e->value == 99, c.overwritten) << c.old_depth << " " << int(c.new_bound);
    EXPECT_EQ(e->depth, c.overwritten ? 4 : c.old_depth);
  }
  // Without a move, a store for another position clears the old move.
  clear_hash();
  bool found;
  HashEntry* e = probe_hash(key, found);
  hash_store(e, key, 10, 20, BOUND_LOWER, 3, 0x0111, 1);
  // Passes the same entry with a different key, as when a probe hands out a slot to be replaced.
  // The old move belongs to another position and must not survive.
  hash_store(e, key_with(0x5555), 10, 20, BOUND_UPPER, 3, 0, 1);
  EXPECT_EQ(e->move, 0);
  EXPECT_EQ(e->key16, 0x5555);
}

TEST_F(HashTableTest, MateScoresAreNodeRelative) {
  // Storing adds the ply and reading subtracts it, with signs reversed for negative scores: 32690
  // stored at ply 5 becomes 32695 and reads as 32688 at ply 7. This turns a distance from the root
  // into one from the node. Ordinary scores and SCORE_NONE pass unchanged.
  const struct {
    Score value;
    int store_ply, read_ply;
    Score stored, read;
  } cases[] = {
      {32690, 5, 7, 32695, 32688},
      {-32690, 5, 7, -32695, -32688},
      {29999, 5, 7, 29999, 29999},
      {SCORE_NONE, 5, 7, SCORE_NONE, SCORE_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_to_hash(c.value, c.store_ply), c.stored);
    EXPECT_EQ(value_from_hash(c.stored, c.read_ply), c.read);
  }
}

TEST_F(HashTableTest, EvaluationOnlyStores) {
  const uint64_t key = key_with(0x6666);
  bool found;
  HashEntry* e = probe_hash(key, found);
  e->move = 0x0999;  // left by another position
  hash_store_eval(e, key, SCORE_NONE, 123, 0, 5);
  EXPECT_EQ(e->value, SCORE_NONE);  // never converted as a mate score
  EXPECT_EQ(e->eval, 123);
  EXPECT_EQ(e->depth, HASH_DEPTH_EVAL_ONLY);
  // The current generation alone, with no bound bits.
  EXPECT_EQ(e->age_bound, 8);
  EXPECT_EQ(e->move, 0);

  // Same position: rewritten below depth -2 (keeping the move), left alone from -2 on.
  e->move = 0x0888;
  hash_store_eval(e, key, 300, 124, BOUND_LOWER, 5);
  EXPECT_EQ(e->eval, 124);
  EXPECT_EQ(e->move, 0x0888);
  e->depth = -2;
  hash_store_eval(e, key, 301, 125, BOUND_LOWER, 5);
  EXPECT_EQ(e->eval, 124);

  // The depth is min(148, 1016) / 8 = 18; the cap of 1016 limits it to 127, the most an int8_t
  // holds. The value is shifted by ply 3, like a mate score.
  hash_store_tablebase(e, key, 31000, std::min(100 + 48, 1016) / 8, 3);
  EXPECT_EQ(e->value, 31003);
  EXPECT_EQ(e->eval, SCORE_NONE);
  EXPECT_EQ(e->depth, 18);
  EXPECT_EQ(e->age_bound, 8 | BOUND_EXACT);
  EXPECT_EQ(e->move, 0x0888);
}

TEST_F(HashTableTest, PermilleCountsCurrentEntries) {
  EXPECT_EQ(hash_permille(), 0);
  tt::store(hash_table.age, uint8_t(0));
  EXPECT_EQ(hash_permille(), 1000);  // empty entries carry generation 0
  tt::store(hash_table.age, uint8_t(8));
  // Marks the second entry of 100 clusters, so the count must look beyond the first. The expected
  // result is 100 * 1000 / 1002 = 99 after integer division.
  for (int i = 0; i < 100; ++i) hash_table.clusters[i].entries[1].age_bound = 8;
  EXPECT_EQ(hash_permille(), 100 * 1000 / 1002);
}

}  // namespace

namespace {

// Pages of the table that are not mapped in yet: a search would fault them in.
uint64_t pages_not_resident() {
  const uint64_t page = 4096, bytes = hash_table.cluster_count * sizeof(HashCluster);
  std::vector<unsigned char> resident(bytes / page);
  // mincore fills one byte per page, with the low bit set for a resident page. If the call fails,
  // the all-ones result makes the caller's comparison with zero fail too.
  if (mincore(hash_table.clusters, bytes, resident.data()) != 0) return ~uint64_t(0);
  uint64_t missing = 0;
  for (unsigned char r : resident) missing += !(r & 1);
  return missing;
}

// Reads every byte and so faults in the pages it touches; residency has to be measured before this
// is called.
bool table_is_zero() {
  const auto* p = reinterpret_cast<const unsigned char*>(hash_table.clusters);
  const uint64_t bytes = hash_table.cluster_count * sizeof(HashCluster);
  return std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; });
}

// A new size is ready when resize_hash returns (or, in the background, when ready_hash does): the
// pool's threads have faulted every page in; a clear of a large table is shared by them too.
TEST(ConcurrencyHashTable, PoolTouchesAndClearsLargeTables) {
  ensure_search_setup();
  testing::internal::CaptureStdout();
  set_worker_count(worker_pool, 3);
  for (bool in_background : {false, true}) {
    resize_hash(in_background ? 96 : 64, in_background);
    ready_hash();
    EXPECT_EQ(pages_not_resident(), 0u) << in_background;
    EXPECT_TRUE(table_is_zero()) << in_background;
    // Dirties the whole table, so the zeros found afterwards must come from clear_hash and not
    // from the fresh mapping.
    std::memset(static_cast<void*>(hash_table.clusters), 0x5A, hash_table.cluster_count * sizeof(HashCluster));
    clear_hash();
    EXPECT_TRUE(table_is_zero()) << in_background;
  }
  // A clear right after a resize in the background keeps the kernel's zeros.
  resize_hash(64, true);
  clear_hash();
  ready_hash();
  EXPECT_TRUE(table_is_zero());
  resize_hash(16);
  // Returns the shared pool to one worker, after the table has gone back to 16 MB, for the tests
  // that follow.
  set_worker_count(worker_pool, 1);
  testing::internal::GetCapturedStdout();
}

}  // namespace
