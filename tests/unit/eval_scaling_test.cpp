// Endgame scaling functions: a table of positions with the scale each should give, every case run as
// written with White strong and again on the colour-mirrored board with Black strong.
#include <gtest/gtest.h>

#include <string>

#include "eval/scaling.h"
#include "eval_support.h"

namespace {

using ScaleFn = int (*)(const Position&);

// Both colour instantiations of one scaling template, held as plain function pointers so that rows
// for different endings fit in one array. A row names its ending once, and the test body picks the
// colour by picking the member.
struct ScalePair {
  ScaleFn white;
  ScaleFn black;
};

// This has to be a macro: an ordinary function cannot take a template's name and instantiate it
// for both colours. Each instantiation must convert to ScaleFn, so a scaling function with another
// signature fails to compile where its row is written.
#define PAIR(name) ScalePair{&name<WHITE>, &name<BLACK>}

// An aggregate filled by position, so the order of the fields is also the order of the values in
// each row. The strings point to literals, which live for the whole run, so the copies of a row
// that GoogleTest makes stay valid.
struct ScaleCase {
  // Becomes the last part of the generated test name, so it must be unique within the table and
  // use only letters, digits and underscores, as GoogleTest requires.
  const char* name;
  ScalePair fn;
  // The side to move is part of the case. In the first four KNPK rows, changing either the mover
  // or the colour of the knight's square flips the result between 0 and 255.
  const char* fen;  // White is the strong side
  // One number serves both runs, because mirroring the colours must not change the scale. The rows
  // lie between 0 and 255, and 255 is also the answer where an ending's rule does not apply, as in
  // kqkrp_extra_knight_not_this_ending.
  int expected;
};

// Many neighbouring rows differ in one feature, so a failure points at the condition that broke.
// The two KPKP d4 rows share one board: 0 with White to move, 255 with Black. The e4 rows are that
// board reflected left to right (d4, d5, d7 and h3 become e4, e5, e7 and a3) and must give the
// same two numbers. In krpkb_fifth_near_corner the weak king on b8 gives 38; moving only that king
// to e8 gives 75. A new row must keep White as the strong side, or both runs ask about the wrong
// colour.
const ScaleCase cases[] = {
    // KPKP: a pawn on rank 5 or beyond off the a-file is left alone; otherwise the bitbase decides.
    {"kpkp_b5_no_probe", PAIR(kpkp_scale), "k7/8/8/1P6/8/8/6p1/6K1 w - - 0 1", 255},
    {"kpkp_a5_corner_draw", PAIR(kpkp_scale), "k7/8/8/P7/8/8/6p1/6K1 w - - 0 1", 0},
    {"kpkp_d4_pawn_side_moves", PAIR(kpkp_scale), "8/3k4/8/3K4/3P4/7p/8/8 w - - 0 1", 0},
    {"kpkp_d4_defender_moves", PAIR(kpkp_scale), "8/3k4/8/3K4/3P4/7p/8/8 b - - 0 1", 255},
    {"kpkp_e4_normalised", PAIR(kpkp_scale), "8/4k3/8/4K3/4P3/p7/8/8 b - - 0 1", 255},
    {"kpkp_e4_normalised_draw", PAIR(kpkp_scale), "8/4k3/8/4K3/4P3/p7/8/8 w - - 0 1", 0},

    // Pawns against a bare king: rook-file pawns with the king on or next to that file.
    {"rookfile_h_king_in_front", PAIR(rook_file_pawns_scale), "7k/8/8/7P/8/8/7P/K7 w - - 0 1", 0},
    {"rookfile_h_king_two_files_off", PAIR(rook_file_pawns_scale), "5k2/8/8/7P/8/8/7P/K7 w - - 0 1", 255},
    {"rookfile_pawn_on_king_rank", PAIR(rook_file_pawns_scale), "8/8/8/6kP/8/8/8/K7 b - - 0 1", 255},
    {"rookfile_both_rook_files", PAIR(rook_file_pawns_scale), "k7/8/8/8/8/8/P6P/4K3 w - - 0 1", 255},
    {"rookfile_a_king_next_file", PAIR(rook_file_pawns_scale), "8/1k6/8/8/P7/P7/8/4K3 w - - 0 1", 0},

    // KNPK with the pawn on a7 and the strong king stuck on a8.
    {"knpk_same_colour_strong_moves", PAIR(knpk_scale), "K7/P1k5/8/8/8/8/8/N7 w - - 0 1", 0},
    {"knpk_same_colour_weak_moves", PAIR(knpk_scale), "K7/P1k5/8/8/8/8/8/N7 b - - 0 1", 255},
    {"knpk_other_colour_strong_moves", PAIR(knpk_scale), "K7/P1k5/8/8/8/8/8/1N6 w - - 0 1", 255},
    {"knpk_other_colour_weak_moves", PAIR(knpk_scale), "K7/P1k5/8/8/8/8/8/1N6 b - - 0 1", 0},
    {"knpk_h7_normalised", PAIR(knpk_scale), "7K/5k1P/8/8/8/8/8/7N w - - 0 1", 0},
    {"knpk_weak_king_next_to_a8", PAIR(knpk_scale), "8/Pk6/8/8/8/8/8/N1K5 w - - 0 1", 0},
    {"knpk_pawn_not_on_a7", PAIR(knpk_scale), "K7/2k5/P7/8/8/8/8/N7 w - - 0 1", 255},

    // KQKP: only rook and bishop pawns one step from promotion can hold.
    {"kqkp_b2_pawn", PAIR(kqkp_scale), "8/8/5K2/8/8/8/1pk5/7Q w - - 0 1", 255},
    {"kqkp_a2_king_far", PAIR(kqkp_scale), "7Q/8/8/6K1/8/8/p7/1k6 w - - 0 1", 0},
    {"kqkp_a2_weak_moves", PAIR(kqkp_scale), "7Q/8/8/8/1K6/8/p7/1k6 b - - 0 1", 0},
    {"kqkp_a2_strong_moves", PAIR(kqkp_scale), "7Q/8/8/8/1K6/8/p7/1k6 w - - 0 1", 255},
    {"kqkp_c2_next_to_c1", PAIR(kqkp_scale), "Q7/8/8/8/4K3/8/2p5/3k4 b - - 0 1", 0},
    {"kqkp_c2_c1_unguarded", PAIR(kqkp_scale), "8/8/8/7Q/2K5/k7/2p5/8 b - - 0 1", 0},
    {"kqkp_c2_c1_guarded", PAIR(kqkp_scale), "8/8/8/8/2K5/k7/2p5/6Q1 b - - 0 1", 255},
    {"kqkp_f2_normalised", PAIR(kqkp_scale), "8/8/8/Q7/5K2/7k/5p2/8 b - - 0 1", 0},

    // KRKP: the defending king escorts the pawn while the strong king is too far.
    {"krkp_king_too_far", PAIR(krkp_scale), "R6K/8/8/8/8/2pk4/8/8 b - - 0 1", 0},
    {"krkp_king_below_pawn", PAIR(krkp_scale), "8/8/8/8/8/2pk4/8/K6R b - - 0 1", 255},
    {"krkp_weak_king_above_pawn", PAIR(krkp_scale), "R6K/8/3k4/2p5/8/8/8/8 b - - 0 1", 255},
    {"krkp_king_in_time", PAIR(krkp_scale), "2R5/8/1K6/8/2pk4/8/8/8 w - - 0 1", 255},

    // KRPKR.
    {"krpkr_king_in_front_rule", PAIR(krpkr_scale), "7r/8/3k4/3P4/8/8/3K4/R7 b - - 0 1", 0},
    {"krpkr_third_rank_defence", PAIR(krpkr_scale), "4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", 0},
    {"krpkr_king_far_in_front", PAIR(krpkr_scale), "7r/8/1k6/8/8/1P6/8/6KR w - - 0 1", 16},
    {"krpkr_seventh_rank_win", PAIR(krpkr_scale), "r7/3P4/8/3K4/8/8/7k/3R4 b - - 0 1", 191},
    {"krpkr_nothing_known", PAIR(krpkr_scale), "r7/8/8/k7/8/8/3P4/3K3R b - - 0 1", 255},

    // KRPPKRP.
    {"krppkrp_blocked_fifth_rank", PAIR(krppkrp_scale), "8/6k1/6p1/5PP1/8/8/r7/R5K1 w - - 0 1", 33},
    {"krppkrp_fourth_rank", PAIR(krppkrp_scale), "8/8/8/5kp1/5PP1/8/r7/R5K1 b - - 0 1", 22},
    {"krppkrp_passed_pawn", PAIR(krppkrp_scale), "8/6k1/6p1/P5P1/8/8/r7/R5K1 w - - 0 1", 255},

    // KBPKB, opposite and same coloured bishops.
    {"kbpkb_opposite_fifth_rank", PAIR(kbpkb_scale), "8/2b5/8/3P4/8/3B4/8/K6k w - - 0 1", 0},
    {"kbpkb_opposite_bishop_attacked", PAIR(kbpkb_scale), "8/2bk4/3P4/8/8/3B4/8/K7 w - - 0 1", 255},
    {"kbpkb_weak_takes_pawn", PAIR(kbpkb_scale), "8/2bk4/3P4/8/8/3B4/8/K7 b - - 0 1", 0},
    {"kbpkb_same_king_in_front", PAIR(kbpkb_scale), "8/b7/4k3/4P3/8/8/8/2B1K3 b - - 0 1", 0},
    {"kbpkb_same_king_beside", PAIR(kbpkb_scale), "7b/8/8/3P4/2k5/8/8/1KB5 b - - 0 1", 0},
    {"kbpkb_same_kings_apart", PAIR(kbpkb_scale), "7b/8/8/3P4/2k5/8/8/2B1K3 b - - 0 1", 255},
    {"kbpkb_same_light_mirrored", PAIR(kbpkb_scale), "b7/8/8/4P3/5k2/8/8/5BK1 b - - 0 1", 0},

    // KBPPKB, opposite bishops.
    {"kbppkb_same_file_blockade", PAIR(kbppkb_scale), "8/3k4/b7/3P4/3P4/8/8/2B1K3 w - - 0 1", 0},
    {"kbppkb_same_file_king_on_bishop_colour", PAIR(kbppkb_scale), "8/b2k4/8/3P4/3P4/8/8/4KB2 w - - 0 1", 255},
    {"kbppkb_adjacent_b2_watched", PAIR(kbppkb_scale), "7b/8/3k4/3P4/4P3/8/8/4KB2 w - - 0 1", 0},
    {"kbppkb_adjacent_b2_free", PAIR(kbppkb_scale), "8/b7/3k4/3P4/4P3/8/8/4KB2 w - - 0 1", 255},

    // KNPKB and KBPKN.
    {"knpkb_bishop_stops_pawn", PAIR(knpkb_scale), "7k/8/b7/2P5/8/8/8/K1N5 w - - 0 1", 10},
    {"knpkb_bishop_off_path", PAIR(knpkb_scale), "7k/8/8/2P5/8/8/b7/K1N5 w - - 0 1", 255},
    {"kbpkn_king_on_bishop_colour_high", PAIR(kbpkn_scale), "3k4/8/8/8/3P4/8/8/2B1K2n w - - 0 1", 255},
    {"kbpkn_king_on_bishop_colour_low", PAIR(kbpkn_scale), "8/8/3k4/8/3P4/8/8/2B1K2n w - - 0 1", 0},
    {"kbpkn_king_other_colour", PAIR(kbpkn_scale), "8/3k4/8/8/3P4/8/8/2B1K2n w - - 0 1", 0},
    {"kbpkn_king_off_file", PAIR(kbpkn_scale), "8/8/4k3/8/3P4/8/8/2B1K2n w - - 0 1", 255},

    // KRPKB with a rook pawn.
    {"krpkb_fifth_near_corner", PAIR(krpkb_scale), "1k6/2b5/8/P7/8/8/8/K6R w - - 0 1", 38},
    {"krpkb_fifth_king_far", PAIR(krpkb_scale), "4k3/2b5/8/P7/8/8/8/K6R w - - 0 1", 75},
    {"krpkb_fifth_corner_opposition", PAIR(krpkb_scale), "k7/2b5/K7/P7/8/8/8/7R b - - 0 1", 75},
    {"krpkb_fifth_corner", PAIR(krpkb_scale), "k7/2b5/8/P7/8/8/8/K6R w - - 0 1", 38},
    {"krpkb_fifth_other_colour", PAIR(krpkb_scale), "4k3/3b4/8/P7/8/8/8/K6R w - - 0 1", 255},
    {"krpkb_sixth_far_bishop", PAIR(krpkb_scale), "1k6/8/P7/8/3b4/8/7K/7R w - - 0 1", 12},
    {"krpkb_sixth_near_bishop", PAIR(krpkb_scale), "1k6/8/Pb6/8/8/8/7K/7R w - - 0 1", 255},
    {"krpkb_b_pawn", PAIR(krpkb_scale), "2k5/8/1P6/8/3b4/8/7K/7R w - - 0 1", 255},

    // KQ against rook and pawns, only for exactly that material.
    {"kqkrp_fortress", PAIR(kqkrp_scale), "8/3kp3/3r4/8/8/8/4K3/Q7 w - - 0 1", 0},
    {"kqkrp_rook_pawn_defender", PAIR(kqkrp_scale), "8/pk6/1r6/8/8/8/4K3/Q7 w - - 0 1", 75},
    {"kqkrp_strong_king_high", PAIR(kqkrp_scale), "8/3kp3/3r3K/8/8/8/8/Q7 w - - 0 1", 75},
    {"kqkrp_extra_knight_not_this_ending", PAIR(kqkrp_scale), "8/3kp3/3r4/8/8/8/4K2n/Q7 w - - 0 1", 255},
    {"kqkrp_strong_pawn_not_this_ending", PAIR(kqkrp_scale), "8/3kp3/3r4/8/8/8/P3K3/Q7 w - - 0 1", 255},

    // Bishop and pawns.
    {"bishop_pawns_wrong_rook_pawn", PAIR(bishop_pawns_scale), "6k1/8/8/8/7P/7P/4B3/K7 w - - 0 1", 0},
    {"bishop_pawns_h5_against_h6_g7", PAIR(bishop_pawns_scale), "6k1/6p1/7p/7P/8/8/4B3/K7 w - - 0 1", 255},
    {"bishop_pawns_lone_pawn_lost", PAIR(bishop_pawns_scale), "8/8/4k3/3P4/8/7B/8/K7 b - - 0 1", 0},
    {"bishop_pawns_lone_pawn_guarded", PAIR(bishop_pawns_scale), "8/8/4k3/3P4/8/1B6/8/K7 b - - 0 1", 255},
    {"bishop_pawns_dark_a_pawn", PAIR(bishop_pawns_scale), "1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", 0},
    {"bishop_pawns_king_reaches_corner", PAIR(bishop_pawns_scale), "8/8/4k3/8/8/8/4B2P/K7 b - - 0 1", 25},
    {"bishop_pawns_h3_against_h4", PAIR(bishop_pawns_scale), "k7/8/8/8/7p/7P/4B3/7K w - - 0 1", 25},
    {"bishop_pawns_h3_free", PAIR(bishop_pawns_scale), "k7/8/8/p7/8/7P/4B3/7K w - - 0 1", 255},
    {"bishop_pawns_b5_a6_fortress", PAIR(bishop_pawns_scale), "1k6/p7/Pp6/1P6/8/8/4B3/K7 w - - 0 1", 0},
    {"bishop_pawns_b5_a6_king_away", PAIR(bishop_pawns_scale), "3k4/p7/Pp6/1P6/8/8/4B3/K7 w - - 0 1", 255},
    {"bishop_pawns_a6_a7_no_b_pawn", PAIR(bishop_pawns_scale), "1k6/p7/P7/8/8/8/4B3/K7 w - - 0 1", 0},
    {"bishop_pawns_a6_a7_b7_pawn", PAIR(bishop_pawns_scale), "1k6/pp6/P7/8/8/8/4B3/K7 w - - 0 1", 255},
};

// Adds no state of its own; it gives TEST_P its parameter type. Each row runs as a separate test
// with its own fixture object, so nothing is carried from one row to the next here.
class ScalingTable : public ::testing::TestWithParam<ScaleCase> {};

// Running each row through both instantiations catches a function that is right for White but
// mixes up ranks, square colours or sides for Black. The checks use EXPECT rather than ASSERT, so
// the mirrored half still runs and reports after the first half has failed.
TEST_P(ScalingTable, WhiteStrongAndMirrored) {
  const ScaleCase& c = GetParam();
  EvalBoard board;
  // The scale is computed and compared within this statement, before the board is set again below,
  // which is why one board can serve both halves.
  EXPECT_EQ(c.fn.white(board.set(c.fen)), c.expected) << c.fen;
  // Kept in a variable because the text is needed twice: to set the board and, on failure, to
  // print the position that was really scored, which is not the row's own FEN.
  std::string mirrored = mirror_fen(c.fen);
  EXPECT_EQ(c.fn.black(board.set(mirrored)), c.expected) << mirrored;
}

// TEST_P alone only defines the pattern; this feeds it the table. ValuesIn takes the array's
// length from its type, so a new row needs no count. The lambda replaces the default numeric
// suffixes, giving names such as Cases/ScalingTable.WhiteStrongAndMirrored/kqkp_b2_pawn that a
// test filter can select.
INSTANTIATE_TEST_SUITE_P(Cases, ScalingTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The pawn-span bonus of pawn endings is indexed by highest minus lowest pawn file: pawns on a to d
// (index 3) still pay, pawns on a to e (index 4) are even.
TEST(EvalPawnSpan, IndexIsHighestMinusLowestFile) {
  EvalBoard board;
  struct Case {
    const char* fen;
    int span;
    int bonus;
  };
  // Only the outermost pawns matter, not how many stand between them. With the a-file as 0, pawns
  // on a2 and h2 give 7 - 0 = 7 and a bonus of 86, while the lone e-pawn gives 4 - 4 = 0 and -51.
  // A side without pawns also has span 0, as PawnlessRecordFields expects, so the index alone
  // cannot tell no pawns from one.
  const Case cases[] = {
      {"4k3/8/8/8/8/8/P2P4/4K3 w - - 0 1", 3, -22},
      {"4k3/8/8/8/8/8/P3P3/4K3 w - - 0 1", 4, 0},
      {"4k3/8/8/8/8/8/P6P/4K3 w - - 0 1", 7, 86},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, -51},
  };
  for (const Case& c : cases) {
    // The probe has to follow the set, since the record is looked up for the position just placed;
    // it is read only within this iteration.
    const PawnRecord* rec = probe_pawns(board.set(c.fen));
    EXPECT_EQ(rec->file_span[WHITE], c.span) << c.fen;
    // Indexed by the record's own span, not by c.span, so the check follows the path from record
    // to table. The line above tests the span separately, which tells a wrong index from a wrong
    // table value. The table needs entries for 0 to 7, the widest span eight files allow.
    EXPECT_EQ(pawn_span_bonus[rec->file_span[WHITE]], c.bonus) << c.fen;
  }
}

}  // namespace
