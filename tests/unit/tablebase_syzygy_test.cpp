// Syzygy values of engine positions checked against facts found without the tables: the KPK
// bitbase, the rules of KQvK and KRvK, and the values of the children one move on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "board/zobrist.h"
#include "eval/kpk.h"
#include "tablebase_support.h"

namespace {

bool kings_apart(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)) > 1; }

// Best value over the legal moves, each child valued by the probes; mate -2, stalemate 0.
int best_child_wdl(Position& pos, int& failures) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  if (end == list) return pos.state->checkers ? -2 : 0;
  int best = -3;
  for (ScoredMove* e = list; e != end; ++e) {
    pos.make_move(e->move);
    const int v = wdl_of(pos);
    pos.unmake_move(e->move);
    if (v == 99) ++failures;
    best = std::max(best, -v);
  }
  return best;
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(TablebaseSyzygy, RegistryNamesAndKeys) {
  ensure_test_tables();
  EXPECT_EQ(syzygy_largest(), 5);
  EXPECT_EQ(syzygy_table_count(), 37);

  struct Case {
    uint8_t white[8], black[8];  // counts by engine kind
    const char* name;
  };
  const Case cases[] = {
      {{0, 1, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 1, 0}, "KQvKR"},  // rook side first as written
      {{0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 0}, "KNvKP"},
      {{0, 1, 0, 1, 1, 0, 0, 0}, {0, 1, 0, 0, 1, 1, 0, 0}, "KRBvKBN"},
      {{0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0, 0}, "KPvKP"},
      {{0, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, ""},
  };
  for (const Case& c : cases) {
    uint8_t counts[2][8];
    std::copy(c.white, c.white + 8, counts[0]);
    std::copy(c.black, c.black + 8, counts[1]);
    if (std::string(c.name) == "KQvKR") std::swap(counts[0], counts[1]);
    EXPECT_EQ(syzygy_canonical_name(counts), c.name);
  }

  TestBoard b("8/8/8/3k4/8/2r5/P7/KQ6 w - - 0 1");
  char name[16];
  syzygy_table_name(b.pos, name, false);
  EXPECT_STREQ(name, "KQPvKR");
  syzygy_table_name(b.pos, name, true);
  EXPECT_STREQ(name, "KRvKQP");
  EXPECT_EQ(syzygy_material_key(b.pos, false), b.pos.state->material_key);
  TestBoard flipped("kq6/p7/2R5/8/3K4/8/8/8 b - - 0 1");
  EXPECT_EQ(syzygy_material_key(b.pos, true), flipped.pos.state->material_key);
}

// Every KPvK position against the retrograde bitbase, the pawn of either colour.
TEST(TablebaseSyzygy, KpkBitbaseAgreesOnAllPositions) {
  ensure_test_tables();
  init_kpk_bitbase();
  TestBoard b;
  const int step = test_scale() >= 1 ? 1 : 7;
  int checked = 0, mismatches = 0;
  for (int wk = 0; wk < 64; wk += 1)
    for (int bk = 0; bk < 64; ++bk) {
      if (!kings_apart(wk, bk)) continue;
      for (int p = 8 + (wk + bk) % step; p < 56; p += step) {
        if (p == wk || p == bk) continue;
        for (Colour stm = WHITE; stm <= BLACK; ++stm) {
          const uint8_t sqs[3] = {uint8_t(wk), uint8_t(p), uint8_t(bk)};
          Position& pos = b.set(fen_of("KPk", sqs, 3, stm));
          if (opponent_in_check(pos)) continue;
          const int m = (p % 8) >= 4 ? 7 : 0;
          const bool win = kpk_probe(Square(wk ^ m), Square(p ^ m), Square(bk ^ m), stm);
          const int expected = win ? (stm == WHITE ? 2 : -2) : 0;
          const int got = wdl_of(pos);
          // The same position with colours exchanged uses the table mirrored.
          const uint8_t flip[3] = {uint8_t(wk ^ 56), uint8_t(p ^ 56), uint8_t(bk ^ 56)};
          Position& mirror = b.set(fen_of("kpK", flip, 3, 1 - stm));
          const int got_mirror = wdl_of(mirror);
          if (got != expected || got_mirror != expected) {
            if (++mismatches < 5) ADD_FAILURE() << fen_of("KPk", sqs, 3, stm) << " want " << expected << " got " << got << "/" << got_mirror;
          }
          ++checked;
        }
      }
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(checked, 20000);
}

// KQvK and KRvK: the strong side to move always wins; the bare king to move loses unless it is
// stalemated or can take the piece.
static void check_piece_against_king(const char* pieces) {
  ensure_test_tables();
  TestBoard b;
  const int step = test_scale() >= 1 ? 1 : 5;
  int mismatches = 0;
  for (int wk = 0; wk < 64; ++wk)
    for (int bk = 0; bk < 64; ++bk) {
      if (!kings_apart(wk, bk)) continue;
      for (int x = (wk * 3 + bk) % step; x < 64; x += step) {
        if (x == wk || x == bk) continue;
        for (Colour stm = WHITE; stm <= BLACK; ++stm) {
          const uint8_t sqs[3] = {uint8_t(wk), uint8_t(x), uint8_t(bk)};
          Position& pos = b.set(fen_of(pieces, sqs, 3, stm));
          if (opponent_in_check(pos)) continue;
          int expected = 2;
          if (stm == BLACK) {
            ScoredMove list[MAX_MOVES];
            ScoredMove* end = pos.generate_legal(list);
            const bool takes = std::any_of(list, end, [&](const ScoredMove& e) { return pos.board[move_to(e.move)] != 0; });
            expected = (end == list && !pos.state->checkers) || takes ? 0 : -2;
          }
          const int got = wdl_of(pos);
          bool dtz_ok = true;
          // DTZ on a sample: the bare king's side is found by a search one move on.
          if ((wk + bk + x) % 8 == 0) {
            const int dtz = dtz_of(pos);
            dtz_ok = sign(dtz) == sign(expected) && std::abs(dtz) <= 100;
          }
          if ((got != expected || !dtz_ok) && ++mismatches < 5)
            ADD_FAILURE() << fen_of(pieces, sqs, 3, stm) << " want " << expected << " got " << got;
        }
      }
    }
  EXPECT_EQ(mismatches, 0) << pieces;
}

TEST(TablebaseSyzygy, QueenAgainstKingFollowsTheRules) { check_piece_against_king("KQk"); }
TEST(TablebaseSyzygy, RookAgainstKingFollowsTheRules) { check_piece_against_king("KRk"); }

namespace {

// A random legal position of the table's material; with ep set, the side that just moved has
// pushed a pawn two squares next to an enemy pawn when the material allows it.
bool random_position(TestBoard& b, const std::string& name, std::mt19937& rng, bool ep) {
  std::string pieces;
  for (size_t i = 0, side = 0; i < name.size(); ++i) {
    if (name[i] == 'v') {
      side = 1;
      continue;
    }
    pieces += side ? char(name[i] - 'A' + 'a') : name[i];
  }
  const int n = int(pieces.size());
  uint8_t sqs[8];
  const Colour stm = Colour(rng() & 1);
  int ep_square = -1;
  for (int tries = 0; tries < 1000; ++tries) {
    uint64_t used = 0;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      const bool pawn = pieces[i] == 'P' || pieces[i] == 'p';
      int s;
      do s = pawn ? 8 + int(rng() % 48) : int(rng() % 64);
      while (used >> s & 1);
      sqs[i] = uint8_t(s);
      used |= uint64_t(1) << s;
    }
    ep_square = -1;
    if (ep) {
      // A pawn of the side not to move on its fourth rank, an enemy pawn beside it.
      const char mover = stm == WHITE ? 'p' : 'P', taker = stm == WHITE ? 'P' : 'p';
      const int i = int(pieces.find(mover)), j = int(pieces.find(taker));
      if (i < 0 || j < 0) return false;
      const int file = int(rng() % 8), rank = stm == WHITE ? 4 : 3, dir = stm == WHITE ? 1 : -1;
      const int side = file == 0 ? 1 : file == 7 ? -1 : (rng() & 1 ? 1 : -1);
      const int target = 8 * rank + file, beside = target + side;
      const int passed = target + 8 * dir, start = target + 16 * dir;
      uint64_t others = 0;
      for (int k = 0; k < n; ++k)
        if (k != i && k != j) others |= uint64_t(1) << sqs[k];
      if ((others >> target & 1) || (others >> beside & 1) || (others >> passed & 1) || (others >> start & 1)) continue;
      sqs[i] = uint8_t(target);
      sqs[j] = uint8_t(beside);
      ep_square = passed;
    }
    const int wk = sqs[pieces.find('K') % 8], bk = sqs[pieces.find('k') % 8];
    if (!kings_apart(wk, bk)) continue;
    Position& pos = b.set(fen_of(pieces.c_str(), sqs, n, stm, ep_square));
    if (opponent_in_check(pos) || (ep && pos.state->ep_square == NO_SQUARE)) continue;
    return ok;
  }
  return false;
}

bool is_zeroing(const Position& pos, Move m) {
  return pos.board[move_to(m)] != 0 || move_kind(m) == EN_PASSANT || piece_kind(pos.board[move_from(m)]) == PAWN;
}

// The distance that the children one move on imply: the winner takes the shortest, the loser the
// longest; a zeroing move counts 1.
int dtz_from_children(Position& pos, int wdl) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  int best = wdl > 0 ? 100000 : 1;
  for (ScoredMove* e = list; e != end; ++e) {
    const bool zeroing = is_zeroing(pos, e->move);
    pos.make_move(e->move);
    const int child_wdl = wdl_of(pos);
    const int child = zeroing ? 0 : dtz_of(pos);
    pos.unmake_move(e->move);
    if (child_wdl == 99 || child == 9999) return 9999;
    if (wdl > 0 && child_wdl == -2) best = std::min(best, zeroing ? 1 : 1 - child);
    if (wdl < 0 && !zeroing) best = std::max(best, 1 + child);
  }
  return wdl > 0 ? best : -best;
}

}  // namespace

// Every table, on random positions with and without en passant: the value agrees with the
// children's values one move on, and a win's distance with the children's distances.
TEST(TablebaseSyzygy, ValuesAgreeWithTheChildrenOneMoveOn) {
  ensure_test_tables();
  const char* tables[] = {"KBBvK", "KBNvK", "KBPvK", "KBvKB", "KBvKN", "KBvKP", "KNNvK", "KNPvK", "KNvKN",
                          "KNvKP", "KPPvK", "KPvK", "KPvKP", "KQBvK", "KQNvK", "KQPvK", "KQQvK", "KQRvK",
                          "KQvK", "KQvKB", "KQvKN", "KQvKP", "KQvKQ", "KQvKR", "KRBvK", "KRNvK", "KRPvK",
                          "KRRvK", "KRvK", "KRvKB", "KRvKN", "KRvKP", "KRvKR", "KQPvKP", "KRPvKP"};
  std::mt19937 rng(20261222);
  TestBoard b;
  const int per_table = std::max(4, int(60 * test_scale()));
  int positions = 0, with_ep = 0, decided = 0;
  for (const char* name : tables) {
    const std::string text = name;
    const size_t v_at = text.find('v');
    const bool both_pawns = text.find('P') < v_at && text.find('P', v_at) != std::string::npos;
    for (int k = 0; k < per_table; ++k) {
      const bool ep = both_pawns && k % 3 == 0;
      if (!random_position(b, name, rng, ep)) continue;
      Position& pos = b.pos;
      const std::string fen = position_to_fen(pos);
      int failures = 0;
      const int v = wdl_of(pos);
      const int best = best_child_wdl(pos, failures);
      ASSERT_NE(v, 99) << fen;
      if (failures) continue;  // a promotion leads to a table that is not here
      EXPECT_EQ(sign(v), sign(best)) << fen;
      if (std::abs(v) == 2) {
        EXPECT_EQ(best, v) << fen;
      }
      ++positions;
      with_ep += ep;
      if (std::abs(v) != 2 || k % 2) continue;
      const int d = dtz_of(pos);
      const int implied = dtz_from_children(pos, v);
      if (d == 9999 || std::abs(implied) >= 9999) continue;  // needs a promotion's table
      // Halved distances may read one ply short.
      EXPECT_LE(std::abs(d - implied), 1) << fen << " dtz " << d << " children " << implied;
      EXPECT_EQ(sign(d), sign(v)) << fen;
      ++decided;
    }
  }
  EXPECT_GT(positions, 30 * 4);
  EXPECT_GT(with_ep, 5);
  EXPECT_GT(decided, 10);
}
