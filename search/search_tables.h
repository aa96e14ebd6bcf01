// Margins, limits and bonuses of the recursive searches, built once at start-up.
#pragma once

#include <cstdint>

#include "board/position.h"

extern int32_t history_bonus[128];
extern int32_t reverse_futility_margin[7];
extern const int32_t move_count_limit[2][32];
// [PV search][improving][min(depth, 511)][min(move number, 63)] -> reduction in eighths of a ply.
extern uint8_t ReductionTable[2][2][512][64];
extern int32_t quiesce_piece_value[16];
extern int32_t lazy_margin_below;
extern int32_t lazy_margin_above;
extern Depth tb_extra_depth_default;
extern Depth tb_extra_depth_reduced;
extern Depth tb_extra_depth_none;

void init_search_tables();
void init_search_constants();
// Puts the engine's late-move-reduction values in place (after init_search_tables).
void load_reduction_table();
Depth tb_extra_probe_depth(const Position& pos);
bool export_reduction_table();
bool import_reduction_table();
