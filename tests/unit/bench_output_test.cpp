// The bench writes every piece of its output under the output lock, on both streams.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include "search_fixture.h"
#include "uci/bench.h"
#include "uci/output.h"

namespace {

TEST(BenchOutput, NothingIsWrittenWhileAnotherThreadHoldsTheLock) {
  ensure_search_setup();
  Position& current = main_position("8/5pk1/6p1/8/3R4/6P1/r4PKP/8 w - - 0 40");
  std::ostringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());

  // A finishing search holds the lock while it writes "bestmove": whatever the bench writes
  // meanwhile must wait, so it lands behind the holder's line on each stream. "x" threads is
  // refused, so the bench prints no option line of its own first.
  output_lock(std::cout, IO_LOCK);
  std::thread bench([&current] {
    std::istringstream words("16 x 1 current");
    run_bench(current, words);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::cout << "held" << std::endl;
  std::cerr << "held" << std::endl;
  output_lock(std::cout, IO_UNLOCK);
  bench.join();

  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  EXPECT_EQ(err.str().substr(0, 23), "held\n1 bench positions\n") << err.str();
  EXPECT_EQ(out.str().substr(0, 6), "held\n\n") << out.str();
  EXPECT_NE(out.str().find("\nbestmove "), std::string::npos) << out.str();
}

}  // namespace
