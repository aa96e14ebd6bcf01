#include "search/strength.h"

#include "search/workers.h"
#include "uci/search_limits.h"

uint64_t weakening_seed = 0;

int elo_to_strength(int32_t x) {
  if (x <= 800) return 0;
  if (x <= 2300) return (x - 800) / 30;
  if (x <= 3000) return (x - 2300) / 14 + 50;
  return 100;
}

int strength_to_elo(int strength) {
  if (strength <= 50) return 30 * strength + 800;
  if (strength >= 100) return 3000;
  return 14 * strength + 1600;
}

int weakening_margin(int s) {
  if (s <= 10) return 400 - 20 * s;
  if (s <= 30) return 240 - 4 * s;
  if (s <= 60) return 180 - 2 * s;
  return 120 - 2 * (s / 2);
}

void pick_weakened_root_move(MainWorker& main) {
  // A zero state would keep the generator at zero for ever, so it also marks "not seeded yet".
  if (weakening_seed == 0) {
    weakening_seed = uint64_t(steady_ms());
    if (weakening_seed == 0) weakening_seed = 1;
  }
  const int m = weakening_margin(worker_pool.strength);
  RootLineList& root = main.root;
  uint64_t x = weakening_seed;
  int choice = 0, looked = 0;
  int64_t best = 0;
  // Lines past the root's own count hold stale data from an earlier search.
  for (int i = 0; i < worker_pool.multi_pv && i < root.count && root.lines[i].pv_length != 0; ++i) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const int64_t r = int64_t((x * 0x2545F4914F6CDD1DULL) & 1023);
    const int64_t d = root.lines[i].score + r * m / 1024;
    if (i == 0 || d > best) {
      best = d;
      choice = i;
    }
    ++looked;
  }
  if (looked) weakening_seed = x;
  if (choice != 0) {
    const RootLine first = root.lines[0];
    root.lines[0] = root.lines[choice];
    root.lines[choice] = first;
  }
}
