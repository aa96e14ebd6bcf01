#include <gtest/gtest.h>

#include <climits>
#include <string>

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
    {"one 100ms", 100, 0, 0, 0, false, 0, false, 10, 20},
    {"one two hours", 7200000, 0, 0, 40, false, 0, false, 201555, 1209330},
    {"one no clock", 0, 0, 0, 10, false, 0, false, 0, 0},
    {"several 60s ply 0", 60000, 0, 0, 0, true, 0, false, 1278, 7910},
    {"several 60s ply 40", 60000, 0, 0, 40, true, 0, false, 1964, 11490},
    {"several 60s + 1s", 60000, 1000, 0, 20, true, 0, false, 2766, 16681},
    // The 20 ms floor of several workers never outruns the clock.
    {"several 5ms", 5, 0, 0, 30, true, 0, false, 0, 0},
    {"several 45ms", 45, 0, 0, 30, true, 0, false, 3, 12},
    {"several no clock", 0, 0, 0, 30, true, 0, false, 0, 0},
    // The overhead and the transfer reserve are kept back from this move as well.
    {"one 100ms overhead 90", 100, 0, 0, 0, false, 90, false, 0, 0},
    {"one 150ms overhead 90", 150, 0, 0, 0, false, 90, false, 5, 20},
    {"one 50ms overhead 100", 50, 1000, 0, 0, false, 100, false, 0, 0},
    {"several 60ms overhead 50", 60, 0, 0, 0, true, 50, false, 0, 0},
    {"one 500ms inc 2s overhead 300", 500, 2000, 0, 0, false, 300, false, 180, 180},
    // A low clock against the increment: less than one increment per move, at most half the clock.
    {"one 300ms + 100ms ply 80", 300, 100, 0, 80, false, 0, false, 47, 190},
    {"one 300ms + 100ms ponder", 300, 100, 0, 80, false, 0, true, 47, 190},
    {"several 300ms + 100ms ply 80", 300, 100, 0, 80, true, 0, false, 47, 190},
    {"one 2s + 100ms ply 80", 2000, 100, 0, 80, false, 0, false, 260, 1040},
    // With few moves to go the clock is shared out over them by the formula alone.
    {"one 300ms last move", 300, 0, 1, 80, false, 0, false, 270, 270},
    {"one 100ms last move", 100, 0, 1, 80, false, 0, false, 80, 80},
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

// Whatever the short clock, the maximum keeps the overhead and 20 ms for the transfer of the move
// off the clock, and neither figure is ever negative.
TEST(TimeBudget, ShortClocksKeepTheTransferReserve) {
  const int times[] = {0, 1, 19, 20, 21, 40, 60, 100, 150, 250, 400, 700, 1000, 2500};
  const int incs[] = {0, 10, 100, 1000};
  const int to_go[] = {0, 1, 2, 4, 5, 40};
  const int plies[] = {0, 40, 80, 300};
  const int overheads[] = {0, 10, 100};
  for (int time : times)
    for (int inc : incs)
      for (int mtg : to_go)
        for (int ply : plies)
          for (int ov : overheads)
            for (int several = 0; several < 2; ++several)
              for (int ponder = 0; ponder < 2; ++ponder) {
                TimeBudget b{};
                plan_time_budget(b, 0, time, inc, mtg, ply, several, ov, ponder);
                const int64_t room = std::max(time - ov - 20, 0);
                const std::string at = std::to_string(time) + "+" + std::to_string(inc) + " mtg " +
                                       std::to_string(mtg) + " ply " + std::to_string(ply) + " ov " +
                                       std::to_string(ov) + (several ? " several" : " one") + (ponder ? " ponder" : "");
                ASSERT_GE(b.target_ms, 0) << at;
                ASSERT_GE(b.hard_limit_ms, 0) << at;
                ASSERT_LE(b.hard_limit_ms, room) << at;
                ASSERT_LE(b.target_ms, room) << at;
              }
}

// A game at 10 s + 0.1 s played move by move: spending the optimum, the clock settles at several
// increments instead of running down; spending the maximum every time, it still keeps one increment.
TEST(TimeBudget, IncrementGameKeepsItsClock) {
  for (int several = 0; several < 2; ++several) {
    int64_t by_target = 10000, by_hard = 10000;
    for (int ply = 0; ply < 400; ply += 2) {
      TimeBudget b{};
      plan_time_budget(b, 0, int(by_target), 100, 0, ply, several, 0, false);
      by_target += 100 - b.target_ms;
      plan_time_budget(b, 0, int(by_hard), 100, 0, ply, several, 0, false);
      ASSERT_GE(by_hard - b.hard_limit_ms, 20) << "ply " << ply;
      by_hard += 100 - b.hard_limit_ms;
      ASSERT_GE(by_hard, 100) << "ply " << ply;
    }
    EXPECT_GE(by_target, 500) << several;
    EXPECT_LE(by_target, 1000) << several;
  }
}

// Very long games with several workers: the importance curve underflows far out, yet the budget
// stays finite, positive and within the clock, also with "Ponder" on; it is the same as at ply 1000.
TEST(TimeBudget, SeveralWorkersAtHugeGamePlies) {
  TimeBudget far{};
  plan_time_budget(far, 0, 60000, 0, 0, 1000, true, 0, true);
  for (int ply : {2742, 5482, 100000, INT32_MAX}) {
    TimeBudget b{};
    plan_time_budget(b, 0, 60000, 0, 0, ply, true, 0, true);
    EXPECT_GT(b.target_ms, 20) << ply;
    EXPECT_GT(b.hard_limit_ms, 20) << ply;
    EXPECT_LE(b.hard_limit_ms, 60000 - 20) << ply;
    EXPECT_LE(b.target_ms, 60000 - 20) << ply;
    EXPECT_EQ(b.target_ms, far.target_ms) << ply;
    EXPECT_EQ(b.hard_limit_ms, far.hard_limit_ms) << ply;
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
