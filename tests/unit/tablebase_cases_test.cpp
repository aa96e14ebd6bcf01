// Syzygy probes on positions whose values are known: captures, pawn moves and en passant that the
// tables do not cover, bare kings, mates and the endings whose results every player knows.
#include <gtest/gtest.h>

#include "tablebase_support.h"

TEST(TablebaseCases, KnownPositions) {
  ensure_test_tables();
  struct Case {
    const char* fen;
    int wdl;
    int dtz;
    int capture_search;   // value without en passant
    int capture_success;  // 2: decided by a capture before any lookup of the position itself
  };
  const Case cases[] = {
      // The rook takes the knight into a won KRvK: no DTZ lookup.
      {"8/8/8/8/3n4/8/6k1/K2R4 w - - 0 1", 2, 1, 2, 2},
      // The pawn runs: a winning pawn move gives DTZ 1.
      {"8/8/8/8/8/k7/4P3/4K3 w - - 0 1", 2, 1, 2, 1},
      {"8/8/8/8/8/k7/4P3/4K3 b - - 0 1", -2, -12, -2, 1},
      // Only the en-passant capture wins; without it the position is lost.
      {"K7/8/8/1k2Pp2/8/8/8/8 w - f6 0 1", 2, 1, -2, 1},
      // Stalemate but for the en-passant capture, which loses the pawn and the game.
      {"7k/5Q2/8/8/3pP3/3K4/8/8 b - e3 0 1", -2, -1, 0, 1},
      // Bare kings never reach a table.
      {"8/8/8/4k3/8/8/8/K7 w - - 0 1", 0, 0, 0, 1},
      {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", 2, 58, 2, 1},
      {"8/8/8/4k3/8/8/8/KNN5 w - - 0 1", 0, 0, 0, 1},
      // Mated by two knights: the loss is immediate.
      {"k7/2N5/NK6/8/8/8/8/8 b - - 0 1", -2, -1, -2, 1},
  };
  TestBoard b;
  for (const Case& c : cases) {
    Position& pos = b.set(c.fen);
    int success = 1;
    EXPECT_EQ(syzygy_capture_search(pos, -2, 2, success), c.capture_search) << c.fen;
    EXPECT_EQ(success, c.capture_success) << c.fen;
    EXPECT_EQ(wdl_of(pos), c.wdl) << c.fen;
    EXPECT_EQ(dtz_of(pos), c.dtz) << c.fen;
  }
}

// A won line played out by the distances: every ply brings the mate one ply closer.
TEST(TablebaseCases, DistanceFallsByOnePlyAlongTheWinningLine) {
  ensure_test_tables();
  TestBoard b("8/8/8/8/8/2k5/8/KR6 w - - 0 1");
  Position& pos = b.pos;
  int d = dtz_of(pos);
  ASSERT_GT(d, 2);
  const int start = d;
  int plies = 0;
  for (;;) {
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = pos.generate_legal(list);
    if (end == list) break;
    // The winner takes the shortest distance, the loser the longest.
    Move best = NO_MOVE;
    int best_child = 0;
    for (ScoredMove* e = list; e != end; ++e) {
      pos.make_move(e->move);
      const int c = dtz_of(pos);
      pos.unmake_move(e->move);
      if (best == NO_MOVE || (d > 0 ? (c < 0 && (best_child >= 0 || c > best_child)) : c > best_child)) {
        best = e->move;
        best_child = c;
      }
    }
    // A mate in one has distance 1 and the mated side -1.
    ASSERT_EQ(std::abs(best_child), std::max(std::abs(d) - 1, 1)) << position_to_fen(pos);
    ASSERT_EQ(best_child > 0, d < 0) << position_to_fen(pos);
    pos.make_move(best);
    d = best_child;
    ++plies;
    ASSERT_LE(plies, 100);
  }
  EXPECT_TRUE(pos.state->checkers);
  EXPECT_EQ(d, -1);
  EXPECT_EQ(plies, start);
}
