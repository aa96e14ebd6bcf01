// Midgame and endgame halves kept apart while terms are summed, so no sum can wrap into the other half.
#pragma once

#include <cstdint>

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

// A running sum of packed values that splits them only once, at the end: the raw sum keeps both
// halves and is wide enough never to wrap, the endgame halves are summed beside it, and the midgame
// sum is what remains of the raw sum.
struct PackedSum {
  int64_t raw = 0;
  int eg = 0;

  void add(PackedScore v) {
    raw += v;
    eg += packed_eg(v);
  }
  void sub(PackedScore v) {
    raw -= v;
    eg -= packed_eg(v);
  }
  // The same as n single additions.
  void add_times(PackedScore v, int n) {
    raw += int64_t(n) * v;
    eg += n * packed_eg(v);
  }
  void add_eg(int v) {
    raw += v;
    eg += v;
  }
  ScorePair pair() const { return {int((raw - eg) >> 16), eg}; }
};

// Packs two halves, each clamped to the 16-bit range of its slot.
inline PackedScore pack_saturated(int mg, int eg) {
  auto clamp16 = [](int x) { return x < -32767 ? -32767 : x > 32767 ? 32767 : x; };
  return make_packed(clamp16(mg), clamp16(eg));
}
