// The tuning tool: reading games, choosing quiet positions, writing the data files and fitting.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "eval_support.h"
#include "tools/tune/game_record.h"
#include "tools/tune/position_file.h"
#include "tools/tune/quiet_positions.h"
#include "tools/tune/table_files.h"
#include "tools/tune/texel_fit.h"

namespace {

// The stream buffer is copied whole, so blanks and line ends survive for an exact comparison. A
// path that cannot be opened gives an empty string, not an error.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(TuneGames, ReadsMovesAndResultsPastCommentsNumbersAndVariations) {
  // Three games share one stream. The first has its own start position, a comment across a line
  // break, a move glued to its number ("2.e1e2"), a "$1" mark and a variation whose moves must not
  // enter the list. The second has no FEN tag, and the third follows it without a blank line.
  std::istringstream pgn(
      "[Event \"a\"]\n"
      "[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n"
      "[Result \"1-0\"]\n"
      "\n"
      "1. e2e4 {+0.30/8 0.01s} e8d7 {a comment\n"
      "over two lines} 2.e1e2 $1 (2. e1d2 d7c6) d7c6 1-0\n"
      "\n"
      "[Event \"b\"]\n"
      "[Result \"1/2-1/2\"]\n"
      "\n"
      "1. g1f3 g8f6 1/2-1/2\n"
      "[Event \"c\"]\n"
      "[Result \"*\"]\n"
      "\n"
      "1. d2d4 *\n");
  // One record is reused for every call, so anything left over from the previous game shows up:
  // the second game must replace the first one's start position and moves.
  GameRecord g;
  ASSERT_TRUE(read_next_game(pgn, g));
  EXPECT_EQ(g.start_fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(g.moves, (std::vector<std::string>{"e2e4", "e8d7", "e1e2", "d7c6"}));
  EXPECT_EQ(g.white_score, 1.0);
  ASSERT_TRUE(read_next_game(pgn, g));
  EXPECT_EQ(g.start_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(g.moves, (std::vector<std::string>{"g1f3", "g8f6"}));
  EXPECT_EQ(g.white_score, 0.5);
  ASSERT_TRUE(read_next_game(pgn, g));
  // A result of "*" reads as -1, outside the real scores 0, 0.5 and 1. The game still counts as
  // read, and it is up to the caller to pass over it.
  EXPECT_EQ(g.white_score, -1);
  EXPECT_FALSE(read_next_game(pgn, g));
}

TEST(TuneGames, HeldOutGamesAreChosenByTheirOpeningAlone) {
  GameRecord a, b, c;
  // These two differ in moves and score but share the start position, so they must land on the
  // same side of the split.
  a.start_fen = b.start_fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  b.moves = {"e7e5"};
  b.white_score = 1;
  int held = 0;
  for (int n = 0; n < 200; ++n) {
    // Only the move number changes, from 1 to 200, which is enough to make 200 different openings.
    // One in ten would be 20 held out; the bounds of 5 and 40 leave room for an uneven spread.
    c.start_fen = "8/8/8/8/8/8/8/K6k w - - 0 " + std::to_string(n + 1);
    held += is_held_out(c, 10);
  }
  // Same opening, same side, whatever the moves and result; about one in ten held out; none at 0.
  EXPECT_EQ(is_held_out(a, 10), is_held_out(b, 10));
  EXPECT_GT(held, 5);
  EXPECT_LT(held, 40);
  EXPECT_FALSE(is_held_out(a, 0));
  EXPECT_TRUE(is_held_out(a, 1));
}

TEST(TunePositions, RepeatsWithTheSameScoreAreDroppedAndTheFileRoundTrips) {
  std::vector<LabelledPosition> p = {{"8/8/8/8/8/8/8/K6k w - - 0 1", 1},
                                     {"8/8/8/8/8/8/8/K6k w - - 0 1", 0.5},
                                     {"8/8/8/8/8/8/8/K6k w - - 0 1", 1},
                                     {"8/8/8/8/8/8/8/K5k1 w - - 0 1", 0}};
  // A repeat needs both the same position and the same score: the third entry matches the first
  // and goes, while the second stays because its score is 0.5. The survivors keep their order,
  // which the indices below rely on.
  drop_repeats(p);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
  EXPECT_EQ(p[1].fen, "8/8/8/8/8/8/8/K6k w - - 0 1");
  EXPECT_EQ(p[1].white_score, 0.5);
  EXPECT_EQ(p[2].fen, "8/8/8/8/8/8/8/K5k1 w - - 0 1");
  const std::string path = testing::TempDir() + "/positions.txt";
  ASSERT_TRUE(write_position_file(path, p));
  {
    // Neither added line may come back from the reader: the first has no score, the second has a
    // score of 2, above a win's 1. The inner scope closes the stream, so both lines are on disk
    // before the file is read.
    std::ofstream more(path, std::ios::app);
    more << "no score here\n8/8/8/8/8/8/8/K6k w - - 0 1;2\n";
  }
  const std::vector<LabelledPosition> back = read_position_file(path);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].fen, p[i].fen);
    EXPECT_EQ(back[i].white_score, p[i].white_score);
  }
}

TEST(TuneQuiet, KeepsOnlyPositionsWhoseCaptureSearchEqualsTheStaticEvaluation) {
  struct Case {
    const char* fen;
    bool quiet;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
      // The black queen hangs to the knight.
      {"rnb1kbnr/pppppppp/8/8/3q4/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 1", false},
      // In check.
      {"rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 1", false},
      // King and pawn against king: a value function decides, the tables play no part.
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", false},
  };
  EvalBoard b;
  for (const Case& c : cases) EXPECT_EQ(is_quiet(b.set(c.fen)), c.quiet) << c.fen;
}

TEST(TuneQuiet, CollectsLabelledPositionsOfFinishedGamesOnly) {
  EvalBoard b;
  GameRecord g;
  g.start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // "e9e4" names a square off the board. The legal "e2e4" behind it must not be played either, or
  // a further position could be collected.
  g.moves = {"g1f3", "g8f6", "b1c3", "b8c6", "e9e4", "e2e4"};
  g.white_score = 0;
  std::vector<LabelledPosition> out;
  // The 2 is the first ply taken: the start position and the one after g1f3 are skipped, so the
  // first entry is the position after g8f6.
  collect_quiet_positions(g, b.pos, &b.worker, 2, out);
  // Plies 2 to 4 are quiet; the illegal fifth move ends the game there.
  ASSERT_EQ(out.size(), 3u);
  // Cutting two characters past the first blank's index keeps the board and the side to move, and
  // leaves castling rights and counters out of the comparison.
  EXPECT_EQ(out[0].fen.substr(0, out[0].fen.find(' ') + 2), "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w");
  for (const LabelledPosition& p : out) EXPECT_EQ(p.white_score, 0);
  g.white_score = -1;
  out.clear();
  // Starting at ply 0 rules out the ply limit as the reason for an empty result; the missing score
  // alone decides.
  collect_quiet_positions(g, b.pos, &b.worker, 0, out);
  EXPECT_TRUE(out.empty());
}

// The writers must match the data files byte for byte, so a change of layout or number format
// fails here as well as a wrong value. The relative paths need the project root as working
// directory.
TEST(TuneFiles, WritingTheInstalledTablesReproducesTheDataFiles) {
  ensure_eval_tables();
  const TableValues v = installed_tables();
  const std::string dir = testing::TempDir();
  ASSERT_TRUE(write_piece_square_file(dir + "/piece_square.inc", v));
  ASSERT_TRUE(write_king_danger_file(dir + "/king_danger.inc", v));
  EXPECT_EQ(read_text(dir + "/piece_square.inc"), read_text("eval/data/piece_square.inc"));
  EXPECT_EQ(read_text(dir + "/king_danger.inc"), read_text("eval/data/king_danger.inc"));
  EXPECT_FALSE(write_king_danger_file(dir + "/missing/king_danger.inc", v));
}

TEST(TuneFit, ShortRunLowersTheFixtureErrorAndKeepsTheTablesSound) {
  EvalBoard b;
  const std::vector<LabelledPosition> positions = read_position_file("tests/data/tune/positions.txt");
  ASSERT_EQ(positions.size(), 400u);
  for (const bool by_square : {false, true}) {
    SCOPED_TRACE(by_square ? "by square" : "by rank and file");
    // The second pass would otherwise start from the tables fitted by the first, since they stay
    // installed.
    load_parameter_data();
    FitSet set = build_fit_set(positions, by_square, b.pos, &b.worker);
    // The scale is found once and held fixed, so the errors before and after the fit differ
    // through the tables alone.
    const double k = find_scale(set);
    ASSERT_GT(k, 0);
    const double before = mean_error(set, k);
    // The scale is a minimum: nearby scales do no better.
    EXPECT_LE(before, mean_error(set, k * 1.1));
    EXPECT_LE(before, mean_error(set, k / 1.1));

    TableValues values = installed_tables();
    FitOptions options;
    options.rounds = 1;
    options.epochs = 40;
    fit_tables(set, values, k, options, b.pos, &b.worker, false);
    // fit_tables leaves the new tables installed and the evaluations real, not linearised.
    EXPECT_LT(mean_error(set, k), before);

    bool installed = true;
    for (int kind = KING; kind <= QUEEN; ++kind)
      for (int sq = 0; sq < 64; ++sq) {
        const PackedScore w = PieceSquareBlock[make_piece(WHITE, kind)][sq];
        // Xor with 56 mirrors the rank: e2 is 12 and 12 ^ 56 = 52 is e7. Black's entry there must
        // be the exact negative of White's, in both halves of the score.
        const PackedScore bl = PieceSquareBlock[make_piece(BLACK, kind)][sq ^ 56];
        ASSERT_EQ(packed_mg(bl), -packed_mg(w));
        ASSERT_EQ(packed_eg(bl), -packed_eg(w));
        // The value tables have no row for an empty kind, hence kind - 1. Mismatches collect in
        // one flag, giving a single failure instead of one per square.
        installed &= values.piece_square[kind - 1][0][sq] == packed_mg(w) &&
                     values.piece_square[kind - 1][1][sq] == packed_eg(w);
      }
    EXPECT_TRUE(installed) << "the fitted values are the installed ones";
    // King danger may stay level from one index to the next but must not fall, in either half.
    for (int i = 1; i <= KING_DANGER_MAX; ++i)
      for (int half = 0; half < 2; ++half) ASSERT_GE(values.king_danger[i][half], values.king_danger[i - 1][half]);
  }
  // The tables are global, so the shipped values go back in for the tests that run later in the
  // same process.
  load_parameter_data();
}

}  // namespace
