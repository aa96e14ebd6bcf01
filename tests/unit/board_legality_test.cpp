#include <gtest/gtest.h>

#include <algorithm>

#include "board_fixture.h"

namespace {

struct Fen {
  const char* fen;
  bool chess960;
};

// Checks, double checks, en passant (capturing and blocking, pinned), castling of both kinds,
// promotions and a few ordinary middlegames.
const Fen LEGALITY_SUITE[] = {
    {START_FEN, false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1", false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"4k3/8/5N2/8/8/8/8/4K3 b - - 0 1", false},
    {"4k3/8/5N2/8/8/8/8/4R1K1 b - - 0 1", false},
    {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", false},
    {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", false},
    {"8/8/8/8/kpP4R/8/8/4K3 b - c3 0 1", false},
    {"8/8/8/2PpP3/4K3/8/8/4k3 w - d6 0 1", false},
    {"k2r4/4P3/8/8/8/8/8/3K4 w - - 0 1", false},
    {"r3k2r/8/8/8/8/5r2/8/R3K2R w KQkq - 0 1", false},
    {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true},
    {"6kr/8/8/8/8/8/8/6KR w Hh - 0 1", true},
    {"7k/8/8/8/8/8/8/rRK5 w B - 0 1", true},
};

void expect_exact_acceptance(TestBoard& board) {
  std::vector<Move> legal = board.legal();
  std::sort(legal.begin(), legal.end());
  for (uint32_t m = 0; m < 65536; m++) {
    bool accepted = board.pos.is_pseudo_legal(m) && board.pos.is_legal(m);
    bool expected = std::binary_search(legal.begin(), legal.end(), m);
    ASSERT_EQ(accepted, expected) << position_to_fen(board.pos) << " move " << m << " " << move_text(m);
  }
}

TEST(BoardLegality, StoredMovesAcceptedExactlyWhenLegal) {
  TestBoard board;
  for (const Fen& f : LEGALITY_SUITE) {
    board.set(f.fen, f.chess960);
    ASSERT_EQ(validate_position(board.pos), "") << f.fen;
    expect_exact_acceptance(board);
  }
  // And every position one move into two busy ones.
  for (const Fen& f : {LEGALITY_SUITE[1], LEGALITY_SUITE[16]}) {
    board.set(f.fen, f.chess960);
    for (Move m : board.legal()) {
      board.pos.make_move(m);
      expect_exact_acceptance(board);
      board.pos.unmake_move(m);
      if (HasFailure()) return;
    }
  }
}

TEST(BoardLegality, PinsAndEnPassantDiscoveries) {
  struct Case {
    const char* fen;
    const char* move;
    MoveKind kind;
    bool legal;
  } cases[] = {
      {"8/8/8/8/kpP4R/8/8/4K3 b - c3 0 1", "b4c3", EN_PASSANT, false},  // the rook sees the king once both pawns go
      {"8/8/8/8/kpP5/7R/8/4K3 b - c3 0 1", "b4c3", EN_PASSANT, true},
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2c3", NORMAL_MOVE, true},  // along the pin
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2b4", NORMAL_MOVE, true},  // taking the pinner
      {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "d2e3", NORMAL_MOVE, false},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    Move m = move_kind(mv(c.move)) == NORMAL_MOVE && c.kind == EN_PASSANT ? make_en_passant(sq(c.move), sq(c.move + 2))
                                                                            : mv(c.move);
    // Special moves count as pseudo-legal when the generator gives them.
    ScoredMove list[MAX_MOVES];
    std::vector<Move> generated = TestBoard::moves_of(list, board.pos.generate_all_moves(list));
    ASSERT_NE(std::find(generated.begin(), generated.end(), m), generated.end()) << c.fen << " " << c.move;
    if (c.kind == NORMAL_MOVE) {
      EXPECT_TRUE(board.pos.is_pseudo_legal(m));
    }
    EXPECT_EQ(board.pos.is_legal(m), c.legal) << c.fen << " " << c.move;
  }
}

TEST(BoardLegality, StoredMovesRefused) {
  struct Case {
    const char* fen;
    Move move;
  } cases[] = {
      {"4k3/8/5N2/8/8/8/8/Q3K3 b - - 0 1", mv("a1a2")},           // not our piece
      {"3qk3/8/5N2/8/8/8/8/4K3 b - - 0 1", mv("d8d1")},           // ignores the knight's check
      {"3qk3/8/5N2/8/8/8/8/4R1K1 b - - 0 1", mv("d8f6")},         // double check: only the king may move
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", mv("b7b8")},            // last rank without the promotion kind
      {"4k3/8/8/8/8/2P5/8/4K3 w - - 0 1", mv("c3c5")},            // double step from the third rank
      {"4k3/8/8/8/8/8/2P5/2n1K3 w - - 0 1", mv("c2c1")},          // pawns never move back
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", mv("a1a1")},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", NULL_MOVE},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    EXPECT_FALSE(board.pos.is_pseudo_legal(c.move)) << c.fen << " " << move_text(c.move);
  }
}

TEST(BoardExchange, ThresholdTable) {
  struct Case {
    const char* fen;
    Move move;
    int threshold;
    bool expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_castling(sq("e1"), sq("g1")), 0, true},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_castling(sq("e1"), sq("g1")), 1, false},
      {"4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1", mv("d4e5"), 0, true},  // pawn takes a defended knight
      {"4k3/8/3p4/4n3/3P4/8/8/4K3 w - - 0 1", mv("d4e5"), 226, false},
      {"4k3/8/3p4/4p3/8/8/4Q3/4K3 w - - 0 1", mv("e2e5"), 0, false},  // queen takes a defended pawn
      {"4k3/8/3p4/4p3/8/8/4Q3/4K3 w - - 0 1", mv("e2e5"), -850, true},
      {"4k3/8/4b3/3n4/8/8/8/3RRK2 w - - 0 1", mv("d1d5"), 325, true},  // the defender is pinned by Re1
      {"4k3/8/4b3/3n4/8/8/8/3RRK2 w - - 0 1", mv("d1d5"), 326, false},
      {"4k3/8/4b3/3n4/8/8/8/3R1K2 w - - 0 1", mv("d1d5"), 0, false},  // unpinned, it recaptures
      {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", make_en_passant(sq("e5"), sq("d6")), 0, true},
      {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", make_en_passant(sq("e5"), sq("d6")), 1, false},
      // The piece on the origin belongs to the side not to move: its owner is "us".
      {"4k3/8/3q4/4P3/3P4/8/8/4K3 w - - 0 1", mv("d6e5"), 0, false},
      {"4k3/8/3q4/4P3/3P4/8/8/4K3 w - - 0 1", mv("d6e5"), -850, true},
      // x-rays: the rook behind the rook joins in.
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", mv("d2d5"), 0, false},
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", mv("d2d5"), 100, true},
      // Quiet moves: onto a square a pawn guards, onto one nothing reaches.
      {"4k3/8/8/3p4/8/8/8/2R1K3 w - - 0 1", mv("c1c4"), 0, false},
      {"4k3/8/8/3p4/8/8/8/2R1K3 w - - 0 1", mv("c1c3"), 0, true},
      // The king does not take into a defended square.
      {"4k3/4q3/8/8/8/8/4R3/4K3 w - - 0 1", mv("e2e7"), 0, true},
      {"4k3/4q3/8/4r3/8/8/4R3/4K3 w - - 0 1", mv("e2e5"), 0, true},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    ASSERT_EQ(validate_position(board.pos), "") << c.fen;
    EXPECT_EQ(board.pos.see_at_least(c.move, c.threshold), c.expected)
        << c.fen << " " << move_text(c.move) << " >= " << c.threshold;
  }
}

// The searches reuse one answer for another threshold (a test passed at 0 holds at -25, one passed
// at 1 holds at 0), so a higher threshold must never pass where a lower one failed.
TEST(BoardExchange, AnswerFallsOnceAsTheThresholdRises) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
      "3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1",
      "4k3/8/4b3/3n4/8/8/8/3RRK2 w - - 0 1",
      "4k3/4q3/8/4r3/8/8/4R3/4K3 w - - 0 1",
      "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
  };
  TestBoard board;
  for (const char* fen : fens) {
    board.set(fen);
    for (Move m : board.legal()) {
      bool previous = true;
      for (int t = -1000; t <= 1000; t += 25)
        for (int threshold : {t, t + 1}) {
          const bool now = board.pos.see_at_least(m, threshold);
          EXPECT_FALSE(now && !previous) << fen << " " << move_text(m) << " >= " << threshold;
          previous = now;
        }
    }
  }
}

TEST(BoardDrawRules, FiftyMoveRule) {
  struct Case {
    const char* fen;
    int distance;
    bool draw;
  } cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", 50, false},  // mated with the hundredth ply
      {"7k/8/8/4Q3/8/8/8/K7 b - - 100 80", 50, true},    // in check with a reply
      {"7k/8/8/8/8/8/8/K6Q b - - 100 80", 50, true},
      {"7k/8/8/8/8/8/8/K6Q b - - 99 80", 50, false},
      {"7k/8/8/8/8/8/8/K6Q b - - 80 80", 40, true},
      {"7k/8/8/8/8/8/8/K6Q b - - 79 80", 40, false},
      {"7k/8/8/4Q3/8/8/8/K7 b - - 101 80", 50, true},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    worker_pool.fifty_move_distance = c.distance;
    EXPECT_EQ(board.pos.is_draw_by_rule(), c.draw) << c.fen << " distance " << c.distance;
  }
  worker_pool.fifty_move_distance = 50;
}

TEST(BoardDrawRules, RepetitionLooksBackEvenPliesFromFour) {
  TestBoard board(START_FEN);
  Position& pos = board.pos;
  const char* dance[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < 4; i++) {
    pos.make_move(mv(dance[i]));
    EXPECT_EQ(pos.state->is_draw, i == 3) << dance[i];
  }
  EXPECT_TRUE(pos.is_draw_by_rule());
  pos.state->plies_since_null = 3;  // a null move three plies back hides it
  EXPECT_FALSE(pos.is_draw_by_rule());
  pos.state->plies_since_null = 4;
  pos.state->halfmove_clock = 3;
  EXPECT_FALSE(pos.is_draw_by_rule());
  pos.state->halfmove_clock = 4;
  EXPECT_TRUE(pos.is_draw_by_rule());
  (pos.state - 4)->key ^= 1;  // two plies back is never compared
  (pos.state - 2)->key = pos.state->key;
  EXPECT_FALSE(pos.is_draw_by_rule());
  // Six plies back counts.
  pos.state->plies_since_null = pos.state->halfmove_clock = 6;
  (pos.state - 6)->key = pos.state->key;
  EXPECT_TRUE(pos.is_draw_by_rule());
}

}  // namespace
