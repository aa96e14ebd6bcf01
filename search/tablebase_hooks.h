// What the searches see of the endgame tablebases: three probe pointers and their limits.
// All stay null / 0 while no tablebase is configured.
#pragma once

#include <atomic>

#include "board/position.h"

using TablebaseProbe = Score (*)(Position& pos, int alpha, int beta);

// A table's value, and whether it counts plies (to mate, or to the next capture or pawn move) that
// the tables themselves read: such values can be compared along a line, a bare win, draw or loss
// (the answer when a table behind the position is missing) cannot.
struct TablebaseValue {
  Score score;
  bool distance;
};
using TablebaseDistanceProbe = TablebaseValue (*)(Position& pos);

extern TablebaseProbe syzygy_wdl_fn;
extern TablebaseDistanceProbe syzygy_dtz_fn;
extern TablebaseProbe nalimov_probe_fn;
extern int32_t nalimov_max_men;
extern int32_t syzygy_root_men;
extern int32_t syzygy_search_men;
extern int32_t tb_probe_depth;
extern int32_t tb_probe_limit;
extern uint8_t tb_fifty_move_rule;
extern int32_t tb_root_score;
extern uint8_t tb_root_hit;

constexpr Score TB_WIN_SCORE = 29999;
constexpr Score TB_WIN_MIN = 28001;

// A probe's hit, written as the node counts are: the main worker sums the counters while the
// workers search.
inline void count_tb_hit(Position& pos) {
  std::atomic_ref<uint64_t> hits(pos.tb_hits);
  hits.store(hits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
