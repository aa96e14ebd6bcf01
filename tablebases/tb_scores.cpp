/*
 * Turns Syzygy probe results into search scores and switches that probing with the path option. A
 * path change registers the tables, then sets the men limits and the two function pointers that
 * lead to the scoring functions here; switching off clears them all.
 */
#include "tablebases/tb_scores.h"

#include <algorithm>

#include "search/tablebase_hooks.h"
#include "tablebases/syzygy_probe.h"
#include "tablebases/syzygy_registry.h"
#include "uci/output.h"

bool syzygy_enabled = false;
std::string syzygy_path_memory;

Score syzygy_wdl_score(Position& pos, int, int) {
  int success;
  const int w = syzygy_probe_wdl(pos, success);
  if (!success) return SCORE_NONE;
  count_tb_hit(pos);
  // With the fifty-move rule on, 1 and -1 score 0 and it takes 2 or -2 to decide; with it off, 1
  // is enough.
  const int r = tb_fifty_move_rule ? 1 : 0;
  return w > r ? TB_WIN_SCORE : w < -r ? -TB_WIN_SCORE : 0;
}

TablebaseValue syzygy_dtz_value(Position& pos) {
  int success;
  const int d = syzygy_probe_dtz(pos, success);
  if (!success) return {syzygy_wdl_score(pos, -MATE_SCORE, MATE_SCORE), false};
  count_tb_hit(pos);
  const int h = pos.state->halfmove_clock;
  if (d == 0) return {0, false};
  // Both signs add the clock to the distance: d = -12 with h = 30 gives 42 plies, so -29958 unless
  // the floor is higher.
  const int plies = d > 0 ? d + h : h - d;
  if (tb_fifty_move_rule && plies >= 100) return {0, false};
  const Score s = std::max(30000 - plies, TB_WIN_MIN);
  return {d > 0 ? s : Score(-s), s > TB_WIN_MIN};
}

Score syzygy_dtz_score(Position& pos, int, int) { return syzygy_dtz_value(pos).score; }

void init_syzygy_path_memory() { syzygy_path_memory.clear(); }

static void switch_syzygy_off() {
  syzygy_enabled = false;
  syzygy_wdl_fn = nullptr;
  syzygy_dtz_fn = nullptr;
  syzygy_root_men = syzygy_search_men = 0;
  uci_print_line("info string Syzygy EGTB not available");
}

void syzygy_path_changed(const std::string& text) {
  if (text.empty() || text == "<empty>") {
    if (syzygy_enabled) switch_syzygy_off();
    return;
  }
  // The remembered text outlives switching off, so naming the same folders again resumes probing
  // without registering their files anew.
  if (text != syzygy_path_memory) {
    syzygy_init(text);
    syzygy_path_memory = text;
  }
  const int m = syzygy_largest();
  syzygy_root_men = syzygy_search_men = m;
  if (m == 0) {
    switch_syzygy_off();
    return;
  }
  syzygy_enabled = true;
  syzygy_dtz_fn = syzygy_dtz_value;
  syzygy_wdl_fn = syzygy_wdl_score;
  uci_print_line("info string Syzygy " + std::to_string(m) + " men EGTB available - " +
                 std::to_string(syzygy_table_count()) + " tablebases found");
}
