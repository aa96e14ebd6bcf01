#include <gtest/gtest.h>

#include "search/time_budget.h"

namespace {

struct ClockCase {
  const char* name;
  int time, inc, movestogo, ply;
  bool several;
  int overhead;
  bool ponder;
  int64_t target, hard;
};

const ClockCase CLOCK_CASES[] = {
    {"one 60s ply 0", 60000, 0, 0, 0, false, 0, false, 1089, 6534},
    {"one 60s ply 80", 60000, 0, 0, 80, false, 0, false, 2256, 13536},
    {"one 60s ponder", 60000, 0, 0, 0, false, 0, true, 1361, 6534},
    {"one 60s 40 to go", 60000, 0, 40, 20, false, 0, false, 1925, 11550},
    {"one 60s + 1s", 60000, 1000, 0, 20, false, 0, false, 2744, 16464},
    {"one 1s", 1000, 0, 0, 0, false, 0, false, 20, 96},
    {"one 100ms", 100, 0, 0, 0, false, 0, false, 20, 20},
    {"one two hours", 7200000, 0, 0, 40, false, 0, false, 201555, 1209330},
    {"one no clock", 0, 0, 0, 10, false, 0, false, 0, 0},
    {"several 60s ply 0", 60000, 0, 0, 0, true, 0, false, 1278, 7910},
    {"several 60s ply 40", 60000, 0, 0, 40, true, 0, false, 1964, 11490},
    {"several 60s + 1s", 60000, 1000, 0, 20, true, 0, false, 2766, 16681},
    // The 20 ms floor of several workers never outruns the clock.
    {"several 5ms", 5, 0, 0, 30, true, 0, false, 5, 5},
    {"several no clock", 0, 0, 0, 30, true, 0, false, 0, 0},
    // The overhead is kept back from this move as well.
    {"one 100ms overhead 90", 100, 0, 0, 0, false, 90, false, 10, 10},
    {"one 50ms overhead 100", 50, 1000, 0, 0, false, 100, false, 0, 0},
    {"several 60ms overhead 50", 60, 0, 0, 0, true, 50, false, 10, 10},
    {"one 500ms inc 2s overhead 300", 500, 2000, 0, 0, false, 300, false, 200, 200},
};

TEST(TimeBudget, ClockSituations) {
  for (const ClockCase& c : CLOCK_CASES) {
    TimeBudget b{};
    plan_time_budget(b, 1234, c.time, c.inc, c.movestogo, c.ply, c.several, c.overhead, c.ponder);
    EXPECT_EQ(b.start_ms, 1234) << c.name;
    EXPECT_EQ(b.target_ms, c.target) << c.name;
    EXPECT_EQ(b.hard_limit_ms, c.hard) << c.name;
    EXPECT_LE(b.hard_limit_ms, std::max(c.time - c.overhead, 0)) << c.name;
  }
}

TEST(TimeBudget, MoveImportanceCurve) {
  EXPECT_NEAR(move_importance(0), 0.9999, 1e-4);
  EXPECT_NEAR(move_importance(40), 0.9844, 1e-4);
  EXPECT_NEAR(move_importance(80), 0.5898, 1e-4);
  EXPECT_NEAR(move_importance(100), 0.3689, 1e-4);
}

TEST(TimeBudget, PonderhitRescalesByTimeSpent) {
  TimeBudget b{};
  b.target_ms = 1000;
  b.hard_limit_ms = 5000;
  b.start_ms = -1000000;  // long ago: the rescale grows the optimum by the time spent
  rescale_on_ponderhit(b);
  EXPECT_GT(b.target_ms, 1000);
  // Exactly the documented figure: 2000 ms of pondering gives 1.4 times the optimum.
  TimeBudget c{};
  c.target_ms = 1000;
  c.hard_limit_ms = 5000;
  c.start_ms = elapsed_ms(TimeBudget{}) - 2000;
  rescale_on_ponderhit(c);
  EXPECT_NEAR(double(c.target_ms), 1400.0, 5.0);
}

TEST(TimeBudget, PonderhitWithoutMaximumKeepsOptimum) {
  TimeBudget zero{};  // as before any search, or after a clock of 0 or 1 ms
  rescale_on_ponderhit(zero);
  EXPECT_EQ(zero.target_ms, 0);
  TimeBudget b{};
  plan_time_budget(b, 0, 1, 0, 0, 0, false, 0, false);
  ASSERT_EQ(b.hard_limit_ms, 0);
  rescale_on_ponderhit(b);
  EXPECT_EQ(b.target_ms, 0);
}

}  // namespace
