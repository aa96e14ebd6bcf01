// The late-move-reduction values. They follow r = base + ln(plies) * ln(move number) / divisor,
// one parameter set per plane; the search adds its history and cut-node terms on top.
#include <algorithm>
#include <cmath>

#include "search/search_tables.h"

namespace {

struct ReductionShape {
  double base;     // plies
  double divisor;  // larger: gentler growth with depth and move number
  double not_improving_extra;  // plies added when the position is not improving and r >= 1 ply
};

// Zero-window nodes reduce harder than PV nodes; a node whose evaluation fell reduces more.
constexpr ReductionShape SHAPES[2] = {
#include "search/data/reduction_shape.inc"
};

}  // namespace

void load_reduction_table() {
  // The logarithms once per depth and per move number: start-up time.
  double log_plies[512], log_moves[64];
  for (int d = 8; d < 512; ++d) log_plies[d] = std::log(d / 8.0);
  for (int k = 2; k < 64; ++k) log_moves[k] = std::log(double(k));
  for (int pv = 0; pv < 2; ++pv)
    for (int improving = 0; improving < 2; ++improving)
      for (int d = 0; d < 512; ++d)
        for (int k = 0; k < 64; ++k) {
          if (d < 8 || k < 2) {
            ReductionTable[pv][improving][d][k] = 0;
            continue;
          }
          const ReductionShape& s = SHAPES[pv];
          double r = s.base + log_plies[d] * log_moves[k] / s.divisor;
          if (!improving && r >= 1.0) r += s.not_improving_extra;
          const int eighths = int(std::lround(std::max(r, 0.0) * 8.0));
          ReductionTable[pv][improving][d][k] = uint8_t(std::min(eighths, 255));
        }
}
