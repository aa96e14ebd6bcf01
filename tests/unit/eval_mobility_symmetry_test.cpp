// Whole-evaluation colour symmetry on positions chosen so that the piece, king-danger, threat,
// passed-pawn and space terms all take part: a position and its colour mirror score the same for
// the side to move.
#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval_support.h"

namespace {

const char* const positions[] = {
    // Open middlegames: mobility of every piece kind, pins, checks near both kings.
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8",
    "r3k2r/pb1n1ppp/1p2p3/2ppP3/3P1B2/P1P2N2/2P2PPP/R3KB1R b KQkq - 1 11",
    "4r1k1/pp3p1p/2n3pB/q2p4/3P3Q/P1N5/1P3PPP/R5K1 b - - 0 20",
    "r4rk1/1b2qppp/p2bpn2/1p6/3P4/1BN2N2/PP2QPPP/R4RK1 w - - 0 14",
    // King attack: queen and bishop against a castled king, contact checks.
    "6k1/5ppp/8/7Q/8/3B4/8/6K1 w - - 0 1",
    "r5k1/5pQp/5QpQ/8/8/8/5PPP/6K1 b - - 0 1",
    // Trapped and corner bishops, rook shut in by its king, rooks on the seventh and open files.
    "rn3rk1/Bpp2ppp/1p6/8/8/8/PPP2PPP/R4RK1 w - - 0 12",
    "6k1/1R3ppp/8/8/8/8/5PPP/5KR1 b - - 0 30",
    "2r3k1/1P3ppp/8/3P4/8/2R5/5PPP/6K1 b - - 0 1",
    // Threats: hanging and pawn-attacked pieces, push threats.
    "3r3k/4b3/2N2p2/8/8/8/5n2/6K1 w - - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    // Passed pawns with rooks behind and queens only; space with outposts and blocked pawns.
    "8/2k5/8/1PP5/8/8/5K2/R7 w - - 0 50",
    "k6q/8/8/3P4/8/8/8/Q5K1 w - - 0 1",
    "6k1/2b4p/8/3B4/4P3/8/8/6K1 w - - 0 1",
    "r5k1/pp4pp/4N3/3P4/8/8/PP4PP/6K1 w - - 0 1",
    "r2q1rk1/pp1n1ppp/2p1pn2/3pN3/2PP4/1P4P1/PB2PPBP/R2Q1RK1 b - - 0 11",
    // Endgames that reach the scaling functions.
    "8/8/4k3/3P4/8/1B6/8/K7 b - - 0 1",
    "7r/8/3k4/3P4/8/8/3K4/R7 b - - 0 1",
    "8/6k1/6p1/5PP1/8/8/r7/R5K1 w - - 0 1",
};

TEST(EvalMobilitySymmetry, MirroredPositionsScoreAlike) {
  EvalBoard board, mirrored;
  for (const char* fen : positions) {
    const Score own = evaluate(board.set(fen), SCORE_NONE, SCORE_NONE);
    const Score other = evaluate(mirrored.set(mirror_fen(fen)), SCORE_NONE, SCORE_NONE);
    EXPECT_EQ(own, other) << fen;
  }
}

}  // namespace
