/*
 * Checks how FEN text becomes a position and how a position becomes text again. A TestBoard joins
 * a position to a worker whose stack holds its PlyState records; set() reads a text, and the tests
 * then look at the fields or ask validate_position for the first fault. Reading and judging are
 * separate steps, so even a broken text has to leave a board that can be inspected. Rights and
 * en-passant squares that the pieces do not support are dropped in reading and are no fault. The
 * last tests turn a position round and copy one with its history into a second worker.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "board_fixture.h"

namespace {

// The output is compared with the input itself, so each case has to be written just as
// position_to_fen writes it. The e3 square in the third case survives only because the black pawn
// on d4 can take there.
TEST(BoardFen, RoundTrips) {
  struct Case {
    const char* fen;
    bool chess960;
  } cases[] = {
      {START_FEN, false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", false},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 17 42", false},
      {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", true},  // rook files, white short, white long, black ...
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen, c.chess960);
    EXPECT_EQ(position_to_fen(board.pos), c.fen);
    EXPECT_EQ(validate_position(board.pos), "");
  }
}

TEST(BoardFen, StartPositionRecord) {
  TestBoard board(START_FEN);
  const PlyState* st = board.pos.state;
  // A position set from text starts at the first record of its worker's stack; each move made
  // takes the next one.
  EXPECT_EQ(st, &board.worker.data->stack[0]);
  EXPECT_EQ(st->phase, 32);
  EXPECT_EQ(st->material_points[0], 30);
  EXPECT_EQ(st->material_points[1], 30);
  EXPECT_EQ(st->non_pawn_weight[0], 421);
  EXPECT_EQ(st->non_pawn_weight[1], 421);
  EXPECT_EQ(st->castling, 15);
  EXPECT_EQ(st->ep_square, NO_SQUARE);
  EXPECT_EQ(st->is_draw, 0);
  EXPECT_EQ(st->move, 0u);
  EXPECT_EQ(st->plies_since_null, 0);
  EXPECT_EQ(board.pos.chess960, 0);
  // The table is indexed by the square the king castles to, not by the square it leaves: g1 leads
  // to the rook on h1, c1 to the one on a1.
  EXPECT_EQ(board.pos.castle_rook_square[sq("g1")], sq("h1"));
  EXPECT_EQ(board.pos.castle_rook_square[sq("c1")], sq("a1"));
  // The path is indexed by the bit of the castling right, 1 for white short and 2 for white long.
  // The long path includes b1, which the rook crosses although the king does not.
  EXPECT_EQ(board.pos.castle_clear_path[1], square_mask[sq("f1")] | square_mask[sq("g1")]);
  EXPECT_EQ(board.pos.castle_clear_path[2], square_mask[sq("b1")] | square_mask[sq("c1")] | square_mask[sq("d1")]);
  // Piece lists in FEN order.
  EXPECT_EQ(board.pos.squares_by_code[W_KNIGHT][0], sq("b1"));
  EXPECT_EQ(board.pos.squares_by_code[W_KNIGHT][1], sq("g1"));
  // NO_SQUARE follows the last piece in a list.
  EXPECT_EQ(board.pos.squares_by_code[W_KNIGHT][2], NO_SQUARE);
  EXPECT_EQ(board.pos.squares_by_code[B_PAWN][0], sq("a7"));

  board.pos.make_move(mv("e2e4"));
  // No black pawn can take on e3, so the double step leaves no en-passant square in the text.
  EXPECT_EQ(position_to_fen(board.pos), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST(BoardFen, CastlingRightsRegistration) {
  struct Case {
    const char* fen;
    // One bit for each right: 1 white short, 2 white long, 4 black short, 8 black long.
    CastlingRights rights;
    bool chess960;
    const char* king_to;
    const char* rook;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/5K1R w K - 0 1", 1, true, "g1", "h1"},       // king off the e-file
      {"4k3/8/8/8/8/8/8/1R2K3 w Q - 0 1", 2, true, "c1", "b1"},      // rook off the corner
      {"4k3/8/8/8/8/8/8/4K1RR w K - 0 1", 1, false, "g1", "h1"},     // the outer rook
      {"4k3/8/8/8/8/8/8/4K1RR w G - 0 1", 1, true, "g1", "g1"},
      {"4k3/8/8/8/8/8/8/2R1K3 w C - 0 1", 2, true, "c1", "c1"},
      {"r3k3/8/8/8/8/8/8/4K3 w q - 0 1", 8, false, "c8", "a8"},
      // Dropped: no rook, king off its back rank, rook on the other side, letter naming no rook.
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0, false, nullptr, nullptr},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", 0, false, nullptr, nullptr},
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", 0, false, nullptr, nullptr},
      {"4k3/8/8/8/8/8/8/4K2R w A - 0 1", 0, false, nullptr, nullptr},
      {"4k3/8/8/8/8/8/8/4K2R w k - 0 1", 0, false, nullptr, nullptr},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    EXPECT_EQ(board.pos.state->castling, c.rights) << c.fen;
    // The call above passes no chess960 flag, so a true here was worked out from the text: the
    // king stands off the e-file, or the rook that castles stands off its corner. With rooks on g1
    // and h1 a plain K picks h1 and stays ordinary chess, while G names the g1 rook and turns the
    // flag on.
    EXPECT_EQ(board.pos.chess960, c.chess960) << c.fen;
    if (c.king_to) {
      EXPECT_EQ(board.pos.castle_rook_square[sq(c.king_to)], sq(c.rook)) << c.fen;
    }
    EXPECT_EQ(validate_position(board.pos), "") << c.fen;
  }
}

TEST(BoardFen, EnPassantAndCounters) {
  struct Case {
    const char* fen;
    Square ep;
    int rule50;
    // Half-moves since the start of the game: twice the move number less one, plus one with black
    // to move. Black at move 20 gives 2 * 19 + 1 = 39. Missing or negative counters read as the
    // start, and huge ones are cut to clock 1000 and move 100000, which gives 199998.
    int plies;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", NO_SQUARE, 0, 1},  // nobody can take
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", sq("e3"), 0, 1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", NO_SQUARE, 0, 0},   // wrong rank for white to move
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", NO_SQUARE, 0, 0},    // no pawn in front
      {"4k3/3n4/8/3pP3/8/8/8/4K3 w - d6 0 1", NO_SQUARE, 0, 0}, // the pawn's origin is occupied
      {"4k3/8/8/8/8/8/8/4K3 w - -", NO_SQUARE, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 b - -", NO_SQUARE, 0, 1},
      {"4k3/8/8/8/8/8/8/4K3 b - - 7 20", NO_SQUARE, 7, 39},
      {"4k3/8/8/8/8/8/8/4K3 w - - -5 -3", NO_SQUARE, 0, 0},
      {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 99999999999", NO_SQUARE, 1000, 199998},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    EXPECT_EQ(board.pos.state->ep_square, c.ep) << c.fen;
    EXPECT_EQ(board.pos.state->halfmove_clock, c.rule50) << c.fen;
    EXPECT_EQ(board.pos.plies_played, c.plies) << c.fen;
  }
  // A large counter reads the last rule-50 key and never past the table.
  board.set("4k3/8/8/8/8/8/8/4K3 w - - 900 1");
  EXPECT_EQ(board.pos.rule50_key(), halfmove_keys[31]);
}

TEST(BoardFen, ValidationMessages) {
  struct Case {
    const char* fen;
    // The first fault found is the one named, so the order of the checks shows in the cases. Two
    // queens beside eight pawns are one too many, as no pawn is left that could have promoted;
    // that text also has pawns on the first rank, yet the queens are named. Two white kings are
    // reported ahead of the absent black one.
    const char* message;
  } cases[] = {
      {"8/8/8/8/8/8/8/8 w - - 0 1", "Exactly one white king required"},
      {"4K3/8/8/8/8/8/8/4K3 w - - 0 1", "Exactly one white king required"},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Exactly one black king required"},
      {"4k3/8/8/8/8/8/8/K7 w - - 0 1", ""},
      {"4k3/8/QQQQQQQQ/QQQQQQQQ/8/8/8/K7 w - - 0 1", "Too many white pieces"},
      {"4k3/pppppppp/pppppppp/8/8/8/8/K7 w - - 0 1", "Too many black pieces"},
      {"4k3/8/8/8/8/P7/PPPPPPPP/K7 w - - 0 1", "Too many white pawns"},
      {"4k3/8/8/8/8/8/QQPPPPPP/K1PP4 w - - 0 1", "Too many white queens"},
      {"4k3/8/8/8/8/RRR5/PPPPPPPP/K7 w - - 0 1", "Too many white rooks"},
      {"4k3/8/8/8/8/BBB5/PPPPPPPP/K7 w - - 0 1", "Too many white bishops"},
      {"4k3/8/8/8/8/NNN5/PPPPPPPP/K7 w - - 0 1", "Too many white knights"},
      {"k7/nnn5/pppppppp/8/8/8/8/K7 w - - 0 1", "Too many black knights"},
      {"4k3/8/8/8/8/8/8/K6P w - - 0 1", "Pawn at rank 1 or 8"},
      {"4k3/8/8/8/8/8/8/4RK2 w - - 0 1", "Side not to move is in check"},
      {"4k3/8/8/8/8/8/8/4RK2 b - - 0 1", ""},
      // Placement faults.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "Placement must have 8 ranks of 8 squares"},
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Placement must have 8 ranks of 8 squares"},
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Placement must have 8 ranks of 8 squares"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "Placement must have 8 ranks of 8 squares"},
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Unknown piece letter in placement"},
      {"", "Placement must have 8 ranks of 8 squares"},
      {"k7/8/8/8/8/8/8/K7", ""},
  };
  TestBoard board;
  for (const Case& c : cases) {
    board.set(c.fen);
    EXPECT_EQ(validate_position(board.pos), c.message) << c.fen;
  }
  // Seventeen of one code cannot even be placed (as a 9th rank it is refused anyway).
  board.set(std::string(1, '\0') + "k");
  // A null character inside the text is an unknown letter like any other and does not end the
  // reading; it is named ahead of the missing ranks.
  EXPECT_EQ(validate_position(board.pos), "Unknown piece letter in placement");
  board.set("4k3/8/8/QQQQQQQQ/QQQQQQQQ/Q7/8/K7 w - - 0 1");
  EXPECT_EQ(validate_position(board.pos), "More than 16 pieces of one kind");
  // The text gives 8 + 8 + 1 queens and the count stops at 16. The case above with exactly 16
  // queens passes this limit and fails on the total instead, 17 white pieces with the king.
  EXPECT_EQ(board.pos.count_by_code[W_QUEEN], 16);
}

// Any text, however broken, leaves a consistent board; a text that validates can be played.
TEST(BoardFen, MangledTextsStayInBounds) {
  const std::string sources[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                 "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"};
  const char alphabet[] = "kqrbnpKQRBNP0123456789/ -wabcdefghABCDEFGH\t";
  // The fixed seed gives the same texts on each run, so a failure can be repeated from the text it
  // prints.
  uint64_t x = 12345;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  TestBoard board;
  for (int i = 0; i < 20000; i++) {
    std::string fen = sources[i % 3];
    for (int edits = 1 + int(next() % 4); edits > 0; edits--) {
      // The place may be one past the last character: an insertion there appends, while erasing
      // and overwriting need a character to work on and are skipped.
      size_t at = next() % (fen.size() + 1);
      // sizeof counts the closing null of the array, which is left out of the choice.
      char c = alphabet[next() % (sizeof(alphabet) - 1)];
      switch (next() % 3) {
        case 0: fen.insert(fen.begin() + long(at), c); break;
        case 1: if (at < fen.size()) fen.erase(at, 1); break;
        default: if (at < fen.size()) fen[at] = c; break;
      }
    }
    board.set(fen, next() & 1);
    const Position& pos = board.pos;
    for (int c = 1; c < 16; c++) ASSERT_LE(pos.count_by_code[c], 16) << fen;
    ASSERT_LE(pos.state->halfmove_clock, 1000);
    // The bounds above hold for broken texts too; move generation is tried only on boards that
    // pass validation.
    if (!validate_position(pos).empty()) continue;
    // Playable: every legal move makes and unmakes cleanly.
    std::string before = position_to_fen(pos);
    for (Move m : board.legal()) {
      board.pos.make_move(m);
      // The list is thrown away: generating the replies puts the state left by make_move to use
      // before the move is taken back.
      board.legal();
      board.pos.unmake_move(m);
    }
    // The text covers pieces, side to move, rights, en-passant square and counters, so a move that
    // is not fully taken back shows up in one of them.
    ASSERT_EQ(position_to_fen(board.pos), before) << fen;
  }
}

TEST(BoardFen, FlipBoardDiagramAndProbe) {
  TestBoard board("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  // Flipping mirrors the ranks and swaps the colours, including the side to move, but keeps the
  // files: the white king on e1 becomes a black king on e8. A second flip must give back the first
  // text.
  board.pos.flip_position();
  EXPECT_EQ(position_to_fen(board.pos), "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1");
  board.pos.flip_position();
  EXPECT_EQ(position_to_fen(board.pos), "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  board.set("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
  board.pos.flip_position();
  EXPECT_EQ(position_to_fen(board.pos), "rnbqkbnr/pppp1ppp/8/3Pp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 3");

  board.set(START_FEN);
  std::ostringstream out;
  print_board(out, board.pos);
  std::string text = out.str();
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // diagram begins.
  EXPECT_EQ(text.rfind("\n +---+---+---+---+---+---+---+---+\n | r | n | b | q | k | b | n | r |\n", 0), 0u);
  EXPECT_NE(text.find(" |   |   |   |   |   |   |   |   |\n"), std::string::npos);
  EXPECT_NE(text.find("\nFen: " + std::string(START_FEN) + "\n"), std::string::npos);

  int flag = 7;
  EXPECT_TRUE(position_probe_helper(board.pos, &flag));
  EXPECT_EQ(flag, 0);
  board.set("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
  EXPECT_TRUE(position_probe_helper(board.pos, nullptr));
  // The square is written straight into the record, since set() would drop it. Black to move can
  // take en passant only on the third rank, so e6 contradicts the side to move and the probe must
  // refuse it.
  board.pos.state->ep_square = sq("e6");
  EXPECT_FALSE(position_probe_helper(board.pos, nullptr));
}

TEST(BoardFen, CopyIntoWorkerKeepsKeysOfOlderRecords) {
  TestBoard root(START_FEN), copy;
  const char* moves[] = {"g1f3", "g8f6", "b1c3", "b8c6", "e2e4", "e7e5", "f1c4", "f8c5", "d2d3"};
  for (const char* m : moves) root.pos.make_move(mv(m));
  // Nine moves from record 0 make record 9 the current one.
  ASSERT_EQ(root.pos.state, &root.worker.data->stack[9]);
  copy.pos.copy_into_worker(root.pos, &copy.worker, root.pos.state);
  EXPECT_EQ(copy.pos.state, &copy.worker.data->stack[9]);
  // The copy has to point at its own worker and data; with the pointers of the root it would write
  // into the root's records.
  EXPECT_EQ(copy.pos.data, copy.worker.data);
  EXPECT_EQ(copy.pos.worker, &copy.worker);
  for (int i = 0; i < 10; i++) {
    const PlyState& a = root.worker.data->stack[i];
    const PlyState& b = copy.worker.data->stack[i];
    EXPECT_EQ(a.key, b.key) << i;
    // The five newest records, 5 to 9, arrive whole. Of the older ones the key must match, while
    // the pawn key stays 0 because it is not copied, so code working on a copy cannot rely on the
    // other fields that far back.
    if (i < 5) {
      EXPECT_EQ(b.pawn_key, 0u) << i;
    } else {
      EXPECT_EQ(std::memcmp(&a, &b, sizeof(PlyState)), 0) << i;
    }
  }
  EXPECT_EQ(std::memcmp(copy.pos.board, root.pos.board, 64), 0);
  EXPECT_EQ(position_to_fen(copy.pos), position_to_fen(root.pos));
}

}  // namespace
