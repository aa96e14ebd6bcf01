// Move, score and square texts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "search/workers.h"
#include "tests/tools/detached_worker.h"
#include "uci/text.h"

namespace {

// Centipawn texts mirror around zero, but mate distances round differently for the winning and the
// losing side, so both signs are listed.
TEST(ScoreText, CentipawnBandsAndMateDistances) {
  // Centipawns are cut toward zero: 399 gives 199 and 29999 gives 14999. From 30000 up, in either
  // sign, the distance to 32700 becomes moves. A winning score rounds up, (32700 - 32697 + 1) / 2
  // = 2, and a losing one rounds down, so -32699 already reads mate 0.
  const std::pair<Score, const char*> cases[] = {
      {-1, "cp 0"},         {0, "cp 0"},          {1, "cp 0"},          {2, "cp 1"},
      {-100, "cp -62"},     {100, "cp 62"},       {200, "cp 112"},      {-200, "cp -112"},
      {399, "cp 199"},      {-399, "cp -199"},    {400, "cp 200"},      {-400, "cp -200"},
      {101, "cp 63"},       {-101, "cp -63"},     {29999, "cp 14999"},  {-29999, "cp -14999"},
      {30000, "mate 1350"}, {-30000, "mate -1350"}, {32699, "mate 1"}, {32697, "mate 2"},
      {32698, "mate 1"},    {-32698, "mate -1"},  {-32700, "mate 0"},   {-32699, "mate 0"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(score_to_uci(v), text) << v;
}

// Squares count along the ranks from a1 as file + 8 * rank, so a8 is 0 + 8 * 7 = 56. Swapped files
// and ranks would show at h1 and a8.
TEST(SquareText, Corners) {
  EXPECT_EQ(square_to_text(0), "a1");
  EXPECT_EQ(square_to_text(7), "h1");
  EXPECT_EQ(square_to_text(56), "a8");
  EXPECT_EQ(square_to_text(63), "h8");
}

// A position needs an owner worker for its ply records.
class MoveTextTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the shared tables are filled before set() parses a
  // FEN.
  static void SetUpTestSuite() {
    init_bitboards();
    init_zobrist_keys();
  }
  Position& set(const char* fen, bool chess960 = false) { return pos.set_from_fen(fen, chess960, &owner.worker); }

  // Declared before pos, so it is built first and destroyed last: the worker handed to
  // set_from_fen outlives the position.
  DetachedWorker owner;
  Position pos;
};

TEST_F(MoveTextTest, MovesToText) {
  set("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  EXPECT_EQ(move_to_uci(NO_MOVE, pos), "0000");
  EXPECT_EQ(move_to_uci(NULL_MOVE, pos), "0000");
  // A castling value holds the king's start and end squares, here e1 (4) and g1 (6), in both
  // modes; only the text differs.
  EXPECT_EQ(move_to_uci(make_castling(4, 6), pos), "e1g1");
  EXPECT_EQ(move_to_uci(make_castling(4, 2), pos), "e1c1");
  EXPECT_EQ(move_to_uci(make_promotion(49, 56, KNIGHT), pos), "b7a8n");
  EXPECT_EQ(move_to_uci(make_promotion(49, 57, QUEEN), pos), "b7b8q");
  // 43 is d6, the empty square the pawn lands on, not d5 where the captured pawn stands.
  EXPECT_EQ(move_to_uci(make_en_passant(36, 43), pos), "e5d6");

  // In Chess960 mode a castling move is the king taking its own rook.
  set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true);
  EXPECT_EQ(move_to_uci(make_castling(4, 6), pos), "e1h1");
  EXPECT_EQ(move_to_uci(make_castling(4, 2), pos), "e1a1");
  set("1r2k1r1/8/8/8/8/8/8/1R2K1R1 b GBgb - 0 1", true);
  // The king goes from e8 (60) to c8 (58), but the text names b8, which has to come from the
  // rook's place in the position.
  EXPECT_EQ(move_to_uci(make_castling(60, 58), pos), "e8b8");
}

TEST_F(MoveTextTest, TextToMoves) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* text;
    Move expected;
  };
  // Upper case passes for a promotion letter but not for squares, and a missing promotion letter
  // or a trailing space gives NO_MOVE. In the rows with the king on g1 and its rook on f1, the
  // rook stands on the a-side of the king, so the right F means long castling to c1 (2).
  const Case cases[] = {
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7b8Q", make_promotion(49, 57, QUEEN)},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7b8n", make_promotion(49, 57, KNIGHT)},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7b8", NO_MOVE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "e2e4", make_move_value(12, 28)},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "e2e4 ", NO_MOVE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "E2E4", NO_MOVE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "e7e5", NO_MOVE},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, "0000", NO_MOVE},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", make_en_passant(36, 43)},
      // Standard chess: castling is the king's two-square move; "O-O" is not a move text.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", make_castling(4, 6)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "O-O", NO_MOVE},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "O-O-O", NO_MOVE},
      // Chess960 mode.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "O-O", make_castling(4, 6)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "O-O-O", make_castling(4, 2)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, "O-O", make_castling(60, 62)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", make_castling(4, 6)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1g1", NO_MOVE},
      {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", true, "O-O-O", NO_MOVE},     // path blocked
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", true, "O-O", NO_MOVE},           // no right
      {"4k3/8/8/8/8/8/8/5RK1 w F - 0 1", true, "O-O-O", make_castling(6, 2)},
      {"4k3/8/8/8/8/8/8/5RK1 w F - 0 1", true, "g1f1", make_castling(6, 2)},
      {"4k3/8/8/8/8/8/8/5RK1 w F - 0 1", true, "O-O", NO_MOVE},
  };
  for (const Case& c : cases) {
    set(c.fen, c.chess960);
    EXPECT_EQ(pos.parse_uci_move(c.text), c.expected) << c.fen << " '" << c.text << "'";
  }
}

TEST_F(MoveTextTest, CastlingNamesNeverMatchAPlainKingMove) {
  // King g1 with the right on h1; the rook leaves, so the right is gone but "O-O" would still
  // read as g1h1, which is now a plain king step.
  set("4k3/8/8/8/8/8/8/6KR w H - 0 1", true);
  // The king already stands on its castling square, so start and end are both g1 (6).
  ASSERT_EQ(pos.parse_uci_move("O-O"), make_castling(6, 6));
  pos.make_move(pos.parse_uci_move("h1h2"));
  // Black's reply hands the move back to White; otherwise both texts below would fail merely for
  // the wrong side to move.
  pos.make_move(pos.parse_uci_move("e8e7"));
  // Shows that the plain king step is legal, so the NO_MOVE below can only come from how the
  // castling name is handled.
  ASSERT_NE(pos.parse_uci_move("g1h1"), NO_MOVE);
  EXPECT_EQ(pos.parse_uci_move("O-O"), NO_MOVE);
}

}  // namespace
