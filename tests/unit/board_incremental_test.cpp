/*
 * Plays out small trees of legal moves and, after each move, compares the incrementally updated
 * board and ply record with values computed afresh from the same board. Each unmake is then
 * compared with a byte copy taken before the move. One thread walks each starting position on its
 * own board, while all of them read the one global piece-square table, which the fixture fills
 * before the test and puts back after the threads have joined. A second test does the same kind of
 * comparison for a null move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "board_fixture.h"
#include "eval/params.h"

namespace {

struct WalkCase {
  const char* fen;
  bool chess960;
  int depth;
};

// Castling (both modes, onto start squares), en passant with pins, promotions with captures.
const WalkCase WALK_CASES[] = {
    {START_FEN, false, 3},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false, 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false, 4},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false, 3},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 3},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false, 3},
    {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", false, 4},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, 3},
    {"1rqbkrbn/1ppppp1p/1n6/p1N3p1/8/2P4P/PP1PPPP1/1RQBKRBN w FBfb - 0 9", true, 3},
    {"rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1", true, 3},
    {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true, 3},
    {"2r1kr2/8/8/8/8/8/8/2R1KR2 w FCfc - 0 1", true, 3},
};

// Works directly on the caller's position through references, so the TestBoard must outlive the
// walk.
class IncrementalWalk {
 public:
  explicit IncrementalWalk(TestBoard& b) : board_(b), pos_(b.pos) {}

  // Depth must be at least 1, since the recursion stops by testing for exactly 1. Each move is
  // made and unmade once by itself, where even the order of the piece lists can be checked, and
  // then made again to descend.
  void walk(int depth) {
    // An ASSERT in a helper only leaves that helper, so the walk has to poll for failures itself.
    // The result belongs to the whole test, so a failure on one thread also stops the walks on the
    // others.
    if (::testing::Test::HasFailure()) return;
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = pos_.generate_legal(list);
    for (ScoredMove* m = list; m < end && !::testing::Test::HasFailure(); m++) {
      Position before;
      std::memcpy(static_cast<void*>(&before), &pos_, sizeof(Position));
      PlyState record_before;
      // The copied Position still points at the live ply record, so the record's contents need a
      // copy of their own. Copying raw bytes carries the padding too, which the later memcmp
      // relies on.
      std::memcpy(static_cast<void*>(&record_before), pos_.state, sizeof(PlyState));
      // Has to be asked before the move is made: it is a prediction, compared below with the
      // checkers found in the new record.
      bool gives_check = pos_.move_gives_check(m->move);

      pos_.make_move(m->move);
      ASSERT_EQ(pos_.state, before.state + 1);
      ASSERT_EQ(pos_.nodes, before.nodes + 1);
      EXPECT_EQ(pos_.state->checkers != 0, gives_check);
      EXPECT_EQ(pos_.state->move, m->move);
      check_against_scratch();
      pos_.unmake_move(m->move);
      check_restored(before, record_before, m->move, true);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "at " << position_to_fen(before) << " " << move_text(m->move);
        return;
      }
      if (depth == 1) continue;
      // Captures deeper down may reorder lists, so after the subtree only their contents count.
      pos_.make_move(m->move);
      walk(depth - 1);
      pos_.unmake_move(m->move);
      check_restored(before, record_before, m->move, false);
      // Each level adds its own position and move as the recursion unwinds, so the messages spell
      // out the failing line from the deepest move back to the root.
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "on the line through " << position_to_fen(before) << " " << move_text(m->move);
        return;
      }
    }
  }

 private:
  void check_board_invariants() {
    Bitboard by_code[16] = {};
    // Empty squares have code 0, so by_code[0] gathers the empty squares, whereas the position's
    // bb_by_code[0] holds the occupied ones. That is why the check below compares it with the
    // complement.
    for (int s = 0; s < 64; s++) by_code[pos_.board[s]] |= square_mask[s];
    for (int c = 1; c < 16; c++) {
      ASSERT_EQ(pos_.bb_by_code[c], by_code[c]) << "code " << c;
      ASSERT_EQ(pos_.count_by_code[c], popcount(by_code[c]));
      // The lists and list_slot must be inverses of each other: the piece at index i of its list
      // has slot i. Entries past the count must be NO_SQUARE, so a removal that leaves an old
      // square behind is caught.
      for (int i = 0; i < PIECE_LIST_SIZE; i++) {
        Square s = pos_.squares_by_code[c][i];
        if (i < pos_.count_by_code[c]) {
          ASSERT_TRUE(s < 64 && pos_.board[s] == c);
          ASSERT_EQ(pos_.list_slot[s], i);
        } else {
          ASSERT_EQ(s, NO_SQUARE);
        }
      }
    }
    ASSERT_EQ(pos_.bb_by_code[0], pos_.bb_by_colour[0] | pos_.bb_by_colour[1]);
    ASSERT_EQ(pos_.bb_by_code[0], ~by_code[0]);
    ASSERT_EQ(pos_.bb_by_colour[0] & pos_.bb_by_colour[1], 0u);
  }

  void check_against_scratch() {
    check_board_invariants();
    const PlyState* st = pos_.state;
    PlyState scratch;
    // Castling rights and the en-passant square cannot be read off the piece placement, so they
    // are copied in as inputs before the computation. Everything else starts from zero and takes
    // nothing from the incremental record.
    std::memset(static_cast<void*>(&scratch), 0, sizeof(scratch));
    scratch.castling = st->castling;
    scratch.ep_square = st->ep_square;
    pos_.compute_state(&scratch);
    pos_.update_check_info(&scratch);
    ASSERT_EQ(st->key, scratch.key);
    ASSERT_EQ(st->pawn_key, scratch.pawn_key);
    ASSERT_EQ(st->material_key, scratch.material_key);
    ASSERT_EQ(st->bishop_colour_key, scratch.bishop_colour_key);
    ASSERT_EQ(st->non_pawn_weight[0], scratch.non_pawn_weight[0]);
    ASSERT_EQ(st->non_pawn_weight[1], scratch.non_pawn_weight[1]);
    ASSERT_EQ(st->square_score, scratch.square_score);
    ASSERT_EQ(st->phase, scratch.phase);
    ASSERT_EQ(st->material_points[0], scratch.material_points[0]);
    ASSERT_EQ(st->material_points[1], scratch.material_points[1]);
    ASSERT_EQ(st->checkers, scratch.checkers);
    for (int c = 0; c < 2; c++) {
      ASSERT_EQ(st->king_blockers[c], scratch.king_blockers[c]);
    }
    // Pinners are compared only on squares that hold a blocker; entries for other squares may
    // differ between the two records without failing.
    for (Bitboard b = st->king_blockers[0] | st->king_blockers[1]; b;) {
      Square s = pop_lsb(b);
      ASSERT_EQ(st->pinner_of[s], scratch.pinner_of[s]) << int(s);
    }
    for (int k = 1; k < 7; k++) ASSERT_EQ(st->checking_squares[k], scratch.checking_squares[k]) << k;
    // An en-passant square only when a pawn can take there.
    if (st->ep_square != NO_SQUARE) {
      // Looks backwards from the target: the squares a pawn of the side that just moved would
      // attack from there are those an enemy pawn can capture from. After a2a4 the target is a3, a
      // white pawn on a3 would attack b4, and a black pawn on b4 can take.
      ASSERT_TRUE(step_attacks[make_piece(pos_.side_to_move ^ 1, PAWN)][st->ep_square] &
                  pos_.pieces(make_piece(pos_.side_to_move, PAWN)));
    }
  }

  // Expects the move to be already unmade. Piece lists are compared byte for byte only when
  // exact_lists is set and the move keeps their order; otherwise they are compared as sets.
  void check_restored(const Position& before, const PlyState& record_before, Move m, bool exact_lists) {
    ASSERT_EQ(pos_.state, before.state);
    ASSERT_EQ(std::memcmp(pos_.state, &record_before, sizeof(PlyState)), 0) << "the current record changed";
    ASSERT_EQ(std::memcmp(pos_.board, before.board, sizeof(before.board)), 0);
    ASSERT_EQ(std::memcmp(pos_.bb_by_code, before.bb_by_code, sizeof(before.bb_by_code)), 0);
    ASSERT_EQ(std::memcmp(pos_.bb_by_colour, before.bb_by_colour, sizeof(before.bb_by_colour)), 0);
    ASSERT_EQ(std::memcmp(pos_.count_by_code, before.count_by_code, sizeof(before.count_by_code)), 0);
    ASSERT_EQ(pos_.side_to_move, before.side_to_move);
    ASSERT_EQ(pos_.plies_played, before.plies_played);
    ASSERT_EQ(std::memcmp(pos_.castling_loss, before.castling_loss, sizeof(before.castling_loss)), 0);
    ASSERT_EQ(std::memcmp(pos_.castle_rook_square, before.castle_rook_square, sizeof(before.castle_rook_square)), 0);
    check_board_invariants();

    // Lists keep their order unless a piece left one and came back: a captured piece returns
    // at the end of its list, as do the pawn of a promotion and the king and rook of a
    // Chess960 castling.
    PieceCode captured = pos_.state[1].captured;
    // The captured piece was read from the record one above the current one, which still describes
    // the move just taken back.
    bool reordered = !exact_lists || captured || move_kind(m) == PROMOTION || (move_kind(m) == CASTLING && pos_.chess960);
    if (!reordered) {
      ASSERT_EQ(std::memcmp(pos_.squares_by_code, before.squares_by_code, sizeof(before.squares_by_code)), 0);
      return;
    }
    for (int c = 1; c < 16; c++) {
      std::vector<Square> a(pos_.squares_by_code[c], pos_.squares_by_code[c] + pos_.count_by_code[c]);
      std::vector<Square> b(before.squares_by_code[c], before.squares_by_code[c] + before.count_by_code[c]);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      ASSERT_EQ(a, b) << "code " << c;
    }
    // The side to move is again the one that captured. In en passant the pawn stood one rank
    // behind the target: for white taking on c6 (42) that is c5 (34), for black taking on c3 (18)
    // it is c4 (26).
    if (exact_lists && captured) {
      Square s = move_kind(m) == EN_PASSANT ? Square(pos_.side_to_move == WHITE ? move_to(m) - 8 : move_to(m) + 8)
                                            : move_to(m);
      ASSERT_EQ(pos_.squares_by_code[captured][pos_.count_by_code[captured] - 1], s);
    }
  }

  TestBoard& board_;
  Position& pos_;
};

class BoardIncremental : public ::testing::Test {
 protected:
  // Non-zero piece-square values, so that the square score is checked too.
  void SetUp() override {
    // The table is global, so its contents are saved here and put back in TearDown; otherwise
    // later tests in the same process would see the random scores.
    std::memcpy(saved_, PieceSquareBlock, sizeof(saved_));
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int c = 0; c < 16; c++)
      for (int s = 0; s < 64; s++) {
        // A xorshift generator with a fixed non-zero start gives the same table on every run. From
        // zero it would stay at zero.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Both halves lie between -1000 and 1000: a remainder of 0 gives -1000 and 2000 gives
        // 1000. Codes whose low three bits are 0 or 7 get a zero score.
        PieceSquareBlock[c][s] = (c & 7) && (c & 7) != 7 ? make_packed(int(x % 2001) - 1000, int((x >> 20) % 2001) - 1000) : 0;
      }
  }
  void TearDown() override { std::memcpy(PieceSquareBlock, saved_, sizeof(saved_)); }
  PackedScore saved_[16][64];
};

TEST_F(BoardIncremental, MakeMatchesScratchAndUnmakeRestores) {
  std::vector<std::thread> threads;
  for (const WalkCase& c : WALK_CASES)
    threads.emplace_back([&c] {
      auto board = std::make_unique<TestBoard>(c.fen, c.chess960);
      EXPECT_EQ(validate_position(board->pos), "") << c.fen;
      // A scale below 0.5 takes one ply off, so 3 becomes 2. Depths in the table must therefore be
      // at least 2 to keep the walk's minimum of 1.
      int depth = test_scale() < 0.5 ? c.depth - 1 : c.depth;
      IncrementalWalk(*board).walk(depth);
    });
  // Joining must come before the test returns: TearDown rewrites the table the threads read, and
  // destroying a joinable thread ends the program.
  for (std::thread& t : threads) t.join();
}

TEST_F(BoardIncremental, NullMoveKeepsKeysConsistent) {
  TestBoard board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  Position& pos = board.pos;
  pos.make_move(mv("a2a4"));  // b4 may now take en passant
  ASSERT_EQ(pos.state->ep_square, sq("a3"));
  PlyState* parent = pos.state;
  // Marker values: the null move is expected to carry the cached evaluation and its scale into the
  // new record.
  parent->eval_cache = 1234;
  parent->eval_scale = 77;
  pos.state[1].captured = B_QUEEN;  // stale contents of the slot
  pos.make_null_move();
  PlyState* st = pos.state;
  EXPECT_EQ(st, parent + 1);
  EXPECT_EQ(st->ep_square, NO_SQUARE);
  EXPECT_EQ(st->plies_since_null, 0);
  EXPECT_EQ(st->halfmove_clock, parent->halfmove_clock + 1);
  EXPECT_EQ(st->move, NULL_MOVE);
  EXPECT_EQ(st->captured, 0);
  EXPECT_EQ(st->cont_table, nullptr);
  EXPECT_EQ(st->checkers, 0u);
  EXPECT_EQ(st->eval_cache, 1234);
  EXPECT_EQ(st->eval_scale, 77);
  // Only two parts of the key may change: the side to move flips, and the a-file en-passant part
  // goes because the right to take has lapsed.
  EXPECT_EQ(st->key, parent->key ^ zobrist_side ^ zobrist_ep_file[0]);
  PlyState scratch;
  std::memset(static_cast<void*>(&scratch), 0, sizeof(scratch));
  scratch.castling = st->castling;
  scratch.ep_square = st->ep_square;
  pos.compute_state(&scratch);
  EXPECT_EQ(scratch.key, st->key);
  pos.update_check_info(&scratch);
  EXPECT_EQ(scratch.king_blockers[0], st->king_blockers[0]);
  EXPECT_EQ(scratch.checking_squares[QUEEN], st->checking_squares[QUEEN]);
  pos.unmake_null_move();
  EXPECT_EQ(pos.state, parent);
  EXPECT_EQ(pos.side_to_move, BLACK);
}

}  // namespace
