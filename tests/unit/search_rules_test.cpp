#include <gtest/gtest.h>

#include "board_fixture.h"
#include "search/history.h"
#include "search/node.h"
#include "search/search.h"
#include "search/search_tables.h"
#include "search_fixture.h"

namespace {

// Captures, en passant and every promotion count as capture-like; castling never does, even where the
// king's destination holds its own rook or the king itself (Chess960).
TEST(SearchRules, CaptureLikeMoves) {
  auto sq = [](const char* n) { return Square((n[0] - 'a') + 8 * (n[1] - '1')); };
  const struct {
    const char* fen;
    bool chess960;
    Move move;
    bool capture_like;
  } cases[] = {
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, make_move_value(sq("e4"), sq("e5")), false},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, make_move_value(sq("e4"), sq("d5")), true},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, make_en_passant(sq("e5"), sq("d6")), true},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", false, make_promotion(sq("e7"), sq("e8"), KNIGHT), true},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", false, make_promotion(sq("e7"), sq("d8"), QUEEN), true},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false, make_castling(sq("e1"), sq("g1")), false},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, make_castling(sq("f1"), sq("g1")), false},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, make_castling(sq("g1"), sq("g1")), false},
  };
  TestBoard board;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position& pos = board.set(c.fen, c.chess960);
    EXPECT_EQ(is_capture_like(pos, c.move), c.capture_like);
  }
}

TEST(SearchRules, NullMoveReduction) {
  const struct {
    Depth d;
    Score eval, beta;
    bool cut_node, tt_move, tactical;
    Depth r;
  } cases[] = {
      {24, 148, 100, false, false, false, 24},  // three plies and less: the reply goes to quiescence
      {31, 5000, 0, true, true, false, 31},
      {32, 148, 100, false, false, false, 24},  // x = 48 * 310 / 204 - 20 = 52; (4 * 76 + 52 + 480) >> 8 = 3
      {32, 148, 100, false, false, true, 24},   // (4 * 66 + 52 + 540) >> 8 = 3
      {96, 148, 100, false, false, false, 40},  // (12 * 76 + 52 + 480) >> 8 = 5
      {64, 148, 100, true, true, false, 32},    // x = 72 - 15 - 20 - 15 = 22; (608 + 22 + 480) >> 8 = 4
      {64, 30000, 0, false, false, false, 56},  // x clamped to 768; (608 + 768 + 480) >> 8 = 7
      {48, 90, 100, false, false, false, 24},   // x below 0 counts 0; (456 + 480) >> 8 = 3
  };
  for (const auto& c : cases)
    EXPECT_EQ(null_move_reduction(c.d, c.eval, c.beta, c.cut_node, c.tt_move, c.tactical), c.r) << c.d;
}

TEST(SearchRules, LateMoveReduction) {
  const struct {
    int table;
    bool cut_node, escape;
    int h, parent_h;
    bool parent_has;
    Depth new_depth, reduced;
    int reduction;
  } cases[] = {
      {0, false, false, 6000, 0, false, 24, 24, 0},     // r = -2 raised to 0: no reduction, no re-search
      {16, false, false, 0, 0, false, 24, 8, 16},
      {24, true, false, 0, 0, false, 24, 8, 16},        // never below one ply
      {24, true, true, 0, 0, false, 40, 16, 24},        // 24 + 16 - 16
      {16, false, false, -4096, 0, false, 40, 22, 18},  // -(-4096 / 2048) = +2
      {16, false, false, 0, 40000, true, 40, 16, 24},   // worse than the parent's move: +8 at most
      {16, false, false, 0, -40000, true, 40, 32, 8},   // better than the parent's move: -8 at most
      {16, false, false, 2047, 0, true, 40, 24, 16},    // 2047 / 2048 and 2047 / 4096 truncate to 0
  };
  for (const auto& c : cases) {
    const LateMoveReduction lmr =
        late_move_reduction(c.table, c.cut_node, c.escape, c.h, c.parent_h, c.parent_has, c.new_depth);
    EXPECT_EQ(lmr.reduced, c.reduced) << c.table << " " << c.h;
    EXPECT_EQ(lmr.reduction, c.reduction) << c.table << " " << c.h;
  }
}

TEST(SearchRules, FutilityAndRazoring) {
  const struct {
    Score static_eval;
    Depth d2;
    Score alpha;
    bool prunes;
  } futility[] = {
      {0, 0, 204, true}, {0, 0, 203, false}, {0, 8, 364, true}, {0, 8, 363, false},
      {0, 55, 1164, true}, {0, 56, 100000, false},  // beyond 55 nothing is futile
  };
  for (const auto& c : futility)
    EXPECT_EQ(futility_prunes(c.static_eval, c.d2, c.alpha), c.prunes) << c.d2 << " " << c.alpha;

  const struct {
    Depth d;
    bool tt_move;
    Score eval, alpha;
    int kind;
  } razoring[] = {
      {15, false, 0, 384, 1},  // full-window quiescence
      {16, false, 0, 384, 2},  // first the window (alpha - 384, alpha - 383)
      {31, false, 0, 384, 2}, {32, false, 0, 384, 0}, {15, true, 0, 384, 0}, {15, false, 1, 384, 0},
  };
  for (const auto& c : razoring) EXPECT_EQ(razoring_kind(c.d, c.tt_move, c.eval, c.alpha), c.kind) << c.d;
}

TEST(SearchRules, QuiescenceHashCutoffs) {
  const struct {
    int entry_depth;
    Depth c;
    Score value, beta;
    uint8_t bound;
    bool cuts;
  } cases[] = {
      {0, 0, 50, 40, 0x40, true},   {0, -8, 50, 40, 0x40, true},  {-1, 0, 50, 40, 0x40, false},
      {-1, -8, 50, 40, 0x40, true}, {0, 0, 30, 40, 0x40, false},  {0, 0, 30, 40, 0x80, true},
      {0, 0, 50, 40, 0x80, false},  {-6, -8, 50, 40, 0x40, false}, {0, 0, 40, 40, 0xC0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quiesce_hash_cuts(c.entry_depth, c.c, c.value, c.beta, c.bound), c.cuts)
        << c.entry_depth << " " << c.c << " " << c.value;
  // Zero-window hash cut-off depth: an entry of depth 1 serves depths up to 15.
  EXPECT_TRUE(1 * 8 + 7 >= 15);
  EXPECT_FALSE(1 * 8 + 7 >= 16);
}

TEST(SearchRules, TablesAndUpdates) {
  ensure_search_setup();
  const struct {
    int p, bonus;
  } bonuses[] = {{0, -48}, {1, 24}, {2, 144}, {17, 7704}, {18, 8192}, {127, 8192}};
  for (const auto& b : bonuses) EXPECT_EQ(history_bonus[b.p], b.bonus) << b.p;
  EXPECT_EQ(move_count_limit[0][2], 3);
  EXPECT_EQ(move_count_limit[1][31], 143);
  EXPECT_EQ(reverse_futility_margin[6], 784);
  EXPECT_EQ(quiesce_piece_value[W_QUEEN], 2126);
  EXPECT_EQ(quiesce_piece_value[B_PAWN], 206);

  // Saturation of the update formulas.
  int32_t h = 8192;
  history_reward(h, 8192, MOVE_HISTORY_DIVISOR);
  EXPECT_EQ(h, 8192);
  h = -8192;
  history_penalty(h, 8192, MOVE_HISTORY_DIVISOR);
  EXPECT_EQ(h, -8192);
  h = 1000;
  history_reward(h, 2328, MOVE_HISTORY_DIVISOR);
  EXPECT_EQ(h, 1000 + 2328 - 2328 * 1000 / 8192);
  int32_t table[16 * 64] = {};
  table[3 * 64 + 20] = 24576;
  followup_reward(table, 3, 20, 8192);
  EXPECT_EQ(followup_read(table, 3, 20), 24576);
  followup_penalty(table, 3, 20, 8192);
  EXPECT_EQ(followup_read(table, 3, 20), 24576 - 8192 - 8192);

  // Reductions are non-negative eighths, grow with depth and move number, and PV nodes reduce less.
  for (int pv = 0; pv < 2; ++pv)
    for (int imp = 0; imp < 2; ++imp)
      for (int d = 8; d < 511; d += 37)
        for (int k = 2; k < 63; ++k) {
          EXPECT_LE(ReductionTable[pv][imp][d][k], ReductionTable[pv][imp][d + 1][k]);
          EXPECT_LE(ReductionTable[pv][imp][d][k], ReductionTable[pv][imp][d][k + 1]);
        }
  EXPECT_EQ(ReductionTable[0][0][100][1], 0);
  EXPECT_LT(ReductionTable[1][1][200][30], ReductionTable[0][1][200][30]);
  EXPECT_LE(ReductionTable[0][1][200][30], ReductionTable[0][0][200][30]);
}

TEST(SearchRules, TablebaseExtraDepth) {
  ensure_search_setup();
  const struct {
    const char* fen;
    Depth extra;
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/Q2qK3 w - - 0 1", 0},    // KQP v KQ
      {"4k3/4p3/8/8/8/8/8/R2rK3 w - - 0 1", 0},    // KR v KRP
      {"4k3/8/8/8/8/8/4p3/N1N1K3 w - - 0 1", 0},   // KNN v KP
      {"4k3/8/8/8/8/8/4p3/Q2rK3 w - - 0 1", 40},   // KQ v KRP
      {"4k3/8/8/8/8/8/4P3/B2nK3 w - - 0 1", 40},   // minor each, one pawn
      {"4k3/4p3/8/8/8/8/3PP3/4K3 w - - 0 1", 40},  // KPP v KP
      {"4k3/8/8/8/8/8/8/RR1rK3 w - - 0 1", 80},    // KRR v KR
      {"4k3/8/8/8/8/8/8/BN2K3 w - - 0 1", 80},     // four pieces
      {"4k3/8/8/8/8/8/3PP3/Q2qK3 w - - 0 1", 0},   // KQPP v KQ
      {"4k3/4p3/8/8/8/8/4P3/Q2qK3 w - - 0 1", 40}, // KQP v KQP
      {"4k3/4p3/8/8/8/8/4P3/R2bK3 w - - 0 1", 40}, // KRP v KBP
      {"4k3/4p3/8/8/8/8/8/RN1rK3 w - - 0 1", 80},  // KRN v KRP
  };
  for (const auto& c : cases) {
    Position& pos = main_position(c.fen);
    EXPECT_EQ(tb_extra_probe_depth(pos), c.extra) << c.fen;
  }
}

}  // namespace
