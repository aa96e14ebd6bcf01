// The root decisions on the distance-to-mate tables, with the Syzygy tables set as well: the
// distance tables settle roots of their size, with whole mate lines in analysis mode.
#include <gtest/gtest.h>

#include "gaviota_support.h"
#include "tablebase_search_support.h"

namespace {

// Syzygy first, so that the distance tables are set on top of them.
struct BothTablesOn {
  TablesOn syzygy;
  GaviotaOn gaviota;
};

MainWorker* search(const char* fen, bool analysis) {
  Position& root = main_position(fen);
  testing::internal::CaptureStdout();
  SearchLimits limits{};
  if (analysis) {
    limits.depth = 6;
  } else {
    limits.time[WHITE] = limits.time[BLACK] = 2000;
  }
  MainWorker* main = search_with(root, limits);
  testing::internal::GetCapturedStdout();
  return main;
}

int child_plies(const char* fen, Move m) {
  TestBoard b(fen);
  b.pos.make_move(m);
  return mate_plies(b.pos);
}

}  // namespace

// Analysis of a won root: the line runs to the mate, every move keeping the distance exact, and
// the shown depth is its length.
TEST(TablebaseGaviotaRoot, AnalysisShowsTheWholeMateLine) {
  BothTablesOn on;
  const char* fens[] = {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", "8/8/8/8/8/2K5/8/kr6 b - - 0 1",
                        "8/8/8/8/4k3/8/8/K5Q1 w - - 0 1"};
  for (const char* fen : fens) {
    TestBoard b(fen);
    const int plies = mate_plies(b.pos);
    ASSERT_GT(plies, 0) << fen;
    MainWorker* main = search(fen, true);
    ASSERT_EQ(main->root.count, 1) << fen;
    const RootLine& line = main->root.lines[0];
    EXPECT_EQ(line.score, MATE_SCORE - 1 - plies) << fen;
    EXPECT_EQ(line.pv_length, plies) << fen;
    EXPECT_EQ(line.depth, worker_pool.iteration_step * line.pv_length) << fen;
    for (int k = 0; k < line.pv_length; ++k) {
      EXPECT_EQ(mate_plies(b.pos), plies - k) << fen << " after " << k << " moves";
      b.pos.make_move(line.pv[k]);
    }
    EXPECT_TRUE(b.legal().empty() && b.pos.state->checkers) << fen;
  }
}

// A won root in play is settled without search on a move that keeps the shortest mate.
TEST(TablebaseGaviotaRoot, WonRootPlaysAShortestMate) {
  BothTablesOn on;
  const char* fens[] = {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
                        "8/8/8/8/3p4/8/2k5/K7 b - - 0 1", "8/8/8/4k3/8/8/8/KQ6 w - - 0 1"};
  for (const char* fen : fens) {
    TestBoard b(fen);
    const int plies = mate_plies(b.pos);
    ASSERT_GT(plies, 0) << fen;
    MainWorker* main = search(fen, false);
    ASSERT_EQ(main->root.count, 1) << fen;
    EXPECT_EQ(main->root.lines[0].depth, worker_pool.iteration_step) << fen;
    EXPECT_EQ(child_plies(fen, main->root.lines[0].pv[0]), plies - 1) << fen;
    EXPECT_TRUE(tb_root_hit);
    EXPECT_EQ(tb_probe_limit, 0);
  }
}

// A drawn root keeps only the moves that hold the draw; a lost root keeps every move and is searched.
TEST(TablebaseGaviotaRoot, DrawnAndLostRoots) {
  BothTablesOn on;
  const char* drawn = "8/8/8/6k1/8/K7/4P3/8 b - - 0 1";
  TestBoard b(drawn);
  ASSERT_EQ(mate_plies(b.pos), -1);
  MainWorker* main = search(drawn, false);
  EXPECT_GT(main->root.count, 0);
  EXPECT_LT(main->root.count, int(b.legal().size()));
  for (int i = 0; i < main->root.count; ++i) EXPECT_EQ(child_plies(drawn, main->root.lines[i].pv[0]), -1);

  const char* lost = "8/8/8/4k3/8/8/8/KQ6 b - - 0 1";
  b.set(lost);
  main = search(lost, false);
  EXPECT_EQ(main->root.count, int(b.legal().size()));
  EXPECT_TRUE(tb_root_hit);
  EXPECT_EQ(tb_probe_limit, 0);
  EXPECT_LT(tb_root_score, -MATE_RANGE);  // shown in place of the search's own scores
}

// Four workers probe inside one search, each counting its hits while the main worker sums them:
// the distance tables alone, then the Syzygy tables alone (they would answer first in the search).
// Each ending can capture into a table at once, so every search reaches one at full depth.
TEST(ConcurrencyGaviotaSearch, WorkersProbeInsideTheSearch) {
  ensure_search_setup();
  testing::internal::CaptureStdout();
  set_worker_count(worker_pool, 4);
  testing::internal::GetCapturedStdout();
  const auto search_endings = [] {
    for (const char* fen : {"8/8/8/3k4/8/8/2r5/KQ6 w - - 0 1", "8/5k2/8/8/8/1p6/8/KR6 w - - 0 1"}) {
      Position& root = main_position(fen);
      testing::internal::CaptureStdout();
      search_to_depth(root, 14);
      testing::internal::GetCapturedStdout();
      EXPECT_GT(total_tb_hits(worker_pool), 0u) << fen;
      EXPECT_GT(worker_pool.workers[0]->root.lines[0].score, SURE_WIN) << fen;
    }
  };
  {
    SCOPED_TRACE("gaviota");
    GaviotaOn on;
    search_endings();
  }
  {
    SCOPED_TRACE("syzygy");
    TablesOn on;
    search_endings();
  }
  testing::internal::CaptureStdout();
  set_worker_count(worker_pool, 1);
  testing::internal::GetCapturedStdout();
}
