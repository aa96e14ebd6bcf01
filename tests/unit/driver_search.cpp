/*
 * Drives the search through the global worker_pool and checks what the driver makes of it: whether
 * the game history survives analysis, how PV lines are printed, which worker's result is chosen,
 * and how a ponder search ends on "ponderhit". The tests write straight into shared state
 * (worker_pool, search_limits, time_budget, the main worker's root lines), so each one calls
 * ensure_search_setup() before touching it. Two tests run searches to a fixed depth, two need no
 * search, and the last starts searches asynchronously and watches the main worker's searching
 * flag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "search/driver.h"
#include "search/report.h"
#include "search/time_budget.h"
#include "search_fixture.h"
#include "uci/text.h"

namespace {

// Returns false after ms unsuccessful looks about a millisecond apart, so the real wait can be
// longer than ms.
bool main_worker_idle_within(int ms) {
  SearchWorker* w = worker_pool.workers[0];
  for (int i = 0; i < ms; ++i) {
    {
      // The inner block releases the lock before the sleep; holding it while sleeping would keep
      // the worker from taking it to change its state.
      std::lock_guard<std::mutex> guard(w->lock);
      if (!w->searching) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Plays the moves on the main position itself, so that the records of the earlier plies stay on
// its stack, and advances plies_played by hand after each move.
Position& position_after(const char* fen, const std::vector<const char*>& moves) {
  Position& pos = main_position(fen);
  for (const char* text : moves) {
    const Move m = pos.parse_uci_move(text);
    EXPECT_NE(m, NO_MOVE) << text;
    pos.make_move(m);
    pos.plies_played++;
  }
  return pos;
}

TEST(DriverSearch, AnalysisLeavesGameRepetitionsVisible) {
  ensure_search_setup();
  // The knights go out and back, so the start position returns after four plies, and the fifth and
  // sixth plies repeat the first and second.
  Position& pos = position_after("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                 {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"});
  // Copied before any search, from the bottom of the stack up to and including the current record.
  // The second round then starts from whatever the first search left behind.
  std::vector<uint64_t> keys;
  for (PlyState* st = pos.data->stack; st <= pos.state; ++st) keys.push_back(st->key);
  for (int round = 0; round < 2; ++round) {
    search_to_depth(pos, 3);
    int i = 0;
    for (PlyState* st = pos.data->stack; st <= pos.state; ++st, ++i) EXPECT_EQ(st->key, keys[i]) << "record " << i;
  }
}

TEST(DriverOutput, PvLinesShowTheirLengthScoreAndBound) {
  ensure_search_setup();
  Position& pos = main_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  search_to_depth(pos, 1);
  MainWorker& main = *static_cast<MainWorker*>(worker_pool.workers[0]);
  Position& root = *main.position;
  worker_pool.iteration_step = 9;
  worker_pool.strength = 100;
  // Squares count from a1 = 0 along the ranks, so 12 is e2 and 28 is e4.
  const Move e2e4 = make_move_value(12, 28);
  // The window passed below is -100 to 100. For the line in search (index 0), 120 reads as a lower
  // bound, -120 as an upper bound and 0 as exact; index 999 matches no line.
  struct Case {
    int pv_length, shown_depth;
    Score score;
    int line_in_search;
    int moves_printed;  // -1: the line is not printed
    const char* bound;
  } cases[] = {
      {20, 10, 50, 999, 16, ""},
      {12, 10, 50, 999, 10, ""},
      {9, 10, 50, 999, 9, ""},
      {3, 4, 120, 0, 3, " lowerbound"},
      {3, 4, -120, 0, 3, " upperbound"},
      {3, 4, 0, 0, 3, ""},
      {3, 4, -SCORE_NONE, 999, -1, ""},  // failed low: no score of its own, never shown as a mate
  };
  for (const Case& c : cases) {
    main.root.count = 1;
    worker_pool.multi_pv = 1;
    RootLine& line = main.root.lines[0];
    // Stored depth is in units of iteration_step, which is 9 here: a shown depth of 10 is stored
    // as 90.
    line.depth = c.shown_depth * 9;
    // Both scores get the same value, so the expectation holds whichever of them the formatter
    // prints.
    line.score = line.prior_score = c.score;
    line.pv_length = c.pv_length;
    for (int i = 0; i < c.pv_length; ++i) line.pv[i] = e2e4;
    time_budget.start_ms = steady_ms();
    const std::string text = format_pv_lines(root, -100, 100, c.line_in_search);
    if (c.moves_printed < 0) {
      EXPECT_EQ(text, "") << c.pv_length;
      continue;
    }
    const std::string prefix = "info multipv 1 depth " + std::to_string(c.shown_depth) + " seldepth ";
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_NE(text.find(" score " + score_to_uci(c.score) + c.bound + " time "), std::string::npos) << text;
    size_t moves = 0;
    // The space in " pv" keeps the search from stopping inside "multipv". Each further find starts
    // one character past the last hit.
    for (size_t at = text.find(" pv"); (at = text.find(" e2e4", at + 1)) != std::string::npos;) ++moves;
    EXPECT_EQ(int(moves), c.moves_printed) << text;
    const size_t nps = text.find(" nps ");
    ASSERT_NE(nps, std::string::npos);
    // Skips the five characters of " nps " and reads up to the next space. The rate must be 0 or a
    // whole number of thousands.
    const std::string rate = text.substr(nps + 5, text.find(' ', nps + 5) - nps - 5);
    EXPECT_TRUE(rate == "0" || (rate.size() >= 4 && rate.substr(rate.size() - 3) == "000")) << text;
  }
}

// With several workers a helper replaces the main worker's line only when it searched deeper and
// scored higher; the hash line that a cut-short easy-move check left in front was not searched at
// all, so any finished helper iteration replaces it.
TEST(DriverResult, HelperReplacesTheHashLineOfACutShortEasyMoveCheck) {
  ensure_search_setup();
  // workers[1] exists only once the pool has been grown to two.
  set_worker_count(worker_pool, 2);
  MainWorker& main = *static_cast<MainWorker*>(worker_pool.workers[0]);
  SearchWorker& helper = *worker_pool.workers[1];
  worker_pool.workers_used = 2;
  worker_pool.strength = 100;
  worker_pool.multi_pv = 1;
  search_limits = SearchLimits{};
  main.easy_move_taken = false;
  main.root.count = 2;
  main.root.lines[0].pv[0] = make_move_value(12, 28);
  main.root.lines[0].score = 40;
  main.root.lines[0].depth = 200;
  main.finished_depth = 0;
  helper.root.count = 2;
  helper.root.lines[0].pv[0] = make_move_value(11, 27);
  helper.root.lines[0].score = -30;
  helper.finished_depth = 72;
  struct Case {
    bool cut;
    int helper_depth;
    const SearchWorker* expected;
  };
  // The helper scores -30 against 40, so without the cut its greater depth is not enough. With the
  // cut, depth 72 wins despite the lower score, while depth 0 means no finished iteration and the
  // main worker stays.
  for (const Case c : {Case{false, 72, &main}, Case{true, 72, &helper}, Case{true, 0, &main}}) {
    main.easy_check_cut = c.cut;
    helper.finished_depth = c.helper_depth;
    EXPECT_EQ(choose_result(main, false), c.expected) << "cut " << c.cut << ", helper depth " << c.helper_depth;
  }
  main.easy_check_cut = false;
  set_worker_count(worker_pool, 1);
}

TEST(DriverPonderhit, WithoutSearchChangesNothing) {
  ensure_search_setup();
  wait_until_idle(worker_pool.workers[0]);
  // Starts from an empty budget, so a target computed by mistake would show up as a nonzero
  // target_ms.
  time_budget = TimeBudget{};
  const uint8_t age = hash_table.age;
  handle_ponderhit();
  EXPECT_EQ(hash_table.age, age);
  EXPECT_EQ(time_budget.target_ms, 0);
}

// A "ponderhit" that meets the moment the finished ponder search decides to wait must still end it.
TEST(ConcurrencyDriver, PonderhitNeverLostAgainstTheWaitDecision) {
  ensure_search_setup();
  Position& pos = main_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (int round = 0; round < 60; ++round) {
    SearchLimits limits{};
    limits.start_ms = steady_ms();
    limits.ponder = 1;
    limits.depth = 1 + round % 3;
    start_search(worker_pool, pos, limits);
    // Sweeps the delay from 0 to 899 microseconds in steps of 37 that wrap (round 24 waits 888,
    // round 25 waits 25), so the "ponderhit" lands before, around and after the end of searches of
    // depth 1 to 3.
    std::this_thread::sleep_for(std::chrono::microseconds(round * 37 % 900));
    handle_ponderhit();
    // Stops the test on failure, since the next round would otherwise start a search on a worker
    // that is still busy.
    ASSERT_TRUE(main_worker_idle_within(5000)) << "round " << round;
  }
}

}  // namespace
