/*
 * Checks evaluate() as a whole: colour symmetry, the early exits, contempt, fifty-move damping,
 * the stalemate guard and the caps on the endgame scale. Results are read from the returned score,
 * which is from the side to move's view, and from the eval_cache and eval_scale left in the
 * position's current record. A filled eval_cache is the sign that a full evaluation ran. Several
 * inputs live in the global worker_pool, so each test holds a PoolSettings object that puts them
 * back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval_support.h"

namespace {

// File plus eight times rank, with a1 = 0: "e5" gives 4 + 32 = 36.
int sq(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

// SCORE_NONE for both bounds stands for the full window, which rules out the lazy exit.
Score full_eval(Position& pos) { return evaluate(pos, SCORE_NONE, SCORE_NONE); }

// Resets on entry as well as on exit, so a test depends neither on what ran before it nor on
// reaching its end: the destructor also runs when an ASSERT returns early.
struct PoolSettings {
  PoolSettings() { reset(); }
  ~PoolSettings() { reset(); }
  static void reset() {
    worker_pool.contempt = 0;
    worker_pool.root_side = WHITE;
    worker_pool.tactical_mode = false;
    worker_pool.fifty_move_distance = 50;
  }
};

// The entry with a halfmove clock of 70 lies beyond the fifty_move_distance of 50 and so brings in
// the damping; the two with the pawn on h3 sit on either side of the stalemate guard.
const char* const SYMMETRY_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 b - - 3 11",
    "2kr3r/ppp2ppp/2n5/3q4/1b1P4/2N2N2/PPQ2PPP/R3KB1R w KQ - 0 12",
    "6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - - 0 40",
    "8/5pk1/6p1/8/2b5/8/P4PPP/2B3K1 b - - 0 35",
    "2b1k3/8/8/8/8/8/P7/2B1K3 w - - 0 1",
    "4k3/8/8/8/8/8/P7/4KB2 w - - 0 1",
    "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1",
    "r7/8/8/8/8/np5p/1P3k1P/7K w - - 0 1",
    "r7/8/8/8/8/1p5p/1P3k1P/7K w - - 0 1",
    "r3k2r/pP3ppp/8/8/8/8/P4pPP/R3K2R w KQkq - 0 20",
    "3r2k1/1p3ppp/p7/8/8/P7/1P3PPP/3R2K1 w - - 70 60",
    "8/2p5/8/1P6/8/8/4k3/K7 w - - 0 1",
};

// Mirroring swaps the side to move along with the colours, so the scores must be equal, not
// negated. Comparing eval_scale also catches a difference that the final score happens to hide.
TEST(EvalDriver, ColourMirroredTwinsScoreAlikeForTheirSideToMove) {
  PoolSettings settings;
  EvalBoard board, twin;
  for (bool tactical : {false, true}) {
    worker_pool.tactical_mode = tactical;
    for (const char* fen : SYMMETRY_FENS) {
      const std::string mirrored = mirror_fen(fen);
      SCOPED_TRACE(std::string(fen) + " / " + mirrored);
      Position& pos = board.set(fen);
      Position& other = twin.set(mirrored);
      EXPECT_EQ(full_eval(pos), full_eval(other));
      EXPECT_EQ(pos.state->eval_scale, other.state->eval_scale);
    }
  }
}

// Every child of every standard perft position, against its colour-mirrored twin.
TEST(EvalDriver, PerftPositionChildrenScoreLikeTheirMirroredTwins) {
  PoolSettings settings;
  std::ifstream in("tests/data/perft/standard.txt");
  ASSERT_TRUE(in.is_open()) << "missing test data: tests/data/perft/standard.txt (tests run from the project root)";
  std::set<std::string> fens;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') fens.insert(line.substr(0, line.find(';')));
  EvalBoard board, twin;
  ScoredMove moves[MAX_MOVES];
  int compared = 0;
  for (const std::string& fen : fens) {
    Position& pos = board.set(fen);
    const int count = int(pos.generate_legal(moves) - moves);
    for (int i = 0; i < count; ++i) {
      // The board is set afresh for each child instead of taking the move back. The moves and
      // their count were stored beforehand, so resetting the position does not disturb the loop.
      Position& child = board.set(fen);
      child.make_move(moves[i].move);
      const std::string child_fen = position_to_fen(child);
      SCOPED_TRACE(child_fen);
      ASSERT_EQ(full_eval(child), full_eval(twin.set(mirror_fen(child_fen))));
      ++compared;
    }
  }
  // Keeps the test from passing on an empty or badly shortened data file.
  EXPECT_GT(compared, 1000);
}

// The score of 15160 lies far above the window -100 to 100 yet comes back unclamped, and contempt
// is not added to it either.
TEST(EvalDriver, ValueFunctionResultIsReturnedUnchangedForAnyWindow) {
  PoolSettings settings;
  EvalBoard board;
  Position& pos = board.set("3k4/8/3K4/3P4/8/8/8/8 w - - 0 1");
  EXPECT_EQ(evaluate(pos, -100, 100), 15160);
  EXPECT_EQ(evaluate(pos, SCORE_NONE, SCORE_NONE), 15160);
  worker_pool.contempt = 20;
  EXPECT_EQ(evaluate(pos, -100, 100), 15160);
}

TEST(EvalDriver, LazyExitWorksFromTheFullyEvaluatedParent) {
  PoolSettings settings;
  EvalBoard board;
  Position& pos = board.set("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
  // The first record has no parent record to exit from; a full evaluation fills its cache.
  EXPECT_EQ(pos.state->eval_cache, EVAL_CACHE_NONE);
  // The lazy exit builds on the parent's cache, so the parent must be fully evaluated before the
  // move is made.
  full_eval(pos);
  const PlyState* parent = pos.state;
  ASSERT_NE(parent->eval_cache, EVAL_CACHE_NONE);

  pos.make_move(make_move_value(Square(sq("f3")), Square(sq("e5"))));  // wins a pawn
  const MaterialRecord* rec = probe_material(pos);
  // White's view, in eighths of a point: the parent's cached value plus the new material balance,
  // weighted by the parent's scale in 200ths.
  const int v = parent->eval_cache + (parent->eval_scale * rec->material) / 200;
  const int lazy = -v / 8 + 24;  // black to move
  // The window lies 1000 above the lazy value, and the cache is still empty afterwards, so the
  // full evaluation was skipped. The next call does the same from below. Both must come before the
  // full evaluation, which fills the cache.
  EXPECT_EQ(evaluate(pos, lazy + 1000, lazy + 1001), lazy);
  EXPECT_EQ(pos.state->eval_cache, EVAL_CACHE_NONE);
  EXPECT_EQ(evaluate(pos, lazy - 1001, lazy - 1000), lazy);
  // A window around the lazy value, and the full window, evaluate fully.
  evaluate(pos, lazy - 1000, lazy + 1000);
  EXPECT_NE(pos.state->eval_cache, EVAL_CACHE_NONE);
}

TEST(EvalDriver, NoLazyExitWithAPawnOnTheSeventhOrFewPieces) {
  PoolSettings settings;
  const char* fens[] = {
      "r3k3/1P3ppp/8/8/8/8/5PPP/R2QK2R w KQq - 0 1",   // white pawn on rank 7 after the move
      "4k3/5ppp/8/8/8/8/5PPP/R3K3 w Q - 0 1",          // non-pawn weight 64 only
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    EvalBoard board;
    Position& pos = board.set(fen);
    // Fills the parent's cache, so that a missing parent value cannot be what prevents the lazy
    // exit.
    full_eval(pos);
    pos.make_move(make_move_value(Square(sq("h2")), Square(sq("h3"))));
    // A window this far above the score would otherwise invite the lazy exit; the filled cache
    // shows that it was refused.
    evaluate(pos, 14000, 14001);
    EXPECT_NE(pos.state->eval_cache, EVAL_CACHE_NONE);
  }
}

TEST(EvalDriver, ContemptFavoursTheRootSideOnlyWhenSet) {
  PoolSettings settings;
  EvalBoard board;
  Position& pos = board.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const Score neutral = full_eval(pos);
  // With contempt at 0 the root side must make no difference.
  worker_pool.root_side = BLACK;
  EXPECT_EQ(full_eval(pos), neutral);
  // Full amount: 10 * 8 * 30 points * d2 / 200 with d2 = 232 * 115 / 128 = 208, that is 2496 eighths.
  worker_pool.contempt = 10;
  worker_pool.root_side = WHITE;
  EXPECT_NEAR(full_eval(pos) - neutral, 2496 / 8, 1);
  worker_pool.root_side = BLACK;
  EXPECT_NEAR(full_eval(pos) - neutral, -2496 / 8, 1);
}

// The expected factor is 256 - 5 * (h - 50) over 256, for h above 50: 251 at 51, 6 at 100 and 1 at
// 101. At 102 it would be -4, which must become 0 and not a score of the opposite sign.
TEST(EvalDriver, FiftyMoveDampingNeverTurnsTheSign) {
  PoolSettings settings;
  EvalBoard board;
  auto at = [&](int h) {
    return full_eval(board.set("3r2k1/8/8/8/8/8/1P3PPP/3RRNK1 w - - " + std::to_string(h) + " 60"));
  };
  const Score base = at(0);
  // A base above 500 leaves at least 1 after division by 256, so the value at 101 differs from the
  // zero at 102.
  ASSERT_GT(base, 500);
  EXPECT_EQ(at(50), base);
  EXPECT_EQ(at(51), base * 251 / 256);
  EXPECT_EQ(at(100), base * 6 / 256);
  EXPECT_EQ(at(101), base * 1 / 256);
  EXPECT_EQ(at(102), 0);
  EXPECT_EQ(at(400), 0);
}

TEST(EvalDriver, StalemateGuardZeroesAStuckPawnSide) {
  PoolSettings settings;
  EvalBoard board;
  // White has no move: both pawns are blocked, and the black king covers g1 and g2.
  EXPECT_EQ(full_eval(board.set("r7/8/8/8/8/1p5p/1P3k1P/7K w - - 0 1")), 0);
  // bxa3 is available, from the b-file toward the a-file.
  EXPECT_LT(full_eval(board.set("r7/8/8/8/8/np5p/1P3k1P/7K w - - 0 1")), -300);
  // A free king square (g1).
  EXPECT_LT(full_eval(board.set("r7/8/8/8/8/1p5p/1P2k2P/7K w - - 0 1")), -300);
}

TEST(EvalDriver, OppositeBishopsAloneCapTheEndgameScale) {
  PoolSettings settings;
  EvalBoard board;
  // The KBPKB scaling function has no opinion here (the black bishop never reaches a7 or a8), so the
  // material-table scale of 100 meets the opposite-bishop rule.
  Position& pos = board.set("7k/8/P7/5b2/8/8/8/2B1K3 w - - 0 1");
  const int d0 = probe_material(pos)->drawish;
  full_eval(pos);
  // The rule is a cap, not a fixed value: a table scale already below 24 stays.
  EXPECT_EQ(pos.state->eval_scale, d0 < 24 ? d0 : 24);
}

TEST(EvalDriver, FewPawnsInFrontOfTheWeakKingCapTheEndgameScale) {
  PoolSettings settings;
  EvalBoard board;
  // Full pieces, two white pawns against one: drawish 1.16 * 0.7 = 162.
  Position& ahead = board.set("rnbqkbnr/p7/8/8/3PP3/8/8/RNBQKBNR w KQkq - 0 1");
  // The scale is in 200ths: 0.812 * 200 = 162.4, cut to 162.
  ASSERT_EQ(probe_material(ahead)->drawish, 162);
  full_eval(ahead);
  // 2 * (22 + 58) = 160, just under the table's 162, so the two outcomes can be told apart.
  EXPECT_EQ(ahead.state->eval_scale, 2 * (11 * 2 + 58));
  // Pawns off the king's files leave the scale alone.
  Position& aside = board.set("rnbqkbnr/p7/8/8/6PP/8/8/RNBQKBNR w KQkq - 0 1");
  full_eval(aside);
  EXPECT_EQ(aside.state->eval_scale, 162);
}

}  // namespace
