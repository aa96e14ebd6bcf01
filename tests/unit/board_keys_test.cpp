/*
 * Checks the position's hash keys from several directions: rebuilt by hand from the Zobrist
 * tables, compared between a position reached by a move and the same one loaded from FEN, and
 * predicted before a move and compared after it. It also covers the material sums, the rule-50
 * part that is mixed in on top of the stored key, and the clamped game phase. The boards share
 * nothing but the global tables, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "board_fixture.h"

namespace {

TEST(BoardKeys, StartPositionKey) {
  TestBoard board(START_FEN);
  // The castling table is indexed by the mask of rights, and 15 means all four. The side key is
  // left out for white and enters only when black is to move, as the second board shows.
  uint64_t expected = zobrist_castling[15];
  for (int s = 0; s < 64; s++)
    if (board.pos.board[s]) expected ^= zobrist_piece[board.pos.board[s]][s];
  EXPECT_EQ(board.pos.state->key, expected);
  TestBoard black("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(black.pos.state->key, expected ^ zobrist_side);
}

TEST(BoardKeys, MovesMatchTheSamePositionFromFen) {
  // The first two cases differ in the en-passant field: e2e4 from the start leaves "-" because no
  // black pawn can take, while a black pawn on d4 makes it e3.
  struct Case {
    const char* fen;
    Move move;
    const char* after;
  } cases[] = {
      {START_FEN, mv("e2e4"), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"rnbqkbnr/ppp1pppp/8/8/3p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 3", mv("e2e4"),
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3"},
      // Losing rights: king move, rook move, capture of a rook on its square.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv("e1e2"), "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", mv("h1h8"), "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", make_castling(sq("e1"), sq("c1")), "r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1"},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", make_castling(sq("e1"), sq("g1")), "1r2k1r1/8/8/8/8/8/8/1R3RK1 b gb - 1 1"},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", make_promotion(sq("b7"), sq("b8"), BISHOP), "1B2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"2b1k3/1P6/8/8/8/8/8/B3K3 w - - 0 1", make_promotion(sq("b7"), sq("c8"), QUEEN),
       "2Q1k3/8/8/8/8/8/8/B3K3 b - - 0 1"},
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", make_en_passant(sq("d5"), sq("c6")), "4k3/8/2P5/8/8/8/8/4K3 b - - 0 1"},
  };
  for (const Case& c : cases) {
    // The "GBgb" rights in the text select Chess960 mode, so a new Chess960 case with other rook
    // files would need this test extended.
    bool chess960 = std::string(c.fen).find("GBgb") != std::string::npos;
    TestBoard board(c.fen, chess960), fresh(c.after, chess960);
    board.pos.make_move(c.move);
    // Cuts the last four characters, such as " 0 1", so the move counters are not compared. Both
    // counters in the expected text must have a single digit for the cut to fall in the right
    // place.
    EXPECT_EQ(position_to_fen(board.pos).substr(0, std::string(c.after).size() - 4),
              std::string(c.after).substr(0, std::string(c.after).size() - 4))
        << c.fen;
    const PlyState *a = board.pos.state, *b = fresh.pos.state;
    EXPECT_EQ(a->key, b->key) << c.fen;
    EXPECT_EQ(a->pawn_key, b->pawn_key) << c.fen;
    EXPECT_EQ(a->material_key, b->material_key) << c.fen;
    EXPECT_EQ(a->bishop_colour_key, b->bishop_colour_key) << c.fen;
  }
}

TEST(BoardKeys, CastlingLossChangesTheKeyByTheRightsLost) {
  TestBoard board("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  uint64_t before = board.pos.state->key;
  board.pos.make_move(mv("a1a8"));  // white loses Q, black loses q
  // One castling entry covers both lost rights. This works when entries combine by XOR: the entry
  // for all four rights XOR the entry for the two lost ones equals the entry for the two kept.
  uint64_t expected = before ^ zobrist_side ^ zobrist_piece[W_ROOK][sq("a1")] ^ zobrist_piece[W_ROOK][sq("a8")] ^
                      zobrist_piece[B_ROOK][sq("a8")] ^ zobrist_castling[WHITE_LONG | BLACK_LONG];
  EXPECT_EQ(board.pos.state->key, expected);
  EXPECT_EQ(board.pos.state->castling, WHITE_SHORT | BLACK_SHORT);
}

TEST(BoardKeys, MaterialSumsAndBishopKey) {
  TestBoard board("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  PlyState before = *board.pos.state;
  board.pos.make_move(make_promotion(sq("b7"), sq("b8"), QUEEN));
  const PlyState* st = board.pos.state;
  EXPECT_EQ(st->material_points[WHITE], before.material_points[WHITE] + 5);
  EXPECT_EQ(st->phase, before.phase + 6);
  EXPECT_EQ(st->non_pawn_weight[WHITE], before.non_pawn_weight[WHITE] + 127);
  // The only pawn has promoted, so the pawn key is back at its value for a board without pawns.
  EXPECT_EQ(st->pawn_key, PAWN_KEY_BASE);

  // Two bishops on light squares give the same key as one; capturing the only bishop changes it.
  TestBoard one("4k3/8/8/8/8/8/8/4KB2 w - - 0 1"), two("4k3/8/8/8/8/8/B7/4KB2 w - - 0 1");
  // Both f1 and a2 are light squares, so this key records which square colours have a bishop, not
  // how many bishops there are.
  EXPECT_EQ(one.pos.state->bishop_colour_key, two.pos.state->bishop_colour_key);
  EXPECT_NE(one.pos.state->bishop_colour_key, 0u);
  TestBoard take("4k3/8/8/8/8/8/6r1/4KB2 b - - 0 1");
  uint64_t material = take.pos.state->material_key;
  take.pos.make_move(mv("g2f1"));
  EXPECT_EQ(take.pos.state->bishop_colour_key, 0u);
  // Index 0 is not the bishop's square, which was f1 (5): the material key does not depend on
  // where the piece stood.
  EXPECT_EQ(take.pos.state->material_key, material ^ zobrist_piece[W_BISHOP][0]);
}

TEST(BoardKeys, Rule50AndExcludedMoveModifiers) {
  TestBoard a("4k3/8/8/8/8/8/8/4K2R w - - 50 80"), b("4k3/8/8/8/8/8/8/4K2R w - - 51 80"),
      c("4k3/8/8/8/8/8/8/4K2R w - - 52 80");
  // Clocks 50 and 51 share one rule-50 step and 52 starts the next, so positions that differ only
  // in the clock keep the same table key within a step.
  EXPECT_EQ(a.pos.state->key ^ a.pos.rule50_key(), b.pos.state->key ^ b.pos.rule50_key());
  EXPECT_NE(b.pos.state->key ^ b.pos.rule50_key(), c.pos.state->key ^ c.pos.rule50_key());
  Move m = mv("h1h5");
  EXPECT_EQ(excluded_move_key(a.pos, m), zobrist_piece[W_KING][sq("h1")] ^ zobrist_piece[B_KING][sq("h5")]);
  // The prefetch estimate is exact for a plain move that leaves rights and en passant alone.
  uint64_t guess = a.pos.key_after_move(m);
  a.pos.make_move(m);
  // The plain key is enough here because the move takes the clock to 51, still short of the step
  // at 52, so the rule-50 part adds nothing.
  EXPECT_EQ(guess, a.pos.state->key);
}

// The searches prefetch the child's cluster by this key: it must be the key the child probes with,
// rule-50 part included, for every normal move but a double push that allows en passant.
TEST(BoardKeys, KeyAfterMoveIsTheChildsTableKey) {
  const char* fens[] = {
      "r3k2r/pp1p1ppp/8/2pP4/8/8/PPP2PPP/R3K2R w KQkq c6 0 10",   // en passant to clear, rights to lose
      "4k3/8/8/8/1p1p4/8/P1P1P3/R3K3 w Q - 60 90",                   // rule-50 part on; pawn moves reset it
      "4k3/8/8/8/8/8/8/4K2R w - - 53 90",                            // a plain move crosses to the next step
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
  };
  for (const char* fen : fens) {
    TestBoard board(fen);
    // legal() returns its own vector, so making and unmaking moves inside the loop cannot disturb
    // the list.
    for (Move m : board.legal()) {
      if (move_kind(m) != NORMAL_MOVE) continue;
      const uint64_t guess = board.pos.key_after_move(m);
      board.pos.make_move(m);
      // Whether a double push allows en passant is known only from the child's record, so such
      // moves are filtered out after they are made.
      if (board.pos.state->ep_square == NO_SQUARE) {
        EXPECT_EQ(guess, board.pos.state->key ^ board.pos.rule50_key()) << fen << " " << m;
      }
      // Each prediction must start from the same parent position, so the move is taken back even
      // when the comparison was skipped.
      board.pos.unmake_move(m);
    }
  }
}

TEST(BoardKeys, ClampedPhase) {
  TestBoard board(START_FEN);
  EXPECT_EQ(board.pos.clamped_phase(), 26);
  // Overwrites the stored phase to probe both ends: 6 gives 0, 7 gives 1, 31 gives 25, and 32 and
  // 40 both give 26.
  for (int phase : {0, 6, 7, 31, 32, 40}) {
    board.pos.state->phase = uint8_t(phase);
    int expected = phase <= 6 ? 0 : phase >= 32 ? 26 : phase - 6;
    EXPECT_EQ(board.pos.clamped_phase(), expected) << phase;
  }
  // The table is indexed by coloured piece code, and black's values are positive as well.
  EXPECT_EQ(Position::piece_value_table()[W_QUEEN], 950);
  EXPECT_EQ(Position::piece_value_table()[B_KNIGHT], 325);
}

}  // namespace
