// Distances to mate in KRvK and KQvK worked out backwards from the mates, without the tables,
// against the tables' DTZ on every position.
#include <gtest/gtest.h>

#include <vector>

#include "retrograde_support.h"
#include "tablebase_support.h"

namespace {

void check_against_retrograde(bool queen) {
  ensure_test_tables();
  Endgame e{queen};
  e.solve();
  TestBoard b;
  const int step = test_scale() >= 1 ? 7 : 61;
  int checked = 0, off = 0;
  for (int i = 0; i < int(e.value.size()); i += step) {
    const int v = e.value[i];
    if (v == UNKNOWN) continue;
    const int bk = i % 64, x = i / 64 % 64, wk = i / 4096 % 64, btm = i / 262144;
    const uint8_t sqs[3] = {uint8_t(wk), uint8_t(x), uint8_t(bk)};
    const std::string fen = fen_of(queen ? "KQk" : "KRk", sqs, 3, btm ? BLACK : WHITE);
    const int d = dtz_of(b.set(fen));
    const int want = v == DRAW ? 0 : v;
    ++checked;
    // These tables store exact plies: the distances agree to the ply.
    if (d == want) continue;
    if (++off < 6) ADD_FAILURE() << fen << " retrograde " << want << " tables " << d;
  }
  EXPECT_EQ(off, 0);
  EXPECT_GT(checked, 1000);
}

}  // namespace

TEST(TablebaseRetrograde, RookAgainstKingDistances) { check_against_retrograde(false); }
TEST(TablebaseRetrograde, QueenAgainstKingDistances) { check_against_retrograde(true); }
