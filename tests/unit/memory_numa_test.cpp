/*
 * Checks which NUMA node each search worker is assigned to, how a node is reported, how a failed
 * binding is reported, and that rebuilding the workers keeps the game position. The map and report
 * tests use fixed numbers, while the others call ensure_search_setup first and depend on the
 * machine they run on. Messages are checked by capturing stdout around the call. The rebuild test
 * works on the global worker_pool and current_position, so it sets the thread count back to 1 at
 * its end.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <string>
#include <thread>

#include "search/numa.h"
#include "search_fixture.h"
#include "uci/loop.h"

namespace {

// Counts entries such as node0 in sysfs. Index 4 is read only after the prefix matched, so for a
// bare "node" it is the terminating zero and not a digit. If the directory cannot be opened the
// result is 0, and the tests that need exactly one node skip.
int system_numa_nodes() {
  int n = 0;
  if (DIR* d = opendir("/sys/devices/system/node")) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("node", 0) == 0 && std::isdigit(static_cast<unsigned char>(e->d_name[4]))) ++n;
    closedir(d);
  }
  return n;
}

TEST(MemoryNuma, WorkerToNodeMap) {
  // The offset moves node numbers round, modulo the node count, and does not shift workers: with 3
  // nodes and offset 4, 4 % 3 = 1, so 001122 becomes 112200.
  const struct {
    int nodes, cores, logical, offset;
    std::string expected;  // node of workers 0, 1, 2 ...
  } cases[] = {
      {2, 8, 16, 0, "0000111100001111"},  // hyper-threading: one worker per core first
      {2, 8, 16, 1, "1111000011110000"},
      {2, 16, 16, 0, "0000000011111111"},
      {3, 6, 6, 0, "001122"},
      {3, 6, 6, 4, "112200"},
      {4, 4, 8, 0, "01230123"},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh pool, as the last check expects the entry past the logical
    // processors to hold its initial 0.
    WorkerPool pool;
    pool.numa_offset = c.offset;
    assign_worker_nodes(pool, c.nodes, c.cores, c.logical);
    std::string got;
    for (int i = 0; i < c.logical; ++i) got += char('0' + pool.worker_node[i]);
    EXPECT_EQ(got, c.expected) << c.nodes << " nodes, " << c.cores << " cores, offset " << c.offset;
    // Indices beyond the logical processors keep what they had.
    EXPECT_EQ(pool.worker_node[c.logical], 0);
  }
}

TEST(MemoryNuma, NodeReportLine) {
  EXPECT_EQ(numa_node_line(1, 0, 0xff00), "info string NUMA node 1 in group 0 processor mask 000000000000ff00");
  EXPECT_EQ(numa_node_line(15, 2, ~uint64_t(0)), "info string NUMA node 15 in group 2 processor mask ffffffffffffffff");
}

TEST(MemoryNuma, OneNodeLeavesPlacementOff) {
  ensure_search_setup();
  if (system_numa_nodes() != 1) GTEST_SKIP() << "needs a machine with one NUMA node";
  WorkerPool pool;
  testing::internal::CaptureStdout();
  // Fills a local pool; worker_pool got its own layout during the setup and must show the same
  // highest node.
  read_numa_layout(pool);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(pool.numa_highest_node, 0);
  EXPECT_EQ(worker_pool.numa_highest_node, 0);
}

TEST(ConcurrencyNuma, BindingFailureIsReported) {
  ensure_search_setup();
  WorkerPool pool;
  pool.worker_node[5] = 3;
  CPU_ZERO(&pool.node_affinity[3]);  // no processor: the system refuses
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  pool.node_affinity[0] = allowed;
  testing::internal::CaptureStdout();
  // Affinity belongs to the calling thread, so a short-lived thread takes the binding and the
  // test's own thread keeps its mask. Worker 5 maps to the empty mask of node 3, which fails with
  // EINVAL (22 on Linux); worker 0 maps to node 0 with a usable mask and must print nothing.
  std::thread([&] {
    bind_worker_to_node(pool, 5);
    bind_worker_to_node(pool, 0);
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Error 22 while setting affinity for thread 5\n");
}

TEST(ConcurrencyNuma, RebuildKeepsTheLoopPosition) {
  ensure_search_setup();
  if (system_numa_nodes() != 1) GTEST_SKIP() << "needs a machine with one NUMA node";
  OptionRecord* numa_enabled = find_option("NUMA Enabled");
  if (!numa_enabled) GTEST_SKIP() << "this build has no NUMA placement";
  set_worker_count(worker_pool, 1);
  current_position.set_from_fen(START_FEN, false, worker_pool.workers[0]);
  // Knights out and back twice: the last position repeats, so the records must come along.
  for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}) {
    current_position.make_move(current_position.parse_uci_move(m));
    current_position.plies_played++;
  }
  const std::string fen = position_to_fen(current_position);
  // Kept as an index because the rebuild moves the records to another block, where the old pointer
  // means nothing.
  const long ply_index = current_position.state - current_position.data->stack;
  std::vector<uint64_t> keys;
  for (const PlyState* st = current_position.data->stack; st <= current_position.state; ++st) keys.push_back(st->key);
  // Only compared with the new address later, never read through.
  const WorkerData* old_block = current_position.data;

  OptionRecord* threads = find_option("Threads");
  option_assign(*threads, "2");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(numa_enabled_changed(worker_pool, false));  // already off on one node
  EXPECT_FALSE(numa_offset_changed(worker_pool, 3));       // read at the next build only
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  testing::internal::CaptureStdout();
  option_assign(*numa_enabled, "true");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string 2 threads used\n");
  EXPECT_EQ(worker_pool.count, 2);
  EXPECT_EQ(worker_pool.numa_highest_node, 0);

  SearchWorker* main = worker_pool.workers[0];
  EXPECT_NE(main->data, old_block);
  EXPECT_EQ(current_position.worker, main);
  EXPECT_EQ(current_position.data, main->data);
  EXPECT_EQ(current_position.state - main->data->stack, ply_index);
  EXPECT_EQ(position_to_fen(current_position), fen);
  std::vector<uint64_t> now;
  for (const PlyState* st = main->data->stack; st <= current_position.state; ++st) now.push_back(st->key);
  EXPECT_EQ(now, keys);
  // The repetition test reads the carried records: f6g8 brings back a position of the record.
  const Move back = current_position.parse_uci_move("f6g8");
  // The start set-up already stood after plies 0 and 4, and this eighth ply brings it back again.
  current_position.make_move(back);
  EXPECT_TRUE(current_position.state->is_draw);
  current_position.unmake_move(back);

  // Shows that the rebuilt workers can really search, and that the search hands the position back
  // unchanged.
  MainWorker* done = search_to_depth(current_position, 4);
  EXPECT_GT(done->root.count, 0);
  EXPECT_EQ(position_to_fen(current_position), fen);
  option_assign(*threads, "1");
}

}  // namespace
