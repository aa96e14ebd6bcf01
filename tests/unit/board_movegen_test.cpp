#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board_fixture.h"

namespace {

using Gen = ScoredMove* (Position::*)(ScoredMove*) const;

std::string generated(TestBoard& board, Gen gen) {
  ScoredMove list[MAX_MOVES];
  return moves_text(TestBoard::moves_of(list, (board.pos.*gen)(list)));
}

TEST(BoardMovegen, OrderOfTheGenerators) {
  struct Case {
    const char* fen;
    bool chess960;
    Gen gen;
    const char* moves;
  } cases[] = {
      {START_FEN, false, &Position::generate_captures, ""},
      {START_FEN, false, &Position::generate_quiets,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      {START_FEN, false, &Position::generate_all_moves,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      {START_FEN, false, &Position::generate_legal,
       "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3"},
      // Promotions: first capture step, second step, then the push; queen only among captures.
      {"n1n1k3/1P6/8/8/8/8/6P1/4K3 w - - 0 1", false, &Position::generate_captures, "b7c8q b7a8q b7b8q"},
      {"n1n1k3/1P6/8/8/8/8/6P1/4K3 w - - 0 1", false, &Position::generate_quiets,
       "g2g3 g2g4 b7c8r b7c8b b7c8n b7a8r b7a8b b7a8n b7b8r b7b8b b7b8n e1d1 e1f1 e1d2 e1e2 e1f2"},
      {"n1n1k3/1P6/8/8/8/8/6P1/4K3 w - - 0 1", false, &Position::generate_all_moves,
       "g2g3 g2g4 b7c8q b7c8r b7c8b b7c8n b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n e1d1 e1f1 e1d2 e1e2 e1f2"},
      // No capture wraps around the board edge.
      {"4k3/8/8/P6n/n7/8/7P/4K3 w - - 0 1", false, &Position::generate_captures, ""},
      {"4k3/8/p7/N6p/7N/8/8/4K3 b - - 0 1", false, &Position::generate_captures, ""},
      // Two en-passant captures, the lower origin first, after the ordinary pawn captures.
      {"4k3/8/1n6/2PpP3/8/8/8/4K3 w - d6 0 1", false, &Position::generate_captures, "c5b6 c5d6(ep) e5d6(ep)"},
      // Standard castling: f1 attacked stops O-O; b1 attacked but empty does not stop O-O-O. The
      // legal filter moves the last move into the place of each refused one.
      {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, &Position::generate_legal,
       "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1c1(castle) "
       "e1f2"},
      {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", false, &Position::generate_legal,
       "a1b1 a1c1 a1d1 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1f1 "
       "e1c1(castle) e1g1(castle)"},
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", false, &Position::generate_quiets,
       "b1d2 b1a3 b1c3 a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1d1 e1f1 "
       "e1d2 e1e2 e1f2 e1g1(castle)"},
      // Chess960: the castling rook hides an enemy rook from the destination; castling in place.
      {"7k/8/8/8/8/8/8/rRK5 w B - 0 1", true, &Position::generate_quiets,
       "b1b2 b1b3 b1b4 b1b5 b1b6 b1b7 b1b8 c1d1 c1b2 c1c2 c1d2"},
      {"7k/8/8/8/8/8/8/1RK5 w B - 0 1", true, &Position::generate_quiets,
       "b1a1 b1b2 b1b3 b1b4 b1b5 b1b6 b1b7 b1b8 c1d1 c1b2 c1c2 c1d2 c1c1(castle)"},
      {"6k1/8/8/8/8/8/8/6KR w H - 0 1", true, &Position::generate_quiets,
       "h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 g1f1 g1f2 g1g2 g1h2 g1g1(castle)"},
  };
  for (const Case& c : cases) {
    TestBoard board(c.fen, c.chess960);
    ASSERT_EQ(validate_position(board.pos), "") << c.fen;
    EXPECT_EQ(generated(board, c.gen), c.moves) << c.fen;
  }
}

TEST(BoardMovegen, StandardSetupCastlesAlikeInBothModes) {
  const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  TestBoard standard(fen), chess960(fen, true);
  EXPECT_EQ(generated(standard, &Position::generate_all_moves), generated(chess960, &Position::generate_all_moves));
  chess960.pos.make_move(make_castling(sq("e1"), sq("g1")));
  standard.pos.make_move(make_castling(sq("e1"), sq("g1")));
  EXPECT_EQ(position_to_fen(standard.pos), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1");
  EXPECT_EQ(std::memcmp(standard.pos.board, chess960.pos.board, 64), 0);
  EXPECT_EQ(standard.pos.state->key, chess960.pos.state->key);
}

TEST(BoardMovegen, EvasionsAndLegalFilter) {
  struct Case {
    const char* fen;
    Gen gen;
    const char* moves;
  } cases[] = {
      // Double check: king moves only, ascending, none along the rook's file.
      {"4k3/8/5N2/8/8/8/8/4R1K1 b - - 0 1", &Position::generate_evasions, "e8d7 e8f7 e8d8 e8f8"},
      {"4k3/8/5N2/8/8/8/8/4R1K1 b - - 0 1", &Position::generate_legal, "e8f8 e8f7 e8d8"},
      // The king may not step along the rook's line; pieces take or block on a1-d1 only.
      {"4k3/8/8/8/8/1N6/8/r3K3 w - - 0 1", &Position::generate_evasions, "e1d2 e1e2 e1f2 b3a1 b3c1"},
      // En passant takes the checking pawn, c5 before e5.
      {"8/8/8/2PpP3/4K3/8/8/4k3 w - d6 0 1", &Position::generate_evasions,
       "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 c5d6(ep) e5d6(ep)"},
      // A promotion that takes the checker comes as four moves, queen first.
      {"k2r4/4P3/8/8/8/8/8/3K4 w - - 0 1", &Position::generate_evasions,
       "d1c1 d1e1 d1c2 d1e2 e7d8q e7d8r e7d8b e7d8n"},
      // Mate and stalemate.
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", &Position::generate_legal, ""},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", &Position::generate_legal, ""},
  };
  for (const Case& c : cases) {
    TestBoard board(c.fen);
    ASSERT_EQ(validate_position(board.pos), "") << c.fen;
    EXPECT_EQ(generated(board, c.gen), c.moves) << c.fen;
  }
}

TEST(BoardMovegen, LegalFilterReplacesARefusedMoveWithTheLast) {
  // With a pinned piece every move is tested; each refused one takes the last move of the list.
  for (const char* fen : {"4k3/8/8/8/1b6/8/3B4/4K3 w - - 0 1", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
    TestBoard board(fen);
    ScoredMove list[MAX_MOVES];
    std::vector<Move> all = TestBoard::moves_of(list, board.pos.generate_all_moves(list));
    for (size_t r = 0; r < all.size();) {
      if (board.pos.is_legal(all[r])) {
        r++;
      } else {
        all[r] = all.back();
        all.pop_back();
      }
    }
    EXPECT_EQ(moves_text(board.legal()), moves_text(all)) << fen;
  }
}

// Positions reached within two plies of a few busy ones, not in check.
std::vector<std::string> quiet_positions() {
  std::vector<std::string> fens;
  TestBoard board;
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                          "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "5k2/8/8/8/8/8/8/4K2R w K - 0 1"}) {
    board.set(fen);
    for (Move m1 : board.legal()) {
      board.pos.make_move(m1);
      if (!board.pos.state->checkers) fens.push_back(position_to_fen(board.pos));
      for (Move m2 : board.legal()) {
        board.pos.make_move(m2);
        if (!board.pos.state->checkers) fens.push_back(position_to_fen(board.pos));
        board.pos.unmake_move(m2);
      }
      board.pos.unmake_move(m1);
    }
  }
  return fens;
}

TEST(BoardMovegen, CapturesAndQuietsSplitAllMoves) {
  TestBoard board;
  for (const std::string& fen : quiet_positions()) {
    board.set(fen);
    ScoredMove a[MAX_MOVES], b[MAX_MOVES];
    std::vector<Move> all = TestBoard::moves_of(a, board.pos.generate_all_moves(a));
    std::vector<Move> split = TestBoard::moves_of(b, board.pos.generate_quiets(board.pos.generate_captures(b)));
    std::sort(all.begin(), all.end());
    std::sort(split.begin(), split.end());
    ASSERT_EQ(moves_text(all), moves_text(split)) << fen;

    // The captures onto one square are those of the capture generator, in its order.
    std::vector<Move> captures = TestBoard::moves_of(b, board.pos.generate_captures(b));
    for (Bitboard enemies = board.pos.pieces_of(board.pos.side_to_move ^ 1); enemies;) {
      Square s = pop_lsb(enemies);
      std::vector<Move> expected;
      for (Move m : captures)
        if (move_to(m) == s && move_kind(m) != EN_PASSANT) expected.push_back(m);
      ScoredMove* end = board.pos.generate_captures_to(a, s);
      ASSERT_EQ(moves_text(TestBoard::moves_of(a, end)), moves_text(expected)) << fen << " onto " << int(s);
    }
  }
}

TEST(BoardMovegen, QuietChecksGiveEveryQuietCheck) {
  TestBoard board;
  for (const std::string& fen : quiet_positions()) {
    board.set(fen);
    Position& pos = board.pos;
    ScoredMove list[MAX_MOVES];
    std::vector<Move> checks = TestBoard::moves_of(list, pos.generate_quiet_checks(list));
    std::vector<Move> sorted = checks;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << fen << " has a duplicate";
    Bitboard uncovering = pos.state->king_blockers[pos.side_to_move ^ 1] & pos.pieces_of(pos.side_to_move);
    for (Move m : checks) {
      ASSERT_TRUE(move_kind(m) == CASTLING || pos.board[move_to(m)] == 0 || move_kind(m) == PROMOTION) << fen;
      if (!(uncovering & square_mask[move_from(m)])) {
        ASSERT_TRUE(pos.move_gives_check(m)) << fen << " " << move_text(m);
      }
    }
    for (Move m : board.legal()) {
      bool quiet = pos.board[move_to(m)] == 0 && move_kind(m) != EN_PASSANT;
      bool wanted = move_kind(m) == PROMOTION ? promotion_kind(m) == KNIGHT : quiet;
      if (wanted && pos.move_gives_check(m)) {
        ASSERT_TRUE(std::binary_search(sorted.begin(), sorted.end(), m)) << fen << " misses " << move_text(m);
      }
    }
  }
}

TEST(BoardMovegen, QuietCheckCases) {
  struct Case {
    const char* fen;
    const char* moves;
  } cases[] = {
      // The bishop uncovers the rook's check wherever it goes.
      {"k7/8/8/8/B7/8/8/R3K3 w - - 0 1", "a4d1 a4c2 a4b3 a4b5 a4c6 a4d7 a4e8"},
      // A knight promotion that takes and checks; no other promotion piece.
      {"2r5/1P2k3/8/8/8/8/8/4K3 w - - 0 1", "b7c8n"},
      // Castling only when the rook then checks.
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "h1f1 h1h8 e1g1(castle)"},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h8"},
  };
  for (const Case& c : cases) {
    TestBoard board(c.fen);
    ASSERT_EQ(validate_position(board.pos), "") << c.fen;
    EXPECT_EQ(generated(board, &Position::generate_quiet_checks), c.moves) << c.fen;
  }
}

TEST(BoardMovegen, CapturesToInPieceListOrder) {
  TestBoard board("4k3/8/8/3p4/1N3N2/8/8/4K3 w - - 0 1");
  ScoredMove list[MAX_MOVES];
  EXPECT_EQ(moves_text(TestBoard::moves_of(list, board.pos.generate_captures_to(list, sq("d5")))), "b4d5 f4d5");
  board.set("4k3/8/8/3p4/1N2PN2/8/8/4K3 w - - 0 1");
  EXPECT_EQ(moves_text(TestBoard::moves_of(list, board.pos.generate_captures_to(list, sq("d5")))), "e4d5 b4d5 f4d5");
}

}  // namespace
