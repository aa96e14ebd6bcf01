#include "search/time_budget.h"

TimeBudget time_budget;
