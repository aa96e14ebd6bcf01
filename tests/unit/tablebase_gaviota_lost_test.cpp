// Lost roots under the distance-to-mate tables are settled without search on a longest defence and
// show the tables' mate distance: random KQK and KRK roots against the retrograde solution, random
// KPK roots against the tables' values of every reply; the lone king on either colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gaviota_root_support.h"
#include "retrograde_support.h"

namespace {

struct LostRoot {
  std::string fen;
  int plies;                  // until the side to move is mated
  std::vector<Move> longest;  // the moves that put it off longest
};

Move king_move(int from, int to, bool mirrored) {
  const int flip = mirrored ? 56 : 0;
  return make_move_value(Square(from ^ flip), Square(to ^ flip));
}

std::string root_fen(const char* pieces, int wk, int x, int bk, bool mirrored) {
  if (!mirrored) {
    const uint8_t sqs[3] = {uint8_t(wk), uint8_t(x), uint8_t(bk)};
    return fen_of(pieces, sqs, 3, BLACK);
  }
  // Colours swapped and the board turned: the lone white king to move.
  char swapped[3];
  for (int i = 0; i < 3; ++i) swapped[i] = char(pieces[i] ^ 0x20);
  const uint8_t sqs[3] = {uint8_t(wk ^ 56), uint8_t(x ^ 56), uint8_t(bk ^ 56)};
  return fen_of(swapped, sqs, 3, WHITE);
}

// Lost roots of the lone black king (or, mirrored, white king) to move, from the retrograde solution.
std::vector<LostRoot> retrograde_lost_roots(bool queen, int count, std::mt19937& rng) {
  Endgame e{queen};
  e.solve();
  std::vector<LostRoot> roots;
  while (int(roots.size()) < count) {
    const int wk = int(rng() % 64), x = int(rng() % 64), bk = int(rng() % 64);
    const int v = e.value[Endgame::at(1, wk, x, bk)];
    if (v == UNKNOWN || v == DRAW || v == -1) continue;  // -1: mated already, no move to choose
    const bool mirrored = roots.size() % 2 == 1;
    LostRoot root{root_fen(queen ? "KQk" : "KRk", wk, x, bk, mirrored), -v, {}};
    int longest = 0;
    e.king_moves(bk, [&](int t) {
      if (Endgame::near(t, wk) || t == x || e.attacked_by_piece(t, x, wk)) return;
      const int plies = e.value[Endgame::at(0, wk, x, t)];
      if (plies > longest) root.longest.clear();
      if (plies >= longest) root.longest.push_back(king_move(bk, t, mirrored));
      longest = std::max(longest, plies);
    });
    EXPECT_EQ(longest + 1, root.plies) << root.fen;
    roots.push_back(root);
  }
  return roots;
}

// Lost roots of the king against king and pawn, valued by the tables themselves.
std::vector<LostRoot> pawn_lost_roots(int count, std::mt19937& rng) {
  std::vector<LostRoot> roots;
  TestBoard b;
  while (int(roots.size()) < count) {
    const int wk = int(rng() % 64), p = 8 + int(rng() % 48), bk = int(rng() % 64);
    if (wk == p || p == bk || wk == bk || Endgame::near(wk, bk)) continue;
    const bool mirrored = roots.size() % 2 == 1;
    const std::string fen = root_fen("KPk", wk, p, bk, mirrored);
    b.set(fen);
    if (opponent_in_check(b.pos) || probe_at_ply(b.pos, 1) >= -MATE_RANGE) continue;
    LostRoot root{fen, mate_plies(b.pos), {}};
    if (root.plies == 0) continue;
    int longest = -1;
    for (Move m : b.legal()) {
      b.pos.make_move(m);
      const int plies = mate_plies(b.pos);
      b.pos.unmake_move(m);
      if (plies > longest) root.longest.clear();
      if (plies >= longest) root.longest.push_back(m);
      longest = std::max(longest, plies);
    }
    EXPECT_EQ(longest + 1, root.plies) << fen;
    roots.push_back(root);
  }
  return roots;
}

}  // namespace

TEST(TablebaseGaviotaLost, RandomLostRootsDefendLongest) {
  BothTablesOn on;
  std::mt19937 rng(24);
  std::vector<LostRoot> roots = retrograde_lost_roots(true, 12, rng);
  for (const LostRoot& r : retrograde_lost_roots(false, 12, rng)) roots.push_back(r);
  for (const LostRoot& r : pawn_lost_roots(12, rng)) roots.push_back(r);
  for (const LostRoot& r : roots) {
    MainWorker* main = search_root(r.fen, false);
    ASSERT_EQ(main->root.count, 1) << r.fen;
    const RootLine& line = main->root.lines[0];
    EXPECT_EQ(line.depth, worker_pool.iteration_step) << r.fen;
    EXPECT_EQ(line.score, -(MATE_SCORE - 1 - r.plies)) << r.fen;
    EXPECT_NE(std::find(r.longest.begin(), r.longest.end(), line.pv[0]), r.longest.end())
        << r.fen << " played " << move_text(line.pv[0]);
    EXPECT_EQ(tb_probe_limit, 0);
  }
}

namespace {

// The distance tables with one position taken out, as a partial set leaves it out.
uint64_t hidden_key = 0;
TablebaseProbe real_distance_probe = nullptr;

Score probe_but_hidden(Position& pos, int alpha, int beta) {
  return pos.state->key == hidden_key ? SCORE_NONE : real_distance_probe(pos, alpha, beta);
}

}  // namespace

// A reply the distance tables cannot value, though Syzygy can, is not ranked against their mate
// distances: the root is searched on all its moves, without probes of the search's own.
TEST(TablebaseGaviotaLost, ChildWithoutDistanceValueLeavesTheRootToTheSearch) {
  BothTablesOn on;
  const std::string fen = "8/8/2KQ4/8/8/8/8/k7 b - - 0 1";
  TestBoard b(fen);
  const std::vector<Move> moves = b.legal();
  ASSERT_GT(moves.size(), 1u);
  real_distance_probe = nalimov_probe_fn;
  for (const Move hidden : moves) {
    b.pos.make_move(hidden);
    hidden_key = b.pos.state->key;
    b.pos.unmake_move(hidden);
    nalimov_probe_fn = probe_but_hidden;
    MainWorker* main = search_root(fen, false);
    nalimov_probe_fn = real_distance_probe;
    EXPECT_EQ(main->root.count, int(moves.size())) << move_text(hidden);
    EXPECT_EQ(tb_probe_limit, 0);
  }
}
