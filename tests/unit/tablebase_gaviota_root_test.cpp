// The root decisions on the distance-to-mate tables, with the Syzygy tables set as well: the
// distance tables settle won and lost roots of their size, with whole mate lines in analysis mode;
// Syzygy decides where they have no value or their mate breaks the fifty-move rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gaviota_root_support.h"
#include "uci/options.h"

namespace {

struct FiftyMoveRuleOff {
  FiftyMoveRuleOff() { option_assign(*find_option("EGTB Fifty Move Rule"), "false"); }
  ~FiftyMoveRuleOff() { option_assign(*find_option("EGTB Fifty Move Rule"), "true"); }
};

}  // namespace


// Analysis of a won or lost root: the line of attack and longest defence runs to the mate, every
// move keeping the distance exact, and the shown depth is its length.
TEST(TablebaseGaviotaRoot, AnalysisShowsTheWholeMateLine) {
  BothTablesOn on;
  const char* fens[] = {"8/8/8/8/8/2k5/8/KR6 w - - 0 1",   "8/8/8/8/8/2K5/8/kr6 b - - 0 1",
                        "8/8/8/8/4k3/8/8/K5Q1 w - - 0 1",  "8/8/2KQ4/8/8/8/8/k7 b - - 0 1",
                        "8/7Q/2k5/8/8/8/7K/8 b - - 0 1",   "8/3q4/7K/8/8/5k2/8/8 w - - 0 1",
                        "8/8/8/8/3p4/8/2k5/K7 w - - 0 1"};
  for (const char* fen : fens) {
    TestBoard b(fen);
    const Score root_score = probe_at_ply(b.pos, 1);
    const int plies = mate_plies(b.pos);
    ASSERT_GT(plies, 0) << fen;
    MainWorker* main = search_root(fen, true);
    ASSERT_EQ(main->root.count, 1) << fen;
    const RootLine& line = main->root.lines[0];
    EXPECT_EQ(line.score, root_score) << fen;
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
    MainWorker* main = search_root(fen, false);
    ASSERT_EQ(main->root.count, 1) << fen;
    EXPECT_EQ(main->root.lines[0].depth, worker_pool.iteration_step) << fen;
    EXPECT_EQ(child_plies(fen, main->root.lines[0].pv[0]), plies - 1) << fen;
    EXPECT_TRUE(tb_root_hit);
    EXPECT_EQ(tb_probe_limit, 0);
  }
}

// A drawn root keeps only the moves that hold the draw, and is searched on them.
TEST(TablebaseGaviotaRoot, DrawnRootKeepsTheDrawingMoves) {
  BothTablesOn on;
  const char* drawn = "8/8/8/6k1/8/K7/4P3/8 b - - 0 1";
  TestBoard b(drawn);
  ASSERT_EQ(mate_plies(b.pos), -1);
  MainWorker* main = search_root(drawn, false);
  EXPECT_GT(main->root.count, 0);
  EXPECT_LT(main->root.count, int(b.legal().size()));
  for (int i = 0; i < main->root.count; ++i) EXPECT_EQ(child_plies(drawn, main->root.lines[i].pv[0]), -1);
  EXPECT_EQ(tb_probe_limit, 0);
}

// Where the distance tables have no value for the root, or for a move's position, Syzygy answers
// in their place: a root without its table is settled as Syzygy alone settles it, and a promotion
// into a missing table is still seen to win (the tables' other moves only draw).
TEST(TablebaseGaviotaRoot, SyzygyAnswersWhereTheDistanceTablesHaveNoValue) {
  const char* rook = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
  RootLine alone;
  {
    TablesOn syzygy;
    alone = search_root(rook, false)->root.lines[0];
  }
  {
    PartialTables queen_only({"kqk.gtb.cp4"});
    BothTablesOn on(queen_only.path.string());
    MainWorker* main = search_root(rook, false);
    ASSERT_EQ(main->root.count, 1);
    EXPECT_EQ(main->root.lines[0].pv[0], alone.pv[0]);
    EXPECT_EQ(main->root.lines[0].score, alone.score);
    EXPECT_LT(main->root.lines[0].score, MATE_RANGE);  // a distance to a zeroing move, no mate
    EXPECT_EQ(main->root.lines[0].depth, worker_pool.iteration_step);
  }
  {
    PartialTables pawn_only({"kpk.gtb.cp4"});
    BothTablesOn on(pawn_only.path.string());
    const char* promotion = "8/2k1P3/8/8/8/8/8/K7 w - - 0 1";
    TestBoard b(promotion);
    ASSERT_GT(mate_plies(b.pos), 0);
    MainWorker* main = search_root(promotion, false);
    ASSERT_EQ(main->root.count, 1);
    b.pos.make_move(main->root.lines[0].pv[0]);
    EXPECT_EQ(wdl_of(b.pos), -2) << move_text(main->root.lines[0].pv[0]);
    EXPECT_LT(main->root.lines[0].score, MATE_RANGE);  // the promotion's own mate is unknown
    EXPECT_GT(main->root.lines[0].score, 28000);
  }
}

// With the fifty-move rule on, a table mate that takes more plies than the rule leaves is judged by
// Syzygy, which counts the rule: a draw, or a win through zeroing moves. A mate on the hundredth
// ply stands; without Syzygy, or with the rule off, the mate is shown.
TEST(TablebaseGaviotaRoot, FiftyMoveRuleSpoilsDistanceTableMates) {
  enum Verdict { DRAW_SEARCHED, MATE_SETTLED, SYZYGY_WIN_SETTLED };
  struct Case {
    const char* fen;
    bool syzygy;
    bool rule;
    Verdict verdict;
  };
  const Case cases[] = {
      {"8/8/8/4k3/8/8/8/R3K3 w - - 90 100", true, true, DRAW_SEARCHED},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 74 100", true, true, DRAW_SEARCHED},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 73 100", true, true, MATE_SETTLED},   // mates with the 100th ply
      {"8/8/8/4k3/8/8/8/R3K3 b - - 90 100", true, true, DRAW_SEARCHED},  // lost beyond the rule
      {"4k3/8/4K3/4P3/8/8/8/8 w - - 90 100", true, true, SYZYGY_WIN_SETTLED},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 90 100", false, true, MATE_SETTLED},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 90 100", true, false, MATE_SETTLED},
  };
  ensure_search_setup();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + (c.syzygy ? " syzygy" : "") + (c.rule ? " rule" : ""));
    std::unique_ptr<FiftyMoveRuleOff> off(c.rule ? nullptr : new FiftyMoveRuleOff);
    std::unique_ptr<TablesOn> syzygy(c.syzygy ? new TablesOn : nullptr);
    GaviotaOn gaviota;
    TestBoard b(c.fen);
    const Score table = probe_at_ply(b.pos, 1);
    ASSERT_GT(std::abs(table), MATE_RANGE);
    MainWorker* main = search_root(c.fen, true);
    EXPECT_TRUE(tb_root_hit);
    EXPECT_EQ(tb_probe_limit, 0);
    if (c.verdict == DRAW_SEARCHED) {
      EXPECT_EQ(tb_root_score, 0);
      EXPECT_GT(main->root.count, 1);
    } else {
      ASSERT_EQ(main->root.count, 1);
      if (c.verdict == MATE_SETTLED) {
        EXPECT_EQ(main->root.lines[0].score, table);
      } else {
        EXPECT_GT(main->root.lines[0].score, 28000);
        EXPECT_LT(main->root.lines[0].score, MATE_RANGE);
        b.pos.make_move(main->root.lines[0].pv[0]);
        EXPECT_EQ(wdl_of(b.pos), -2);
      }
    }
  }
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
