#include "search/move_deadline.h"

#include <algorithm>

#include "search/driver.h"
#include "search/report.h"

MoveDeadline move_deadline;

namespace {

// The search stops this long before the fixed time is up: unwinding, waiting for the helpers, the
// final lines and the way of "bestmove" through the pipe to its reader all come after the stop,
// and on a machine with every core busy the scheduler can hold the engine or its reader back for
// some milliseconds (at 0.5 ms, a match with as many games as cores lost one move in 300 on time;
// at 4 ms, one in 2,300). A twenty-fifth of the time, within these bounds, keeps short times whole.
constexpr int64_t MIN_STOP_RESERVE_NS = 500'000;
constexpr int64_t MAX_STOP_RESERVE_NS = 4'000'000;
// A fixed-time search reads the clock first after this many entries, which keeps a short time and
// measures the pace of the entries.
constexpr int32_t FIRST_READ_STEP = 64;
// The reads close in on the deadline no finer than this many entries apart (some microseconds).
constexpr int32_t MIN_READ_STEP = 16;

// Callers that take the start in whole milliseconds only get a deadline that errs early.
int64_t start_ns_of(const SearchLimits& l) { return l.start_ns ? l.start_ns : l.start_ms * 1000000; }

}  // namespace

void arm_move_deadline(MainWorker& main, const SearchLimits& limits) {
  MoveDeadline& d = move_deadline;
  d.armed = limits.movetime != 0;
  const int64_t time_ns = int64_t(limits.movetime) * 1000000;
  d.stop_ns = start_ns_of(limits) + time_ns - std::clamp(time_ns / 25, MIN_STOP_RESERVE_NS, MAX_STOP_RESERVE_NS);
  d.last_read_ns = steady_ns();
  d.last_step = d.armed ? FIRST_READ_STEP : CLOCK_CHECK_CALLS;
  main.next_clock_read = d.last_step;
}

bool move_deadline_passed() { return move_deadline.armed && steady_ns() >= move_deadline.stop_ns; }

void read_clock(MainWorker& main) {
  const bool periodic = main.calls_since_check >= CLOCK_CHECK_CALLS;
  if (periodic) {
    check_time_and_report();
    main.calls_since_check = 0;
  }
  MoveDeadline& d = move_deadline;
  if (!d.armed) return;
  const int64_t now = steady_ns();
  // As at the periodic check, a pondering search is not stopped by its time.
  const bool pondering = limits_ponder();
  if (!periodic && !pondering && now >= d.stop_ns) stop_on_limit();
  // The next read comes when half the time left has passed at the pace of the latest entries, so
  // that a slower stretch of the tree still leaves room; far from the deadline that is the
  // periodic check.
  int64_t step = CLOCK_CHECK_CALLS;
  if (!pondering) {
    const int64_t per_entry = std::max<int64_t>((now - d.last_read_ns) / d.last_step, 1);
    step = std::clamp<int64_t>((d.stop_ns - now) / 2 / per_entry, MIN_READ_STEP, CLOCK_CHECK_CALLS);
  }
  main.next_clock_read = std::min(main.calls_since_check + int32_t(step), CLOCK_CHECK_CALLS);
  d.last_step = main.next_clock_read - main.calls_since_check;
  d.last_read_ns = now;
}
