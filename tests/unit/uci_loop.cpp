// The command loop's position: set-up, move lists, and the ply-record stack.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "search/workers.h"
#include "tests/tools/detached_worker.h"
#include "uci/loop.h"
#include "uci/options.h"

namespace {

class LoopPositionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_bitboards();
    init_zobrist_keys();
    if (option_table.empty()) build_option_table();
    if (!worker_pool.workers[0]) {
      // An owner for the loop's position without starting the pool's threads.
      static DetachedWorker owner;
      worker_pool.workers[0] = &owner.worker;
      worker_pool.count = 1;
    }
  }
  static std::string fen() { return position_to_fen(current_position); }
};

TEST(TrimBlanks, BothEnds) {
  EXPECT_EQ(trim_blanks(" \t go depth 5 \t", " \t"), "go depth 5");
  EXPECT_EQ(trim_blanks(" \t \t", " \t"), "");
  EXPECT_EQ(trim_blanks("", " \t"), "");
  EXPECT_EQ(trim_blanks("x", " \t"), "x");
}

TEST_F(LoopPositionTest, EveryMoveCountsTowardsTheMoveNumber) {
  handle_uci_line("position startpos moves e2e4 e7e5 g1f3");
  EXPECT_EQ(fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  handle_uci_line("position fen 4k3/8/8/8/8/8/8/4K3 b - - 7 20 moves e8d8 e1d1 d8c8");
  EXPECT_EQ(current_position.plies_played, 42);
  EXPECT_EQ(fen(), "2k5/8/8/8/8/8/8/3K4 w - - 10 22");
}

TEST_F(LoopPositionTest, LongMoveListsStayInsideTheStackAndKeepRepetitions) {
  std::string line = "position startpos moves";
  const int cycles = 400;  // 1600 plies, more than the stack holds
  for (int i = 0; i < cycles; ++i) line += " g1f3 g8f6 f3g1 f6g8";
  handle_uci_line(line);

  WorkerData* data = worker_pool.workers[0]->data;
  const PlyState* st = current_position.state;
  EXPECT_GE(st - 127, data->stack);
  EXPECT_LT(st, data->stack + STACK_RECORDS - 128);  // room for the deepest search line
  EXPECT_EQ(current_position.plies_played, 4 * cycles);
  EXPECT_EQ(st->halfmove_clock, 4 * cycles);
  // Every record a repetition test can reach (100 plies back) is still the game's record.
  for (int k = 4; k <= 100; k += 4) EXPECT_EQ((st - k)->key, st->key) << k;
  EXPECT_NE((st - 2)->key, st->key);

  handle_uci_line(line + " e2e4");
  EXPECT_EQ(current_position.board[28], W_PAWN);  // the list is taken to its end
  EXPECT_EQ(current_position.plies_played, 4 * cycles + 1);
}

}  // namespace
