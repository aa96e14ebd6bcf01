// A won root is settled at once only on a move that brings the win closer by the tables' own
// count: a mate, a capture or pawn move that keeps the win, or a move to a position whose counted
// distance is no longer than the root's. Anything else is left to the search, with its own probes
// and its own scores. Partial sets are imitated by wrapping the probes, or taken from real files.
#include <gtest/gtest.h>

#include <string>

#include "gaviota_root_support.h"

namespace {

// Every Syzygy distance lookup fails, as without the .rtbz files: the win/draw/loss answers.
TablebaseDistanceProbe real_dtz = nullptr;
TablebaseValue dtz_without_distance(Position& pos) { return {syzygy_wdl_fn(pos, -MATE_SCORE, MATE_SCORE), false}; }

// The distance tables' losing values two plies slower, as when the table of the best line's next
// material is missing and only longer mates are found: the root's own value stays.
TablebaseProbe real_mate = nullptr;
Score slower_losses(Position& pos, int alpha, int beta) {
  const Score v = real_mate(pos, alpha, beta);
  return v != SCORE_NONE && v < 0 ? v + 2 : v;
}

struct Outcome {
  MainWorker* main;
  int legal;
};

Outcome search_in_play(const char* fen) {
  TestBoard b(fen);
  return {search_root(fen, false), int(b.legal().size())};
}

void expect_left_to_the_search(const Outcome& o, const char* fen) {
  EXPECT_EQ(o.main->root.count, o.legal) << fen;
  EXPECT_FALSE(tb_root_hit) << fen;    // the search's scores are shown as they are
  EXPECT_NE(tb_probe_limit, 0) << fen;  // and it probes on its own
  EXPECT_GT(o.main->root.lines[0].depth, worker_pool.iteration_step) << fen;
}

}  // namespace

TEST(TablebaseWonRoot, BareWinsSettleOnlyZeroingMoves) {
  TablesOn on;
  real_dtz = syzygy_dtz_fn;
  syzygy_dtz_fn = dtz_without_distance;
  struct Case {
    const char* fen;
    const char* settled;  // nullptr: searched
  };
  const Case cases[] = {
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", nullptr},      // rook moves only: no count of progress
      {"7Q/8/2k5/8/8/3K4/7p/8 w - - 0 1", "h8h2"},     // the capture
      {"4k3/8/8/8/4K3/8/4P3/8 w - - 0 1", "e2e3"},     // the pawn move
      {"8/3r4/8/8/1P6/8/5k1K/8 b - - 0 1", "d7h7"},    // the mate
  };
  for (const Case& c : cases) {
    const Outcome o = search_in_play(c.fen);
    if (!c.settled) {
      expect_left_to_the_search(o, c.fen);
      continue;
    }
    ASSERT_EQ(o.main->root.count, 1) << c.fen;
    EXPECT_EQ(move_text(o.main->root.lines[0].pv[0]), c.settled);
    EXPECT_EQ(o.main->root.lines[0].depth, worker_pool.iteration_step) << c.fen;
    EXPECT_TRUE(tb_root_hit) << c.fen;
    EXPECT_EQ(tb_probe_limit, 0) << c.fen;
  }
  syzygy_dtz_fn = real_dtz;
}

TEST(TablebaseWonRoot, SlowerDistancesNeverSettle) {
  ensure_search_setup();
  {
    GaviotaOn on;
    real_mate = nalimov_probe_fn;
    nalimov_probe_fn = slower_losses;
    for (const char* fen : {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "8/8/8/8/8/2K5/8/kr6 b - - 0 1"})
      expect_left_to_the_search(search_in_play(fen), fen);
    nalimov_probe_fn = real_mate;
    // The real tables settle the same roots.
    EXPECT_EQ(search_in_play("8/8/8/4k3/8/8/8/KQ6 w - - 0 1").main->root.count, 1);
  }
  // Only kpk: the mate in 3 queens at once into kqk, which is missing; the king moves' mates are
  // longer, and playing them would never bring the queening nearer.
  PartialTables pawn_only({"kpk.gtb.cp4"});
  GaviotaOn on(pawn_only.path.string());
  const char* fen = "3K4/8/3k4/8/8/8/p7/8 b - - 0 1";
  TestBoard b(fen);
  ASSERT_EQ(mate_plies(b.pos), 5);
  expect_left_to_the_search(search_in_play(fen), fen);
}
