/*
 * Exercises the worker pool with real threads but no search: resizing it, waking and waiting for
 * idle workers, and deriving the node, table-hit and depth figures shown to the user. The tests
 * share the global worker_pool, so each one runs the common setup first and leaves the pool at one
 * worker. The figures are checked through a local pool that borrows the global pool's first
 * worker.
 */
#include <gtest/gtest.h>

#include <string>

#include "search_fixture.h"

namespace {

TEST(ConcurrencyWorkers, ThreadCountChangesOneWorkerAtATime) {
  ensure_search_setup();
  // The order grows, shrinks, grows and shrinks again, so slots are filled, emptied and reused.
  const struct {
    int n;
    const char* line;
  } cases[] = {{4, "info string 4 threads used\n"}, {1, "info string 1 thread used\n"},
               {2, "info string 2 threads used\n"}, {1, "info string 1 thread used\n"}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    set_worker_count(worker_pool, c.n);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    ASSERT_EQ(worker_pool.count, c.n);
    for (int i = 0; i < c.n; ++i) {
      SearchWorker* w = worker_pool.workers[i];
      EXPECT_EQ(w->index, i);
      ASSERT_NE(w->data, nullptr);  // allocated by the worker's own thread before it went idle
      EXPECT_EQ(w->position, &w->data->root_position);
      EXPECT_EQ(w->cont_table, shared_cont_table);
    }
    // The slot after the last worker must be null, also after shrinking, when it held a worker
    // before.
    EXPECT_EQ(worker_pool.workers[c.n], nullptr);
  }
}

TEST(ConcurrencyWorkers, WakeAndWaitWithoutASearch) {
  ensure_search_setup();
  set_worker_count(worker_pool, 3);
  // A wake without start only rouses a waiter; the workers stay idle.
  for (int i = 0; i < 3; ++i) {
    wake_worker(worker_pool.workers[i], false);
    wait_until_idle(worker_pool.workers[i]);
  }
  // The flag is raised before the wait, so the wait needs no other thread to end it.
  stop_flag.store(1);
  wait_for_flag(worker_pool.workers[1], &stop_flag);
  stop_flag.store(0);
  set_worker_count(worker_pool, 1);
}

TEST(WorkerPoolFigures, NodesDepthAndHits) {
  ensure_search_setup();
  set_worker_count(worker_pool, 1);
  WorkerPool pool;
  pool.workers[0] = worker_pool.workers[0];
  pool.workers_used = 1;
  Position* p = pool.workers[0]->position;
  // The position belongs to the shared worker, so its counters are put back after the checks.
  const uint64_t saved_nodes = p->nodes, saved_hits = p->tb_hits;
  const struct {
    // The shown figure fits nodes + nodes / 7 in whole numbers: 700 + 100 = 800, while 6 gains
    // nothing.
    uint64_t nodes, shown;
  } node_cases[] = {{700, 800}, {6, 6}, {7, 8}, {0, 0}};
  for (const auto& c : node_cases) {
    p->nodes = c.nodes;
    EXPECT_EQ(total_nodes(pool), c.shown);
  }
  p->tb_hits = 700;
  EXPECT_EQ(total_tb_hits(pool), 700u);
  p->nodes = saved_nodes;
  p->tb_hits = saved_hits;

  // At step 9 the depth is shown as it is; at step 8 the rows fit d - d / 7, so 20 gives 20 - 2 =
  // 18.
  const struct {
    int step, d, shown;
  } depth_cases[] = {{9, 20, 20}, {8, 20, 18}, {8, 6, 6}, {8, 7, 6}, {8, 1, 1}};
  for (const auto& c : depth_cases) {
    pool.iteration_step = c.step;
    EXPECT_EQ(displayed_depth(pool, c.d), c.shown) << c.step << " " << c.d;
  }
  // The worker is only borrowed, so the local pool lets go of it before it is destroyed.
  pool.workers[0] = nullptr;
}

}  // namespace
