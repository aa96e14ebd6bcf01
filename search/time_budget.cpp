#include "search/time_budget.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "uci/options.h"
#include "uci/search_limits.h"

TimeBudget time_budget;

namespace {

// Kept back from every move on top of "Move Overhead" for the transfer of the move: GUIs and match
// runners leave that option at 0, and a move that arrives a millisecond late loses the game.
constexpr int64_t MOVE_TRANSFER_RESERVE_MS = 20;
// Where the clock is low against the increment, a move aims at no more than an eighth of the clock
// and increment, so that the clock settles at several increments, and never runs past half.
constexpr int64_t TARGET_SHARE = 8;
constexpr int64_t HARD_SHARE = 2;
// With fewer moves to go the formulas share the clock out over them themselves (their optimum stays
// below an eighth of the clock from here on, "Ponder" included).
constexpr int SHARED_FROM_MOVES = 14;
constexpr int DEFAULT_MOVES_TO_GO = 60;
// Past this ply the importance curve is a pure exponential, so the ratios of the several-worker
// formula no longer change; far beyond it the importances would underflow to 0 and give 0 / 0.
constexpr int IMPORTANCE_PLY_LIMIT = 1000;

}  // namespace

double move_importance(int ply) { return std::pow(1.0 + std::exp((ply - 58.4) / 7.64), -0.183); }

static void plan_one_worker(TimeBudget& b, int64_t time, int64_t inc, int movestogo, int game_ply, int64_t ov,
                            bool ponder) {
  const int64_t e = std::max(time * 9 / 10, time - 250);
  const int64_t mtg = (movestogo >= 1 && movestogo <= 60) ? movestogo : 60;
  const int64_t c = e + (mtg - 1) * (inc - ov);
  const int64_t a = c * (mtg * std::min(game_ply, 80) / 16 + 280) / mtg;
  b.target_ms = std::max<int64_t>(a / 256, 20);
  b.hard_limit_ms = std::max<int64_t>(std::min(c * (mtg + 2) / (3 * mtg), 6 * (a / 256)), 20);
  if (ponder) b.target_ms += b.target_ms / 4;
  b.hard_limit_ms = std::min(b.hard_limit_ms, e);
  b.target_ms = std::min(b.target_ms, b.hard_limit_ms);
}

static void plan_several_workers(TimeBudget& b, int64_t time, int64_t inc, int movestogo, int game_ply, int64_t ov,
                                 bool ponder) {
  const int64_t ovp = ov + 30;
  b.target_ms = b.hard_limit_ms = std::max<int64_t>(time, 20);
  const int mtg = (movestogo >= 1 && movestogo <= 50) ? movestogo : 50;
  game_ply = std::min(game_ply, IMPORTANCE_PLY_LIMIT);
  const double h = 0.89 * move_importance(game_ply);
  double o = 0.0;  // importance of the later moves the remaining time may have to cover
  for (int i = 1; i <= mtg; i++) {
    if (i > 1) o += move_importance(game_ply + 2 * (i - 1));
    const int64_t avail = std::max<int64_t>((i - 1) * inc + time - (std::min(i, 40) + 2) * ovp, 0);
    const int64_t t1 = std::llround(h / (h + o) * double(avail));
    const int64_t t2 = std::llround(std::min((0.35 * o + h) / (h + o), 7.09 * h / (7.09 * h + o)) * double(avail));
    b.target_ms = std::min(b.target_ms, t1 + 20);
    b.hard_limit_ms = std::min(b.hard_limit_ms, t2 + 20);
  }
  if (ponder) b.target_ms += b.target_ms / 4;
}

void plan_time_budget(TimeBudget& budget, int64_t start_ms, int time, int inc, int movestogo, int game_ply,
                      bool several, int overhead_ms, bool ponder) {
  budget.start_ms = start_ms;
  if (several)
    plan_several_workers(budget, time, inc, movestogo, game_ply, overhead_ms, ponder);
  else
    plan_one_worker(budget, time, inc, movestogo, game_ply, overhead_ms, ponder);
  // The overhead and the transfer are lost on this move too, and the 20 ms floors must not outrun a
  // nearly empty clock.
  const int64_t usable = std::max<int64_t>(int64_t(time) - overhead_ms - MOVE_TRANSFER_RESERVE_MS, 0);
  int64_t target_cap = usable, hard_cap = usable;
  const int mtg = (movestogo >= 1 && movestogo <= DEFAULT_MOVES_TO_GO) ? movestogo : DEFAULT_MOVES_TO_GO;
  if (mtg >= SHARED_FROM_MOVES) {
    // Both formulas count every future increment as time in hand; on a low clock that spends more
    // than the increment on each move until the clock is gone.
    const int64_t bank = usable + std::max(inc, 0);
    target_cap = std::min(target_cap, bank / TARGET_SHARE);
    hard_cap = std::min(hard_cap, bank / HARD_SHARE);
  }
  budget.hard_limit_ms = std::min(budget.hard_limit_ms, hard_cap);
  budget.target_ms = std::min(budget.target_ms, target_cap);
}

void init_time_budget(TimeBudget& budget, const SearchLimits& limits, int side, int game_ply, bool several) {
  plan_time_budget(budget, limits.start_ms, limits.time[side], limits.inc[side], limits.movestogo, game_ply, several,
                   option_as_int("Move Overhead"), option_as_int("Ponder") != 0);
}

int64_t elapsed_ms(const TimeBudget& budget) { return steady_ms() - budget.start_ms; }

int64_t budget_target_ms(const TimeBudget& budget) {
  return std::atomic_ref<int64_t>(const_cast<int64_t&>(budget.target_ms)).load(std::memory_order_relaxed);
}

void rescale_on_ponderhit(TimeBudget& budget) {
  // A clock of 0 or 1 ms leaves no maximum to scale by; keep the optimum then.
  if (budget.hard_limit_ms <= 0) return;
  const int64_t target = budget_target_ms(budget);
  const int64_t scaled = (steady_ms() - budget.start_ms + budget.hard_limit_ms) * target / budget.hard_limit_ms;
  std::atomic_ref<int64_t>(budget.target_ms).store(scaled, std::memory_order_relaxed);
}
