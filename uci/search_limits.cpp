/*
 * Defines the shared search limits and reads a monotonic clock, so wall-clock changes cannot
 * distort elapsed times.
 */
#include "uci/search_limits.h"

#include <chrono>

SearchLimits search_limits;

int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t steady_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
