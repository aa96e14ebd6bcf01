// Thinking time of the current search.
#pragma once

#include <cstdint>

#include "uci/search_limits.h"

struct TimeBudget {
  int64_t start_ms;
  int64_t target_ms;
  int64_t hard_limit_ms;
};

extern TimeBudget time_budget;

inline int64_t elapsed_ms(const TimeBudget& budget) { return steady_ms() - budget.start_ms; }
