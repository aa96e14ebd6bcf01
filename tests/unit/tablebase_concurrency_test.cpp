// Many workers probing at once: the first use of each table loads it exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "tablebase_support.h"

TEST(ConcurrencyTablebase, FirstLookupsFromManyThreadsAgree) {
  ensure_test_tables();
  const std::vector<std::string> fens = {
      "8/8/8/8/8/2k5/8/KR6 w - - 0 1",        "8/8/8/4k3/8/8/8/KBN5 w - - 0 1",
      "8/8/8/3k4/8/2r5/8/KQ6 b - - 0 1",      "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1",
      "8/3p4/8/3k4/8/8/4P3/K7 w - - 0 1",     "K7/8/8/1k2Pp2/8/8/8/8 w - f6 0 1",
      "8/8/8/8/8/6k1/1p2P3/KR6 b - - 0 1",    "8/2p5/8/2k5/8/8/4P3/KQ6 w - - 0 1",
      "8/8/8/2k5/8/2b5/8/KR6 w - - 0 1",      "8/8/8/2k5/8/2n5/3N4/K7 b - - 0 1",
      "8/8/8/2k5/8/8/3P4/KNN5 w - - 0 1",     "8/8/2q5/2k5/8/8/8/KQ6 w - - 0 1",
  };
  std::vector<int> expected;
  {
    // The reference values come from a single thread before the race, so a wrong answer under
    // contention shows up as a difference.
    TestBoard b;
    for (const std::string& fen : fens) expected.push_back(wdl_of(b.set(fen)));
  }
  // At least one round runs, even when a small scale rounds the product down to 0.
  const int rounds = std::max(1, int(5 * test_scale()));
  for (int round = 0; round < rounds; ++round) {
    syzygy_init(TEST_TABLES);  // nothing loaded: the threads race to the first loads
    constexpr int THREADS = 6;
    // The outer vector is sized before the threads start and each thread writes only its own row,
    // so no lock is needed.
    std::vector<std::vector<int>> got(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&, t] {
        auto b = std::make_unique<TestBoard>();
        got[t].assign(fens.size(), 0);
        for (size_t k = 0; k < fens.size(); ++k) {
          // Each thread visits all twelve positions from a different start: threads 0 to 5 begin
          // at 0, 5, 10, 3, 8 and 1.
          const size_t i = (k + 5 * size_t(t)) % fens.size();
          got[t][i] = wdl_of(b->set(fens[i]));
        }
      });
    // Joining first makes every row complete before it is compared.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(got[t], expected) << "thread " << t;
  }
}
