/*
 * Pins the evaluation tables to known values and shapes: packed scores whose mg and eg halves are
 * checked apart, plain integer tables, square weights and bitboard masks. Each test first calls
 * ensure_eval_tables, which does the start-up work once per process, so a test can run alone or in
 * any order. Small tables are compared entry by entry, long curves at a few sample points, and the
 * piece-square and king danger data by the properties they must keep. The tables are globals
 * shared by the whole test program, so a test must leave them as it found them.
 */
#include <gtest/gtest.h>

#include "eval/params.h"
#include "eval/pawns.h"
#include "eval_support.h"

namespace {

// One sampled entry. The table is held as a bare pointer so that tables of different lengths share
// one loop; nothing checks the index against the length, so a new row must stay inside its table.
struct PairCase {
  const char* name;
  const PackedScore* table;
  int index;
  int mg, eg;
};

TEST(EvalTables, CurvesAndCountTablesHoldTheirCheckValues) {
  ensure_eval_tables();
  // The mobility curves are sampled at both ends, 0 and 255, and at 64, where they lie near zero.
  // Rows that expect (0, 0) pin entries that must stay empty, and the threat tables are indexed by
  // the kind of piece.
  const PairCase cases[] = {
      {"knight_mobility", knight_mobility, 0, -667, -814},
      {"knight_mobility", knight_mobility, 64, -51, -64},
      {"knight_mobility", knight_mobility, 255, 843, 1025},
      {"bishop_mobility", bishop_mobility, 0, -598, -550},
      {"bishop_mobility", bishop_mobility, 64, 59, 56},
      {"bishop_mobility", bishop_mobility, 255, 1014, 936},
      {"bishop_xray_mobility", bishop_xray_mobility, 0, -273, -310},
      {"bishop_xray_mobility", bishop_xray_mobility, 64, 1, 1},
      {"bishop_xray_mobility", bishop_xray_mobility, 255, 400, 452},
      {"rook_mobility", rook_mobility, 0, -304, -529},
      {"rook_mobility", rook_mobility, 64, 70, 121},
      {"rook_mobility", rook_mobility, 255, 612, 1065},
      {"queen_mobility", queen_mobility, 0, -985, -888},
      {"queen_mobility", queen_mobility, 64, -22, -105},
      {"queen_mobility", queen_mobility, 255, 1244, 924},
      {"passed_rank_bonus", passed_rank_bonus, 5, 1568, 1414},
      {"passed_rank_bonus", passed_rank_bonus, 9, 0, 0},
      {"knight_king_distance", knight_king_distance, 1, 64, 25},
      {"knight_king_distance", knight_king_distance, 7, -40, -16},
      {"bishop_pawns_same_colour", bishop_pawns_same_colour, 3, -27, -43},
      {"bishop_pawns_other_colour", bishop_pawns_other_colour, 0, -92, -34},
      {"bishop_pawns_other_colour", bishop_pawns_other_colour, 15, 0, 0},
      {"blocked_pawn_penalty", blocked_pawn_penalty, 2, -136, -534},
      {"passed_path_free_defended", passed_path_free_defended, 4, 240, 1284},
      {"passed_file_bonus", passed_file_bonus, 0, 0, 86},
      {"passed_file_bonus", passed_file_bonus, 4, 0, -86},
      {"pawn_threat_bonus", pawn_threat_bonus, ROOK, 1248, 1024},
      {"minor_threat_bonus", minor_threat_bonus, PAWN, 11, 176},
      {"rook_threat_bonus", rook_threat_bonus, QUEEN, 204, 233},
      {"rook_threat_bonus", rook_threat_bonus, 7, 0, 0},
  };
  for (const PairCase& c : cases) {
    // Both checks below share this trace, so a failure in either half names its entry, for example
    // rook_mobility[64].
    SCOPED_TRACE(std::string(c.name) + "[" + std::to_string(c.index) + "]");
    EXPECT_EQ(packed_mg(c.table[c.index]), c.mg);
    EXPECT_EQ(packed_eg(c.table[c.index]), c.eg);
  }
}

TEST(EvalTables, SquareWeightsHoldTheirCheckValues) {
  ensure_eval_tables();
  // Squares count from a1 along the ranks, file + 8 * rank, so d4 is 3 + 8 * 3 = 27.
  const int a1 = 0, d4 = 27;
  EXPECT_EQ(knight_square_weight[a1], 220u);
  EXPECT_EQ(knight_square_weight[d4], 298u);
  EXPECT_EQ(bishop_square_weight[a1], 319u);
  EXPECT_EQ(bishop_square_weight[d4], 221u);
  EXPECT_EQ(rook_square_weight[a1], 258u);
  EXPECT_EQ(rook_square_weight[d4], 255u);
  EXPECT_EQ(queen_square_weight[a1], 297u);
  EXPECT_EQ(queen_square_weight[d4], 249u);
  EXPECT_EQ(bishop_xray_square_weight[d4], 256u);
}

TEST(EvalTables, IntegerTablesHoldTheirCheckValues) {
  ensure_eval_tables();
  // The bonus changes sign at index 4: smaller spans cost, larger ones gain.
  const int span[9] = {-51, -48, -38, -22, 0, 28, 57, 86, 115};
  for (int j = 0; j < 9; ++j) EXPECT_EQ(pawn_span_bonus[j], span[j]) << j;
  // First index 0 is the enemy king and 1 the pawn's own king. The second index is the pawn's rank
  // index less one, so 5 means a pawn on its seventh rank. A distant enemy king raises the score
  // and a distant own king lowers it.
  const int enemy[8] = {-569, 526, 1364, 2048, 2616, 3134, 3616, 4064};
  const int own[8] = {569, -88, -593, -993, -1313, -1608, -1881, -2139};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(passed_king_distance[0][5][j], enemy[j]) << j;
    EXPECT_EQ(passed_king_distance[1][5][j], own[j]) << j;
  }
  // The weight of a file step does not grow in proportion to the pawn count: sixteen pawns give 32
  // a file against 8 for one pawn, four times as much.
  const int one_pawn[8] = {0, 8, 16, 24, 32, 40, 48, 56};
  const int sixteen[8] = {0, 32, 64, 96, 128, 160, 192, 224};
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(king_pawn_file_distance[1][d], one_pawn[d]);
    EXPECT_EQ(king_pawn_file_distance[16][d], sixteen[d]);
  }
  const int shelter[8] = {0, 216, 176, 80, 40, 0, 0, 0};
  // Each unblocked value is 9/8 of the blocked one in the same place, for example 320 * 9 / 8 =
  // 360, so the two rows should be changed together.
  const int unblocked[8] = {-18, 0, 0, -54, -117, -360, 0, 0};
  const int blocked[8] = {-16, 0, 0, -48, -104, -320, 0, 0};
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(shelter_pawn_value[r], shelter[r]);
    EXPECT_EQ(storm_unblocked[r], unblocked[r]);
    EXPECT_EQ(storm_blocked[r], blocked[r]);
  }
  for (int n = 0; n < 4; ++n) EXPECT_EQ(shelter_open_file[n], -16 * n);
}

TEST(EvalTables, ConnectedBonusRowsHoldTheirCheckValues) {
  ensure_eval_tables();
  // Only the rows with the first three indices all 0 or all 1 are pinned. Rank indices 0 and 7
  // stay zero because no pawn can stand there. The second row is not larger throughout: at index 2
  // it gives 57 against 96.
  const int plain[8][2] = {{0, 0}, {0, 0}, {96, 46}, {64, 30}, {366, 177}, {481, 233}, {868, 420}, {0, 0}};
  const int full[8][2] = {{0, 0}, {44, 20}, {57, 27}, {153, 73}, {315, 152}, {500, 243}, {945, 457}, {0, 0}};
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(packed_mg(connected_bonus[0][0][0][r]), plain[r][0]) << r;
    EXPECT_EQ(packed_eg(connected_bonus[0][0][0][r]), plain[r][1]) << r;
    EXPECT_EQ(packed_mg(connected_bonus[1][1][1][r]), full[r][0]) << r;
    EXPECT_EQ(packed_eg(connected_bonus[1][1][1][r]), full[r][1]) << r;
  }
}

TEST(EvalTables, PatternMasksFollowTheBishopSquare) {
  ensure_eval_tables();
  auto sq = [](const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); };
  // The shift is done in Bitboard width because squares go up to 63; b6, for example, is 1 + 8 * 5
  // = 41.
  auto bit = [&](const char* s) { return Bitboard(1) << sq(s); };
  // The blocking square lies one file inward and one rank back towards the bishop's own side. A
  // bishop on its own half, such as a white one on a3, gets an empty mask.
  EXPECT_EQ(trapped_bishop_block[WHITE][sq("a7")], bit("b6"));
  EXPECT_EQ(trapped_bishop_block[WHITE][sq("a6")], bit("b5"));
  EXPECT_EQ(trapped_bishop_block[WHITE][sq("h6")], bit("g5"));
  EXPECT_EQ(trapped_bishop_block[WHITE][sq("a3")], 0u);
  EXPECT_EQ(trapped_bishop_block[WHITE][sq("h3")], 0u);
  EXPECT_EQ(trapped_bishop_block[BLACK][sq("a3")], bit("b4"));
  EXPECT_EQ(trapped_bishop_block[BLACK][sq("h3")], bit("g4"));
  EXPECT_EQ(trapped_bishop_block[BLACK][sq("a6")], 0u);
  EXPECT_EQ(trapped_bishop_block[BLACK][sq("h6")], 0u);
  // This table has no colour index, so one entry serves both sides.
  EXPECT_EQ(trapped_bishop_second[sq("a7")], bit("c7"));
  EXPECT_EQ(trapped_bishop_second[sq("h8")], bit("g6"));
  EXPECT_EQ(trapped_bishop_second[sq("d4")], 0u);
  // Three ranks forward from c5 still reaches c8, but from c6 it would leave the board, which must
  // give an empty mask and not a wrapped bit. Black counts down the board.
  EXPECT_EQ(knight_three_ahead[WHITE][sq("c2")], bit("c5"));
  EXPECT_EQ(knight_three_ahead[WHITE][sq("c5")], bit("c8"));
  EXPECT_EQ(knight_three_ahead[WHITE][sq("c6")], 0u);
  EXPECT_EQ(knight_three_ahead[BLACK][sq("f7")], bit("f4"));
  EXPECT_EQ(knight_three_ahead[BLACK][sq("f3")], 0u);
}

TEST(EvalTables, CarriedDataIsMirroredAndMonotone) {
  ensure_eval_tables();
  // An all-zero block would pass the mirror check below, so at least one entry has to differ from
  // zero.
  bool any_nonzero = false;
  for (int kind = KING; kind <= QUEEN; ++kind)
    for (int sq = 0; sq < 64; ++sq) {
      const PackedScore w = PieceSquareBlock[make_piece(WHITE, kind)][sq];
      // XOR with 56 flips the rank and keeps the file: e2 is 12 and 12 ^ 56 = 52 is e7. Black's
      // score there must be the exact negative of white's.
      const PackedScore b = PieceSquareBlock[make_piece(BLACK, kind)][sq ^ 56];
      ASSERT_EQ(packed_mg(b), -packed_mg(w)) << kind << " " << sq;
      ASSERT_EQ(packed_eg(b), -packed_eg(w)) << kind << " " << sq;
      any_nonzero |= w != 0;
    }
  EXPECT_TRUE(any_nonzero);
  // The curve includes the index KING_DANGER_MAX itself. Equal neighbours are allowed, so the
  // check after the loop rules out a flat curve.
  for (int i = 1; i <= KING_DANGER_MAX; ++i) {
    ASSERT_GE(packed_mg(KingDangerCurve[i]), packed_mg(KingDangerCurve[i - 1])) << i;
    ASSERT_GE(packed_eg(KingDangerCurve[i]), packed_eg(KingDangerCurve[i - 1])) << i;
  }
  EXPECT_GT(packed_mg(KingDangerCurve[KING_DANGER_MAX]), packed_mg(KingDangerCurve[0]));
}

TEST(EvalTables, ImportFromAMissingFileKeepsTheCompiledTables) {
  ensure_eval_tables();
  // A leftover export in the working directory is deleted first, since the import could otherwise
  // find it. The result is ignored because the file is normally absent.
  std::remove("t5-pst-export.dat");
  const PackedScore before = PieceSquareBlock[W_KNIGHT][27];
  import_piece_square_block();
  EXPECT_EQ(PieceSquareBlock[W_KNIGHT][27], before);
}

}  // namespace
