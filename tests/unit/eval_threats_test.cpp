// Threats, passed pawns and space, through the per-side steps with complete attack sets.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "eval/params.h"
#include "eval/threats.h"
#include "eval_mobility_support.h"
#include "eval_support.h"

namespace {

std::pair<int, int> halves(ScorePair p) { return {p.mg, p.eg}; }
std::pair<int, int> halves(std::initializer_list<PackedScore> parts) {
  ScorePair p;
  for (PackedScore v : parts) p.add(v);
  return halves(p);
}
std::pair<int, int> difference(ScorePair a, ScorePair b) { return {a.mg - b.mg, a.eg - b.eg}; }

struct Prepared {
  EvalBoard board;
  EvalInfo info;
  const Position& set(const std::string& fen) {
    const Position& pos = board.set(fen);
    info = prepared_info(pos);
    run_piece_steps(pos, info);
    return pos;
  }
};

TEST(EvalThreats, PawnThreatFromAnUnsafePawn) {
  Prepared p;
  // d4 hits the knight on e5 but the rook attacks d4 and nothing defends it: (398, 291), not the
  // knight's entry; the knight hangs as well (267, 118). The push to d5 is covered by the rook.
  const Position& unsafe = p.set("3r3k/8/8/4n3/3P4/8/8/K7 w - - 0 1");
  EXPECT_EQ(halves(threats_by<WHITE>(unsafe, p.info)), halves({make_packed(398, 291), make_packed(267, 118)}));
  // With c3 defending d4 the threat is safe and scores the knight's entry instead.
  const Position& safe = p.set("3r3k/8/8/4n3/3P4/2P5/8/K7 w - - 0 1");
  EXPECT_EQ(halves(threats_by<WHITE>(safe, p.info)), halves({pawn_threat_bonus[KNIGHT], make_packed(267, 118)}));
}

TEST(EvalThreats, DoublePushThreatNeedsTheSquareBetween) {
  Prepared p;
  // e2-e4 would hit the knight on d5 (e3 itself is covered by the knight, e4 is not).
  const Position& open = p.set("7k/8/8/3n4/8/8/4P3/K7 w - - 0 1");
  EXPECT_EQ(halves(threats_by<WHITE>(open, p.info)), halves({make_packed(172, 80)}));
  const Position& blocked = p.set("7k/8/8/3n4/8/4b3/4P3/K7 w - - 0 1");
  EXPECT_EQ(halves(threats_by<WHITE>(blocked, p.info)), halves({}));
}

TEST(EvalThreats, PieceThreatsAndKingAttacks) {
  Prepared p;
  // The knight on c6 hits the rook on d8 (the bishop guards it) and the unguarded bishop on e7; the
  // white king touches the unguarded knight on f2 (one king threat). e7 and f2 both hang.
  const Position& pos = p.set("3r3k/4b3/2N2p2/8/8/8/5n2/6K1 w - - 0 1");
  const ScorePair t = threats_by<WHITE>(pos, p.info);
  const Bitboard wd = p.info.side_attacks[BLACK] | p.info.king_zone[BLACK];
  ASSERT_TRUE(wd & (Bitboard(1) << 59));
  ASSERT_FALSE(wd & (Bitboard(1) << 13));
  EXPECT_EQ(halves(t), halves({minor_threat_bonus[ROOK], minor_threat_bonus[BISHOP], make_packed(267, 118),
                              make_packed(267, 118), make_packed(38, 329)}));
}

TEST(EvalPassedPawns, LowRanksGetOnlyFileAndRank) {
  Prepared p;
  // c3 passed (rank index 2): file and rank terms only; with one queen each the queen table.
  const Position& plain = p.set("k7/8/8/8/8/2P5/8/6K1 w - - 0 1");
  EXPECT_EQ(halves(passed_pawn_terms<WHITE>(plain, p.info)), halves({passed_file_bonus[2], passed_rank_bonus[1]}));
  const Position& queens = p.set("k6q/8/8/8/8/2P5/8/1Q4K1 w - - 0 1");
  EXPECT_EQ(halves(passed_pawn_terms<WHITE>(queens, p.info)),
            halves({passed_file_bonus[2], passed_rank_bonus_queens[1]}));
}

TEST(EvalPassedPawns, KingDistanceAndRookBehindStartHigher) {
  Prepared p;
  // c4 (index 3): king distances from the stop square c5, a free path that nothing defends, no own
  // blocker; the rook behind on c1 does not count yet.
  const Position& c4 = p.set("k7/8/8/8/2P5/8/8/2R3K1 w - - 0 1");
  ScorePair expected;
  expected.add(passed_file_bonus[2]);
  expected.add(passed_rank_bonus[2]);
  expected.eg += passed_king_distance[1][2][4] + passed_king_distance[0][2][3];
  expected.add(passed_path_free[2]);
  expected.add(passed_no_own_blocker[2]);
  EXPECT_EQ(halves(passed_pawn_terms<WHITE>(c4, p.info)), halves(expected));

  // c5 (index 4) with the rook behind it: (99, 438); the rook's sight ends at the pawn, so the path
  // stays free but undefended.
  const Position& c5 = p.set("k7/8/8/2P5/8/8/8/2R3K1 w - - 0 1");
  expected = ScorePair{};
  expected.add(passed_file_bonus[2]);
  expected.add(passed_rank_bonus[3]);
  expected.eg += passed_king_distance[1][3][5] + passed_king_distance[0][3][2];
  expected.add(make_packed(99, 438));
  expected.add(passed_path_free[3]);
  expected.add(passed_no_own_blocker[3]);
  EXPECT_EQ(halves(passed_pawn_terms<WHITE>(c5, p.info)), halves(expected));
}

TEST(EvalPassedPawns, HeavyPieceBehindContestsThePath) {
  Prepared p;
  // The black queen on d1 sees through d5 to d6-d8: the free-path bonus goes, nothing else changes.
  const ScorePair behind = passed_pawn_terms<WHITE>(p.set("k7/8/8/3P4/8/8/8/3q3K w - - 0 1"), p.info);
  const ScorePair aside = passed_pawn_terms<WHITE>(p.set("k7/8/8/3P4/8/8/8/q6K w - - 0 1"), p.info);
  EXPECT_EQ(difference(aside, behind), halves({passed_path_free[3]}));
}

TEST(EvalSpace, BishopOutpostWithoutContest) {
  Prepared p;
  // d5 defended by e4, out of reach of black's pawns; black has no knight and only a dark bishop:
  // outpost, uncontested outpost, a safe piece and a pawn-protected piece.
  const Position& dark = p.set("6k1/2b4p/8/3B4/4P3/8/8/6K1 w - - 0 1");
  const ScorePair with_dark = space_terms<WHITE>(dark, p.info);
  EXPECT_EQ(halves(with_dark), halves({outpost_bonus[1], make_packed(249, 118), safe_piece_bonus[1],
                                      pawn_protected_bonus[1]}));
  // A light-squared black bishop contests d5: the uncontested bonus goes.
  const ScorePair with_light = space_terms<WHITE>(p.set("6k1/7p/4b3/3B4/4P3/8/8/6K1 w - - 0 1"), p.info);
  EXPECT_EQ(difference(with_dark, with_light), halves({make_packed(249, 118)}));
}

TEST(EvalSpace, BlockedPawnsAndHomeBlockers) {
  Prepared p;
  // e2 and f2 blocked by pieces, king on g1 (files b to e count at home): two blocked, one at home.
  const Position& pos = p.set("6k1/8/8/8/8/4nb2/4PP2/6K1 w - - 0 1");
  ScorePair expected;
  expected.add(blocked_pawn_penalty[2]);
  expected.sub(blocked_home_pawn_penalty[1]);
  EXPECT_EQ(halves(space_terms<WHITE>(pos, p.info)), halves(expected));
}

// Every side-term of white in a position equals the same term of black in the colour mirror.
TEST(EvalTermsSymmetry, EachSideTermMirrors) {
  const char* fens[] = {
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
      "3r3k/4b3/2N2p2/8/8/8/5n2/6K1 w - - 0 1",
      "2r3k1/1P3ppp/8/3P4/8/2R5/5PPP/6K1 b - - 0 1",
      "6k1/5ppp/8/7Q/8/3B4/8/6K1 w - - 0 1",
      "r3k2r/pb1n1ppp/1p2p3/2ppP3/3P1B2/P1P2N2/2P2PPP/R3KB1R b KQkq - 1 11",
      "7k/B7/1p6/8/R7/8/N7/R6K w - - 0 1",
      "k6q/8/8/3P4/8/8/8/Q5K1 w - - 0 1",
      "6k1/2b4p/8/3B4/4P3/8/8/6K1 w - - 0 1",
      "4r1k1/pp3p1p/2n3pB/q2p4/3P3Q/P1N5/1P3PPP/R5K1 b - - 0 20",
  };
  for (const char* fen : fens) {
    Prepared w, b;
    const Position& pw = w.set(fen);
    const Position& pb = b.set(mirror_fen(fen));
    EXPECT_EQ(halves(threats_by<WHITE>(pw, w.info)), halves(threats_by<BLACK>(pb, b.info))) << fen;
    EXPECT_EQ(halves(threats_by<BLACK>(pw, w.info)), halves(threats_by<WHITE>(pb, b.info))) << fen;
    EXPECT_EQ(halves(passed_pawn_terms<WHITE>(pw, w.info)), halves(passed_pawn_terms<BLACK>(pb, b.info))) << fen;
    EXPECT_EQ(halves(passed_pawn_terms<BLACK>(pw, w.info)), halves(passed_pawn_terms<WHITE>(pb, b.info))) << fen;
    EXPECT_EQ(halves(space_terms<WHITE>(pw, w.info)), halves(space_terms<BLACK>(pb, b.info))) << fen;
    EXPECT_EQ(halves(space_terms<BLACK>(pw, w.info)), halves(space_terms<WHITE>(pb, b.info))) << fen;
    EXPECT_EQ(king_danger_index<WHITE>(pw, w.info), king_danger_index<BLACK>(pb, b.info)) << fen;
    EXPECT_EQ(king_danger_index<BLACK>(pw, w.info), king_danger_index<WHITE>(pb, b.info)) << fen;
    EXPECT_EQ(-w.info.sum.mg, b.info.sum.mg) << fen;
    EXPECT_EQ(-w.info.sum.eg, b.info.sum.eg) << fen;
  }
}

}  // namespace
