/*
 * Checks how a strength setting weakens play: the conversion between rating and strength, the
 * noisy choice among finished root lines, and the pool settings that a search derives from the
 * options. Further tests follow the fifty-move distance into the key table and the search result.
 * The tests set options by name or write the pool and root lines directly, run the picker or a
 * real search, and read the shared globals back. Because those globals outlive a test, the fixture
 * puts the changed options back after each of its tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/zobrist.h"
#include "search/strength.h"
#include "uci/handlers.h"
#include "search_fixture.h"

namespace {

// Slot 0 must hold the MainWorker, because static_cast does not check the type.
MainWorker& main_worker() { return *static_cast<MainWorker*>(worker_pool.workers[0]); }

// The name must belong to an existing option, since the lookup result is dereferenced directly.
void set_option(const char* name, const std::string& value) { option_assign(*find_option(name), value); }

// Options that these tests change go back to their defaults afterwards.
struct StrengthOptions : ::testing::Test {
  void SetUp() override { ensure_search_setup(); }
  void TearDown() override {
    set_option("Strength", "100");
    set_option("UCI_LimitStrength", "false");
    set_option("UCI_Elo", "3200");
    set_option("FiftyMoveDistance", "50");
    set_option("MultiPV", "1");
    // Assigned only when a test has changed the thread count, so the other tests leave the pool as
    // it is.
    if (worker_pool.count != 1) set_option("Threads", "1");
  }
};

// Up to 2300 a strength point takes 30 and above it 14, both rounded down: 829 gives 29 / 30 = 0,
// 2314 gives 50 + 14 / 14 = 51, and 2999 gives 50 + 699 / 14 = 99. Inputs outside 800 to 3000
// clamp to 0 or 100.
TEST(StrengthTables, EloToStrength) {
  const struct {
    int x, strength;
  } cases[] = {{-200, 0}, {800, 0}, {801, 0}, {829, 0}, {830, 1}, {1800, 33}, {2300, 50},
               {2301, 50}, {2314, 51}, {3000, 100}, {2999, 99}, {3001, 100}, {5000, 100}};
  for (const auto& c : cases) EXPECT_EQ(elo_to_strength(c.x), c.strength) << "x " << c.x;
}

// The margin shrinks as strength grows. Between 10 and 30 it loses 4 a point, so 11 gives 200 - 4
// = 196 and 30 gives 120.
TEST(StrengthTables, StrengthToEloAndMargin) {
  const struct {
    int s, elo, margin;
  } cases[] = {{0, 800, 400}, {10, 1100, 200}, {11, 1130, 196}, {30, 1700, 120}, {31, 1730, 118},
               {50, 2300, 80}, {51, 2314, 78}, {60, 2440, 60}, {61, 2454, 60}, {99, 2986, 22}, {100, 3000, 20}};
  for (const auto& c : cases) {
    EXPECT_EQ(strength_to_elo(c.s), c.elo) << "s " << c.s;
    EXPECT_EQ(weakening_margin(c.s), c.margin) << "s " << c.s;
  }
}

// The generator written out once more, to follow the choice step by step.
uint64_t next_noise(uint64_t& x) {
  // The shifts advance the caller's state through the reference. A zero state would stay zero for
  // good, so seeds must be nonzero.
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  // The product is not stored back into the state; its low ten bits give a draw from 0 to 1023.
  return (x * 0x2545F4914F6CDD1DULL) & 1023;
}

void set_lines(MainWorker& main, std::initializer_list<Score> scores) {
  main.root.count = int(scores.size());
  int i = 0;
  for (Score s : scores) {
    RootLine& line = main.root.lines[i];
    line.score = s;
    line.pv_length = 1;
    // The tag 100 + index still tells which slot a line came from after the picker has exchanged
    // lines.
    line.pv[0] = uint32_t(100 + i++);
  }
}

TEST_F(StrengthOptions, NoisyChoiceFollowsTheGeneratorAndCarriesItsState) {
  MainWorker& main = main_worker();
  worker_pool.strength = 0;
  worker_pool.multi_pv = 4;
  const uint64_t seeds[] = {1, 0x9E3779B97F4A7C15ULL, 123456789};
  for (uint64_t seed : seeds) {
    set_lines(main, {40, 40, 40, 40});
    weakening_seed = seed;
    uint64_t x = seed;
    int expected = 0;
    int64_t best = 0;
    for (int i = 0; i < 4; ++i) {
      // Strength 0 has a margin of 400, so the bonus runs from 0 to 399: a draw of 512 adds 200.
      // With equal scores the noise alone decides.
      const int64_t d = 40 + int64_t(next_noise(x)) * 400 / 1024;
      // Only a strictly greater sum replaces the choice, so a tie keeps the earlier line.
      if (i == 0 || d > best) best = d, expected = i;
    }
    pick_weakened_root_move(main);
    EXPECT_EQ(main.root.lines[0].pv[0], uint32_t(100 + expected)) << "seed " << seed;
    EXPECT_EQ(weakening_seed, x) << "the state moves on by one step per line looked at";
    if (expected != 0) {
      EXPECT_EQ(main.root.lines[expected].pv[0], 100u) << "the lines are exchanged";
    }
  }
}

TEST_F(StrengthOptions, NoisyChoiceStaysWithinTheMargin) {
  MainWorker& main = main_worker();
  worker_pool.multi_pv = 2;
  weakening_seed = 77;
  int weaker_chosen[2] = {0, 0};
  for (int round = 0; round < 400; ++round) {
    for (int k = 0; k < 2; ++k) {
      worker_pool.strength = k == 0 ? 99 : 0;
      // At 99 the margin is 22, so the bonus is at most 1023 * 22 / 1024 = 21 and 70 + 21 never
      // reaches 100. At 0 the weaker line can rise to -200 + 399 = 199 and win.
      set_lines(main, {100, Score(k == 0 ? 70 : -200)});  // 30 below at strength 99, 300 at 0
      pick_weakened_root_move(main);
      weaker_chosen[k] += main.root.lines[0].pv[0] == 101;
    }
  }
  EXPECT_EQ(weaker_chosen[0], 0);
  EXPECT_GT(weaker_chosen[1], 0);
}

TEST_F(StrengthOptions, OnlyTheSearchedLinesTakePart) {
  MainWorker& main = main_worker();
  worker_pool.strength = 0;
  worker_pool.multi_pv = 20;
  set_lines(main, {-500, 900, 900});
  // If a 900 line counted, it would win every round, as -500 + 399 stays far below it.
  main.root.count = 1;  // the lines after the first are left over from an earlier root
  for (int round = 0; round < 50; ++round) {
    pick_weakened_root_move(main);
    ASSERT_EQ(main.root.lines[0].pv[0], 100u);
  }
  set_lines(main, {-500, 900, 900});
  main.root.lines[1].pv_length = 0;  // a line without moves ends the look
  for (int round = 0; round < 50; ++round) {
    pick_weakened_root_move(main);
    ASSERT_EQ(main.root.lines[0].pv[0], 100u);
  }
}

// The search settings that a strength below 100 brings, read from the pool after a search.
struct ConcurrencyStrength : StrengthOptions {};

// Weakened rows use one worker of the four and more lines than MultiPV asks for. Their node limits
// fit 600 doubled once per five points: 50 gives 600 << 10 = 614400. UCI_Elo 2000 gives 33, which
// elo_to_strength returns for 1800, so the option's scale lies 200 higher.
TEST_F(ConcurrencyStrength, WeakenedSearchSettingsWithFourThreads) {
  set_option("Threads", "4");
  set_option("MultiPV", "1");
  const struct {
    const char* strength;
    bool limit_by_elo;
    const char* elo;
    int expected_strength, lines;
    int64_t node_limit;
  } cases[] = {
      {"50", false, "3200", 50, 9, 614400},
      {"0", false, "3200", 0, 20, 600},
      {"100", true, "2000", 33, 11, 600 << 6},
      {"100", true, "3200", 100, 1, 0},
  };
  for (const auto& c : cases) {
    set_option("Strength", c.strength);
    set_option("UCI_LimitStrength", c.limit_by_elo ? "true" : "false");
    set_option("UCI_Elo", c.elo);
    Position& pos = main_position("r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    search_to_depth(pos, 2);
    EXPECT_EQ(worker_pool.strength, c.expected_strength) << c.strength << " " << c.elo;
    EXPECT_EQ(worker_pool.workers_used, c.expected_strength == 100 ? 4 : 1);
    EXPECT_EQ(worker_pool.multi_pv, c.lines);
    EXPECT_EQ(worker_pool.strength_node_limit, c.node_limit);
    EXPECT_EQ(worker_pool.iteration_step, 8);
  }
}

bool is_legal_in(Position& pos, Move m) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  return std::any_of(list, end, [m](const ScoredMove& e) { return e.move == m; });
}

// Whatever the noise, the move played is a legal one whose score lies within the margin of the
// best searched line.
TEST_F(StrengthOptions, WeakenedMoveIsLegalAndCloseToTheBest) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/5pk1/6p1/8/3R4/6P1/r4PKP/8 w - - 0 40",
      "8/8/8/8/8/5k2/1r6/7K w - - 0 1",  // a single legal move
  };
  const int strengths[] = {0, 30, 99};
  weakening_seed = 4242;
  for (int s : strengths) {
    set_option("Strength", std::to_string(s));
    for (const char* fen : fens) {
      Position& pos = main_position(fen);
      MainWorker& main = *search_to_depth(pos, 3);
      const RootLineList& root = main.root;
      const Move played = Move(root.lines[0].pv[0]);
      EXPECT_TRUE(is_legal_in(pos, played)) << fen << " s " << s;
      // The chosen line has been moved into slot 0, so the best score may now sit in a later slot.
      Score best = root.lines[0].score;
      for (int i = 1; i < worker_pool.multi_pv; ++i) best = std::max(best, root.lines[i].score);
      // The comparison is strict because the bonus is always smaller than the margin.
      EXPECT_GT(root.lines[0].score, best - weakening_margin(s)) << fen << " s " << s;
      if (root.count == 1) {
        EXPECT_EQ(played, make_move_value(7, 6)) << "the only move, h1g1";
      }
    }
  }
}

// The expected zero entries are half the distance above 25, rounded up: 40 gives 15 / 2, so 8, and
// 25 or less gives none.
TEST_F(StrengthOptions, FiftyMoveDistanceSetsTheKeyTable) {
  const struct {
    const char* value;
    int zero_entries;
  } cases[] = {{"25", 0}, {"5", 0}, {"40", 8}, {"26", 1}, {"50", 13}};
  for (const auto& c : cases) {
    set_option("FiftyMoveDistance", c.value);
    for (int k = 0; k < 32; ++k)
      EXPECT_EQ(halfmove_keys[k], k < c.zero_entries ? 0 : 0x0001000100010001ULL << k) << c.value << " k " << k;
  }
}

// The rows fit the larger of the option and the moves already counted plus 5, capped at 50: clock
// 60 gives 30 + 5 = 35, and clock 100 would give 55, so 50.
TEST_F(StrengthOptions, FiftyMoveDistanceSetsTheSearchDistance) {
  const struct {
    const char* value;
    int halfmove_clock, distance;
  } cases[] = {{"20", 60, 35}, {"20", 100, 50}, {"20", 0, 20}, {"5", 0, 5}, {"50", 3, 50}};
  for (const auto& c : cases) {
    set_option("FiftyMoveDistance", c.value);
    Position& pos = main_position("8/8/8/4k3/8/8/8/R3K3 w - - " + std::to_string(c.halfmove_clock) + " 80");
    search_to_depth(pos, 1);
    EXPECT_EQ(worker_pool.fifty_move_distance, c.distance) << c.value << " " << c.halfmove_clock;
  }
}

// A short distance turns a won rook ending into a draw for the search.
TEST_F(StrengthOptions, ShortFiftyMoveDistanceDrawsTheSearch) {
  Score scores[2];
  const char* values[2] = {"50", "5"};
  for (int k = 0; k < 2; ++k) {
    set_option("FiftyMoveDistance", values[k]);
    // Without clearing, the second search could reuse results stored under the longer distance.
    clear_search_state();
    Position& pos = main_position("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
    scores[k] = search_to_depth(pos, 12)->root.lines[0].score;
  }
  EXPECT_GT(scores[0], 400);
  EXPECT_LT(scores[1], 100);
}

// The tuning setters sit beside the strength handlers: each writes its own entry only.
TEST(StrengthTuningSetters, EachSetterWritesItsOwnEntry) {
  ensure_search_setup();
  OptionRecord value = make_spin_option(300, 0, 1000, nullptr);
  value.current_value = "300";
  tuning_setters[7](value);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(tuning_values[i], i == 7 ? 300 : 256) << i;
  // This test has no fixture to restore the shared array, so it writes the default 256 back
  // itself.
  value.current_value = "256";
  tuning_setters[7](value);
  EXPECT_EQ(tuning_values[7], 256);
}

}  // namespace
