// Thinking time of one search: an optimum that the iteration rules scale, and a hard maximum.
#pragma once

#include <cstdint>

#include "uci/search_limits.h"

struct TimeBudget {
  int64_t start_ms;       // clock reading when "go" was read
  int64_t target_ms;      // optimum; rewritten by the input thread on "ponderhit"
  int64_t hard_limit_ms;  // the clock check stops the search here
};

extern TimeBudget time_budget;

double move_importance(int ply);

// The clock figures of the side to move turned into a budget; overhead_ms is "Move Overhead".
void plan_time_budget(TimeBudget& budget, int64_t start_ms, int time, int inc, int movestogo, int game_ply,
                      bool several, int overhead_ms, bool ponder);
// Reads "Move Overhead" and "Ponder" and plans the budget from the limits of the side to move.
void init_time_budget(TimeBudget& budget, const SearchLimits& limits, int side, int game_ply, bool several);

int64_t elapsed_ms(const TimeBudget& budget);
// The optimum read while the input thread may rescale it.
int64_t budget_target_ms(const TimeBudget& budget);
void rescale_on_ponderhit(TimeBudget& budget);
