/*
 * Holds the shared probe state at its starting values; with tb_probe_limit 0 the in-search probe
 * returns before using a pointer.
 */
#include "search/tablebase_hooks.h"

TablebaseProbe syzygy_wdl_fn = nullptr;
TablebaseDistanceProbe syzygy_dtz_fn = nullptr;
TablebaseProbe nalimov_probe_fn = nullptr;
int32_t nalimov_max_men = 0;
int32_t syzygy_root_men = 0;
int32_t syzygy_search_men = 0;
int32_t tb_probe_depth = 0;
int32_t tb_probe_limit = 0;
uint8_t tb_fifty_move_rule = 0;
int32_t tb_root_score = 0;
uint8_t tb_root_hit = 0;
