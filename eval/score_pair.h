// Midgame and endgame halves kept apart while terms are summed, so no sum can wrap into the other half.
#pragma once

#include "board/types.h"

struct ScorePair {
  int mg = 0;
  int eg = 0;

  void add(PackedScore v) {
    mg += packed_mg(v);
    eg += packed_eg(v);
  }
  void sub(PackedScore v) {
    mg -= packed_mg(v);
    eg -= packed_eg(v);
  }
  // The same as n single additions.
  void add_times(PackedScore v, int n) {
    mg += n * packed_mg(v);
    eg += n * packed_eg(v);
  }
};

// Packs two halves, each clamped to the 16-bit range of its slot.
inline PackedScore pack_saturated(int mg, int eg) {
  auto clamp16 = [](int x) { return x < -32767 ? -32767 : x > 32767 ? 32767 : x; };
  return make_packed(clamp16(mg), clamp16(eg));
}
