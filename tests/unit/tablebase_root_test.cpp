// The root tablebase filter: the searches play a move that the tables approve.
#include <gtest/gtest.h>

#include "search/tablebase_hooks.h"
#include "search_fixture.h"
#include "tablebase_search_support.h"
#include "tablebase_support.h"
#include "tablebases/tb_scores.h"

namespace {

MainWorker* search(const char* fen, int depth) {
  Position& root = main_position(fen);
  testing::internal::CaptureStdout();
  MainWorker* main = search_to_depth(root, depth);
  testing::internal::GetCapturedStdout();
  return main;
}

int child_dtz(const char* fen, Move m) {
  TestBoard b(fen);
  b.pos.make_move(m);
  return dtz_of(b.pos);
}

}  // namespace

// A won root is played at once on the move that reaches the next zeroing move soonest.
TEST(TablebaseRoot, WonRootPlaysTheShortestWin) {
  TablesOn on;
  const char* fen = "8/8/8/8/8/2k5/8/KR6 w - - 0 1";
  MainWorker* main = search(fen, 12);
  ASSERT_EQ(main->root.count, 1);
  const RootLine& line = main->root.lines[0];
  EXPECT_EQ(line.depth, worker_pool.iteration_step);
  EXPECT_EQ(line.score, 30000 - 27);
  EXPECT_TRUE(tb_root_hit);
  EXPECT_EQ(tb_probe_limit, 0);
  TestBoard b(fen);
  int shortest = 1000;
  for (Move m : b.legal()) {
    const int d = child_dtz(fen, m);
    if (d < 0) shortest = std::min(shortest, -d);
  }
  EXPECT_EQ(-child_dtz(fen, line.pv[0]), shortest);
}

// Drawn roots keep only the moves that hold the draw; a single one is played without search.
TEST(TablebaseRoot, DrawnRootKeepsTheMovesThatHold) {
  TablesOn on;
  // The queen must be taken.
  MainWorker* main = search("8/8/8/8/8/8/1Qk5/7K b - - 0 1", 12);
  ASSERT_EQ(main->root.count, 1);
  EXPECT_EQ(main->root.lines[0].pv[0], mv("c2b2"));
  EXPECT_EQ(main->root.lines[0].score, 0);

  // Rook against rook: several moves hold, the ones that leave the rook en prise do not.
  const char* fen = "8/8/3k4/8/8/3r4/8/R3K3 w - - 0 1";
  main = search(fen, 6);
  TestBoard b(fen);
  EXPECT_GT(main->root.count, 1);
  EXPECT_LT(main->root.count, int(b.legal().size()));
  for (int i = 0; i < main->root.count; ++i) EXPECT_EQ(child_dtz(fen, main->root.lines[i].pv[0]), 0);
  EXPECT_EQ(tb_probe_limit, 0);
}

// En passant is the only winning move: the tables cannot say so, the probe must.
TEST(TablebaseRoot, OnlyWinIsTheEnPassantCapture) {
  TablesOn on;
  MainWorker* main = search("K7/8/8/1k2Pp2/8/8/8/8 w - f6 0 1", 12);
  ASSERT_EQ(main->root.count, 1);
  EXPECT_EQ(main->root.lines[0].pv[0], make_en_passant(sq("e5"), sq("f6")));
}

// Castling rights keep the tables out of the root decision.
TEST(TablebaseRoot, CastlingRightsSkipTheFilter) {
  TablesOn on;
  MainWorker* main = search("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", 3);
  EXPECT_FALSE(tb_root_hit);
  EXPECT_GT(main->root.count, 1);
}
