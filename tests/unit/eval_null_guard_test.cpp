/*
 * Checks has_two_mobile_pieces against a table of positions, each judged for the side to move. The
 * rows share one board, which is set afresh before each call. Some neighbouring rows differ by a
 * single piece, so that one moved or added piece has to flip the answer.
 */
#include <gtest/gtest.h>

#include "eval/null_move_guard.h"
#include "eval_support.h"

namespace {

struct GuardCase {
  const char* what;
  const char* fen;
  bool expected;
};

TEST(EvalNullMoveGuard, CountsUnitsWithSafeSquares) {
  EvalBoard board;
  // In the queen pair, the black rook on e8 pins the e3 queen to the e1 king; shifting it to d8
  // lifts the pin.
  const GuardCase cases[] = {
      {"king and pawns only", "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", false},
      {"free king and a free knight", "4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", true},
      {"the same for black", "1n2k3/8/8/8/8/8/8/4K3 b - - 0 1", true},
      // The rook beside the king stands on a square the bishop attacks: the king does not count.
      {"attacked neighbour piece and one mobile piece", "4k3/8/8/8/b7/8/8/3RK3 w - - 0 1", false},
      {"the same with a free knight", "4k3/8/8/8/b7/8/8/3RK1N1 w - - 0 1", true},
      {"pinned queen beside a free king", "4r1k1/8/8/8/8/4Q3/8/4K3 w - - 0 1", false},
      {"unpinned queen beside a free king", "3r2k1/8/8/8/8/4Q3/8/4K3 w - - 0 1", true},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(has_two_mobile_pieces(board.set(c.fen)), c.expected);
  }
}

}  // namespace
