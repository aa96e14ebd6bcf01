// Piece terms and king danger, through the per-side steps with the attack sets the driver prepares.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "eval/mobility.h"
#include "eval/params.h"
#include "eval_mobility_support.h"
#include "eval_support.h"

namespace {

constexpr int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

ScorePair sum_of(std::initializer_list<PackedScore> parts) {
  ScorePair p;
  for (PackedScore v : parts) p.add(v);
  return p;
}

// Both halves at once, so a failure shows the pair.
std::pair<int, int> halves(ScorePair p) { return {p.mg, p.eg}; }
#define EXPECT_PAIR(actual, expected) EXPECT_EQ(halves(actual), halves(expected))

int index_of(int count, uint32_t weight) { return int((uint32_t(count) * weight + 16) >> 5); }

TEST(EvalMobility, PinnedKnightHasNoMobility) {
  EvalBoard board;
  const Position& pos = board.set("k3r3/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EvalInfo info = prepared_info(pos);
  EXPECT_PAIR(knight_terms<WHITE>(pos, info), sum_of({knight_king_distance[1], knight_mobility[0]}));
  // Its attacks still count for the later terms.
  EXPECT_EQ(info.knight_attacks[WHITE], step_attacks[W_KNIGHT][sq("e2")]);

  const Position& free_pos = board.set("k2r4/8/8/8/8/8/4N3/4K3 w - - 0 1");
  info = prepared_info(free_pos);
  // c1, c3, d4, f4, g3, g1: four of them ahead of the knight.
  EXPECT_PAIR(knight_terms<WHITE>(free_pos, info),
              sum_of({knight_king_distance[1], knight_mobility[index_of(6 + 4, knight_square_weight[sq("e2")])]}));
}

TEST(EvalMobility, PinnedBishopCountsOnlyTowardItsKing) {
  EvalBoard board;
  // The bishop on c3 is pinned by f6: of its diagonal only b2 counts, not d4, e5 or f6.
  const Position& pos = board.set("4k3/8/5b2/8/8/2B5/8/K7 w - - 0 1");
  EvalInfo info = prepared_info(pos);
  const ScorePair expected = sum_of({bishop_xray_mobility[8 * 11], bishop_mobility[index_of(1, bishop_square_weight[sq("c3")])],
                                     bishop_pawns_same_colour[0], bishop_pawns_other_colour[0]});
  EXPECT_PAIR(bishop_terms<WHITE>(pos, info), expected);
}

TEST(EvalMobility, TrappedBishopWhateverThePawnColours) {
  EvalBoard board;
  struct Case {
    const char* fen;
    int penalty;
  };
  // Trap penalty plus the bishop's usual terms, whichever side the pawns belong to.
  const Case cases[] = {
      {"7k/B7/1p6/8/8/8/8/7K w - - 0 1", -504},
      {"7k/B7/1P6/8/8/8/8/7K w - - 0 1", -504},
      {"7k/B1p5/1p6/8/8/8/8/7K w - - 0 1", -1064},
      {"7k/B1P5/1P6/8/8/8/8/7K w - - 0 1", -1064},
  };
  for (const Case& c : cases) {
    const Position& pos = board.set(c.fen);
    EvalInfo info = prepared_info(pos);
    const ScorePair trapped = bishop_terms<WHITE>(pos, info);
    ScorePair untrapped = trapped;
    untrapped.sub(make_packed(c.penalty, c.penalty));
    const Bitboard pawns = pos.pieces(W_PAWN) | pos.pieces(B_PAWN);
    EXPECT_TRUE(trapped_bishop_block[WHITE][sq("a7")] & pawns) << c.fen;
    EXPECT_EQ(bool(trapped_bishop_second[sq("a7")] & pawns), c.penalty == -1064) << c.fen;
    // The rest of the bishop's terms: x-ray and normal mobility, pawn colours.
    const int xray = popcount(bishop_attacks(sq("a7"), pawns));
    Bitboard m = bishop_attacks(sq("a7"), pos.occupied()) & info.mobility_area[WHITE];
    const int same = info.pawns->pawns_by_square_colour[WHITE][1], other = info.pawns->pawns_by_square_colour[WHITE][0];
    EXPECT_PAIR(untrapped, sum_of({bishop_xray_mobility[8 * xray], bishop_mobility[index_of(popcount(m), bishop_square_weight[sq("a7")])],
                                   bishop_pawns_same_colour[same], bishop_pawns_other_colour[other]}))
        << c.fen;
  }
}

TEST(EvalMobility, PairDoublesOwnPawnsOnAnUncontestedColour) {
  // White's pair on d2 (dark) and e2 (light) with one pawn, on a3 (dark); black bishops on a8 (light)
  // and b8 (dark) stand outside every white line, so only the doubling rule tells the cases apart.
  EvalBoard board;
  const char* const placements[] = {"bb5k", "b6k", "1b5k", "7k"};  // both, light, dark, none
  const PackedScore dark_twice = bishop_pawns_same_colour[1], light_twice = bishop_pawns_same_colour[0];
  const ScorePair doubled[] = {{}, sum_of({dark_twice}), sum_of({light_twice}), sum_of({dark_twice, light_twice})};
  ScorePair base;
  for (int i = 0; i < 4; ++i) {
    const Position& pos = board.set(std::string(placements[i]) + "/8/8/8/8/P7/3BB3/7K w - - 0 1");
    EvalInfo info = prepared_info(pos);
    const ScorePair terms = bishop_terms<WHITE>(pos, info);
    if (i == 0) base = terms;
    ScorePair extra = terms;
    extra.mg -= base.mg, extra.eg -= base.eg;
    EXPECT_PAIR(extra, doubled[i]) << placements[i];
  }
  // A lone bishop has no pair: nothing doubles, contested or not.
  EvalBoard lone;
  EvalInfo contested_info = prepared_info(lone.set("bb5k/8/8/8/8/P7/3B4/7K w - - 0 1"));
  const ScorePair contested = bishop_terms<WHITE>(lone.pos, contested_info);
  EvalInfo free_info = prepared_info(lone.set("7k/8/8/8/8/P7/3B4/7K w - - 0 1"));
  EXPECT_PAIR(bishop_terms<WHITE>(lone.pos, free_info), contested);
}

TEST(EvalMobility, RookPairAndFilePatterns) {
  EvalBoard board;
  // Rooks a1 and a4 with a knight between them still see each other as a pair; the a-file is half
  // open against a6, which b7 defends. Each rook: mobility, pair, half-open file against a defended pawn.
  const Position& pos = board.set("7k/1p6/p7/8/R7/8/N7/R6K w - - 0 1");
  EvalInfo info = prepared_info(pos);
  const Bitboard area = info.mobility_area[WHITE];
  const int a1 = popcount(rook_attacks(sq("a1"), pos.occupied()) & area);
  const int a4 = popcount(rook_attacks(sq("a4"), pos.occupied()) & area);
  const PackedScore pair = make_packed(38, 11), half_open_defended = make_packed(32, 70);
  EXPECT_PAIR(rook_terms<WHITE>(pos, info),
              sum_of({rook_mobility[index_of(a1, rook_square_weight[sq("a1")])], pair, half_open_defended,
                      rook_mobility[index_of(a4, rook_square_weight[sq("a4")])], pair, half_open_defended}));

  // Without b7 the a-pawn stands undefended: (179, 150) per rook instead; the open b-file gives (296, 251).
  const Position& open = board.set("7k/p7/8/8/1R6/8/8/R6K w - - 0 1");
  info = prepared_info(open);
  const int o1 = popcount(rook_attacks(sq("a1"), open.occupied()) & info.mobility_area[WHITE]);
  const int o4 = popcount(rook_attacks(sq("b4"), open.occupied()) & info.mobility_area[WHITE]);
  EXPECT_PAIR(rook_terms<WHITE>(open, info),
              sum_of({rook_mobility[index_of(o1, rook_square_weight[sq("a1")])], make_packed(179, 150),
                      rook_mobility[index_of(o4, rook_square_weight[sq("b4")])], make_packed(296, 251)}));
}

TEST(EvalMobility, KingDangerWorkedExample) {
  EvalBoard board;
  // Queen h5 against the black king g8 behind f7, g7, h7: queen presence 24 + zone 8, offset 24
  // (shelter 816 / 220 = 3, times 8), f7 and h7 attacked and undefended 2 x 16, two contact checks
  // (8 each) that both lose the queen: 32 - 24 + 32 + 16 = 56.
  const Position& pos = board.set("6k1/5ppp/8/7Q/8/8/8/6K1 w - - 0 1");
  EvalInfo info = prepared_info(pos);
  run_piece_steps(pos, info);
  EXPECT_EQ(info.pawns->king_danger_offset[BLACK], 24);
  EXPECT_EQ(king_danger_index<BLACK>(pos, info), 56);

  // A bishop on d3 backs up h7: zone weight 8, a bishop check 24, and the contact check on h7 now
  // passes the exchange test (72): 32 + 8 - 24 + 32 + 24 + 16 + 72 = 160, with either side to move.
  for (const char* fen : {"6k1/5ppp/8/7Q/8/3B4/8/6K1 w - - 0 1", "6k1/5ppp/8/7Q/8/3B4/8/6K1 b - - 0 1"}) {
    const Position& p = board.set(fen);
    info = prepared_info(p);
    run_piece_steps(p, info);
    EXPECT_EQ(king_danger_index<BLACK>(p, info), 160) << fen;
  }
}

TEST(EvalMobility, KingDangerIndexStaysInRange) {
  EvalBoard board;
  // The start position's shelter offsets exceed the (zero) attack counts: the index stops at 0.
  // Below, queens swarm a bare king: many contact checks, the queen part capped at 200.
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "6k1/4QQQQ/4Q3/8/8/8/8/Q5K1 b - - 0 1",
      "r5k1/5pQp/5QpQ/8/8/8/5PPP/6K1 b - - 0 1",
  };
  for (const char* fen : fens) {
    const Position& pos = board.set(fen);
    EvalInfo info = prepared_info(pos);
    run_piece_steps(pos, info);
    for (int index : {king_danger_index<WHITE>(pos, info), king_danger_index<BLACK>(pos, info)}) {
      EXPECT_GE(index, 0) << fen;
      EXPECT_LE(index, KING_DANGER_MAX) << fen;
    }
  }
  const Position& start = board.set(fens[0]);
  EvalInfo info = prepared_info(start);
  run_piece_steps(start, info);
  EXPECT_EQ(king_danger_index<WHITE>(start, info), 0);
  EXPECT_EQ(king_danger_index<BLACK>(start, info), 0);
}

TEST(EvalMobility, QueenCheckPartIsCapped) {
  EvalBoard board;
  // Queens e6 and g6 against the bare king h8: queen presence 24 + two zone hits 16; g8, g7, h7
  // attacked 3 x 16; h6 on the approach 11; ten queen checks, seven outside the zone and three
  // contact checks that all pass the exchange test (g6 backs the first queen up):
  // 7 x 16 + 10 x 8 + 3 x 72 = 408, capped at 200. The offset of a pawnless shelter is 0.
  const Position& pos = board.set("7k/8/4Q1Q1/8/8/8/8/K7 b - - 0 1");
  EvalInfo info = prepared_info(pos);
  run_piece_steps(pos, info);
  EXPECT_EQ(info.pawns->king_danger_offset[BLACK], 0);
  EXPECT_EQ(king_danger_index<BLACK>(pos, info), 40 + 48 + 11 + 200);
}

}  // namespace
