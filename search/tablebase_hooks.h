// What the searches see of the endgame tablebases: three probe pointers and their limits.
// All stay null / 0 while no tablebase is configured.
#pragma once

#include "board/position.h"

using TablebaseProbe = Score (*)(Position& pos, int alpha, int beta);

extern TablebaseProbe syzygy_wdl_fn;
extern TablebaseProbe syzygy_dtz_fn;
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
