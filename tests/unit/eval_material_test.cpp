#include <gtest/gtest.h>

#include "eval/material.h"
#include "eval_support.h"

namespace {

struct MaterialCase {
  const char* fen;
  int material, drawish, phase;
  int value_fn, scaling_white, scaling_black;
  int default_white, default_black, flag;
};

constexpr int ANY = -999;  // material not pinned down by the case

TEST(EvalMaterial, RecordsForKnownConfigurations) {
  EvalBoard board;
  const MaterialCase cases[] = {
      // Start position: O = 32, drawish 1.16.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 232, 26, -1, -1, -1, 100, 100, 1},
      // Bare kings: O = 0, x = 0.95 * 0.1.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 19, 0, -1, -1, -1, 0, 0, 1},
      // Mating material against a bare king takes the generic mating function.
      {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", ANY, ANY, ANY, 0, -1, -1, 100, 100, 0},
      {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", ANY, ANY, ANY, 0, -1, -1, 100, 100, 0},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", ANY, ANY, ANY, 0, -1, -1, 100, 100, 0},
      {"4kr2/8/8/8/8/8/8/4K3 b - - 0 1", ANY, ANY, ANY, 1, -1, -1, 100, 100, 0},
      // The value map comes first.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", ANY, ANY, ANY, 2, -1, -1, 100, 100, 0},
      {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", ANY, ANY, ANY, 3, -1, -1, 100, 100, 0},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", ANY, ANY, ANY, 4, -1, -1, 100, 100, 0},
      {"4k3/8/8/8/8/8/8/3NKB2 w - - 0 1", ANY, ANY, ANY, 6, -1, -1, 100, 100, 0},
      {"4k3/8/8/8/8/8/8/3QK2r w - - 0 1", ANY, ANY, ANY, 8, -1, -1, 100, 100, 0},
      {"4k2R/8/8/8/8/8/8/3qK3 w - - 0 1", ANY, ANY, ANY, 9, -1, -1, 100, 100, 0},
      // Pawns against a bare king, and one pawn each.
      {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", ANY, ANY, ANY, -1, 4, -1, 100, 0, 1},
      {"4k3/pp6/8/8/8/8/8/4K3 w - - 0 1", ANY, ANY, ANY, -1, -1, 5, 0, 100, 1},
      {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", ANY, ANY, ANY, -1, 6, 7, 75, 75, 1},
      // Bishop and pawn against a bare king.
      {"4k3/8/8/8/8/8/P7/4KB2 w - - 0 1", ANY, ANY, ANY, -1, 0, -1, 75, 0, 1},
      // Catalog scaling entries keep flag 0 and default scales; black strong comes from the tagged key.
      {"4k3/8/8/8/8/8/p7/2Q1K3 w - - 0 1", ANY, ANY, ANY, -1, 8, -1, 100, 100, 0},
      {"2q1k3/P7/8/8/8/8/8/4K3 w - - 0 1", ANY, ANY, ANY, -1, -1, 9, 100, 100, 0},
      {"4k3/8/8/8/8/8/4P3/r3K2R w - - 0 1", ANY, ANY, ANY, -1, 12, -1, 100, 100, 0},
  };
  for (const MaterialCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const MaterialRecord* rec = probe_material(board.set(c.fen));
    if (c.material != ANY) {
      EXPECT_EQ(rec->material, c.material);
    }
    if (c.drawish != ANY) {
      EXPECT_EQ(rec->drawish, c.drawish);
    }
    if (c.phase != ANY) {
      EXPECT_EQ(rec->phase, c.phase);
    }
    EXPECT_EQ(rec->value_fn, c.value_fn);
    EXPECT_EQ(rec->scaling_fn[0], c.scaling_white);
    EXPECT_EQ(rec->scaling_fn[1], c.scaling_black);
    EXPECT_EQ(rec->default_scale[0], c.default_white);
    EXPECT_EQ(rec->default_scale[1], c.default_black);
    EXPECT_EQ(rec->flag, c.flag);
  }
}

TEST(EvalMaterial, BalanceAndDrawishnessFollowThePieces) {
  EvalBoard board;
  // White a knight up in a full middlegame, and the colour-reversed material.
  const int up = probe_material(board.set("rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"))->material;
  const int down = probe_material(board.set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1"))->material;
  EXPECT_GT(up, 4000);
  EXPECT_EQ(up, -down);
  // Opposite-coloured bishops alone with pawns: 0.6, then the leader's factor for three pawns (0.8).
  const int opposite = probe_material(board.set("2b1k3/8/8/8/8/8/PPP5/2B1K3 w - - 0 1"))->drawish;
  EXPECT_EQ(opposite, 96);
  // Same-coloured bishops: the base times the pawn factor only.
  const int same = probe_material(board.set("4kb2/8/8/8/8/8/PPP5/2B1K3 w - - 0 1"))->drawish;
  EXPECT_EQ(same, 154);
}

TEST(EvalMaterial, BishopColoursSelectAnotherEntryButTheSameFunctions) {
  EvalBoard board;
  Position& pos = board.set("4k3/8/8/8/8/8/P7/4KB2 w - - 0 1");
  const MaterialRecord* light = probe_material(pos);
  const uint64_t light_key = light->key;
  const int light_fn = light->scaling_fn[0];
  const MaterialRecord* dark = probe_material(board.set("4k3/8/8/8/8/8/P7/4K1B1 w - - 0 1"));
  EXPECT_NE(dark->key, light_key);
  EXPECT_EQ(dark->scaling_fn[0], light_fn);
}

}  // namespace
