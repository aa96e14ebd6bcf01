/*
 * Follows endgame knowledge from key to score. Signature keys must equal the material keys that
 * positions carry, since the catalog finds its functions by them; the catalog must return the
 * right function index; and the value functions, reached through probe_material, must give exact
 * scores. The KPK bitbase is probed directly as well. The catalog sits in the shared worker_pool,
 * so tests that use it or the bitbase without an EvalBoard call ensure_eval_tables() first.
 */
#include <gtest/gtest.h>

#include "eval/endgames.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval_support.h"

namespace {

int sq(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

// Each signature has one group of digits per side, and the colour argument owns the first group.
// The digit's place names the piece: counting from 0, place 1 is the king, 2 the pawns and 5 the
// rooks, so "0120010" is king, two pawns and a rook.
TEST(EvalEndgames, SignatureKeysMatchPositionMaterialKeys) {
  EvalBoard board;
  EXPECT_EQ(signature_key(WHITE, "0110000 0100000"), board.set("8/8/3k4/8/8/3P4/3K4/8 w - - 0 1").state->material_key);
  EXPECT_EQ(signature_key(BLACK, "0110000 0100000"), board.set("8/3k4/3p4/8/8/8/3K4/8 w - - 0 1").state->material_key);
  EXPECT_EQ(signature_key(WHITE, "0120010 0110010"),
            board.set("r3k3/4p3/8/8/8/8/3PP3/R3K3 w - - 0 1").state->material_key);
}

TEST(EvalEndgames, CatalogIsRegisteredOnce) {
  ensure_eval_tables();
  EndgameCatalog& catalog = worker_pool.endgames;
  EXPECT_EQ(catalog.value_count, 10);
  EXPECT_EQ(catalog.scaling_count, 28);
  EXPECT_EQ(catalog.value_map.size(), 8u);
  EXPECT_EQ(catalog.scaling_map.size(), 20u);
  // A second registration must leave the counts and the maps as they were.
  register_endgames(catalog);
  EXPECT_EQ(catalog.value_count, 10);
  EXPECT_EQ(catalog.scaling_count, 28);
  EXPECT_EQ(catalog.value_map.size(), 8u);
  EXPECT_EQ(catalog.scaling_map.size(), 20u);
  // Starts at a value that is no side, so the check for 1 proves that the lookup wrote it.
  int side = -1;
  EXPECT_EQ(find_damping_function(catalog, signature_key(BLACK, "0110010 0100100"), side), 27);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(find_value_function(catalog, signature_key(BLACK, "0101100 0100000")), 7);
  // King and rook against a bare king has no entry in the value map, and a failed lookup gives -1.
  EXPECT_EQ(find_value_function(catalog, signature_key(WHITE, "0100010 0100000")), -1);
}

// The pawn is White's. An stm of 0 means the pawn's side moves and 1 the defender; win is from the
// pawn side's view in both cases.
struct KpkCase {
  const char* wk;
  const char* pawn;
  const char* bk;
  int stm;
  bool win;
};

// Who moves can decide the result: with kings on d5 and d7 and the pawn on d4, it is a draw if
// White moves and a win if Black must give way. Invalid placements must read as no win.
TEST(EvalEndgames, KpkBitbaseClassifiesKnownPositions) {
  ensure_eval_tables();
  const KpkCase cases[] = {
      {"c6", "c7", "c8", 0, true},  {"c6", "c7", "c8", 1, false},  // stalemate with the defender to move
      {"b6", "a7", "a8", 0, false}, {"b6", "a7", "a8", 1, false},  //
      {"d6", "d5", "d8", 0, true},  {"d6", "d5", "d8", 1, true},   //
      {"d5", "d4", "d7", 0, false}, {"d5", "d4", "d7", 1, true},   //
      {"e1", "a2", "h8", 0, true},  {"a1", "a2", "a8", 0, false},  // a far king; a rook pawn the defender reaches
      {"d4", "d5", "d5", 0, false}, {"c4", "d4", "c5", 1, false},  // invalid: king on the pawn, kings adjacent
  };
  for (const KpkCase& c : cases) {
    SCOPED_TRACE(std::string(c.wk) + " " + c.pawn + " " + c.bk + " stm " + std::to_string(c.stm));
    EXPECT_EQ(kpk_probe(Square(sq(c.wk)), Square(sq(c.pawn)), Square(sq(c.bk)), c.stm), c.win);
  }
}

// The expected score is from the side to move's view, so the same ending changes sign when the
// weaker side moves.
struct ValueCase {
  const char* what;
  const char* fen;
  int expected;
};

// A won KPK scores 15000 plus 40 for each rank the pawn stands above its own first rank: a pawn on
// d5 gives 15000 + 4 * 40 = 15160. Black's pawn on d4 has come equally far and scores the same.
TEST(EvalEndgames, ValueFunctionsScoreTheirEndings) {
  EvalBoard board;
  const ValueCase cases[] = {
      {"KPK, pawn side to move", "3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 15160},
      {"KPK, defender to move", "3k4/8/3K4/3P4/8/8/8/8 b - - 0 1", -15160},
      {"KPK mirrored to the black side", "8/8/8/8/3p4/3k4/8/3K4 b - - 0 1", 15160},
      {"KPK on the h-file through the a-file", "7k/8/7K/7P/8/8/8/8 w - - 0 1", 0},
      {"KPK h-pawn out of reach", "8/8/8/8/8/8/k6P/7K w - - 0 1", 15000 + 40 * 1},
      {"KPK drawn", "8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", 0},
      // Rook mates: 16 * 64 + edge 80 (a8) + closeness of kings at distance 2 (80) + sure win.
      {"KRK", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 15000 + 1024 + 80 + 80},
      {"KRK, bare king stalemated", "k1K5/7R/8/8/8/8/8/8 b - - 0 1", 0},
      {"KRK, bare king mated", "k6R/8/1K6/8/8/8/8/8 b - - 0 1", -MATE_SCORE},
      {"KRK, rook side to move is never tested", "k1K5/7R/8/8/8/8/8/8 w - - 0 1", 15000 + 1024 + 80 + 80},
      {"KBBK on one colour: no sure win", "k7/8/1K6/8/8/8/8/5B1B w - - 0 1", 16 * 84 + 80 + 80},
      {"KBBK on both colours", "k7/8/1K6/8/8/8/8/5BB1 w - - 0 1", 15000 + 16 * 84 + 80 + 80},
      {"KNNK", "k7/8/1K6/8/8/8/8/5NN1 w - - 0 1", 0},
      // Light bishop (f1): the target corners are a8 and h1, so a king on a8 reads a1's 80.
      {"KBNK to the bishop's corner", "k7/8/2K5/8/8/8/8/5BN1 w - - 0 1", 15000 + 80 + 80},
      {"KBNK, black strong", "5bn1/8/8/8/8/2k5/8/K7 b - - 0 1", 15000 + 80 + 80},
      {"KQKR", "k7/8/2K5/8/8/8/8/3Q3r w - - 0 1", 800 + 80 + 80},
      {"KQKR, weak side to move", "k7/8/2K5/8/8/8/8/3Q3r b - - 0 1", -(800 + 80 + 80)},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    Position& pos = board.set(c.fen);
    const MaterialRecord* rec = probe_material(pos);
    // Stops before the call if the material record names no value function, which is stored as -1.
    ASSERT_GE(rec->value_fn, 0);
    EXPECT_EQ(call_value_function(rec, pos), c.expected);
  }
}

}  // namespace
