/*
 * Reports a running search as UCI info lines, asks it to stop at its limits, and lengthens root
 * lines with moves from the hash table or the Nalimov tables. The reports read the shared worker
 * pool, time budget and tablebase root result. The functions that lengthen a line play moves on
 * the caller's position and take them back in reverse order, so the position returns as it came.
 */
#include "search/report.h"

#include <algorithm>

#include "search/driver.h"
#include "search/hash_table.h"
#include "search/move_deadline.h"
#include "search/tablebase_hooks.h"
#include "search/time_budget.h"
#include "uci/output.h"
#include "uci/search_limits.h"
#include "uci/text.h"

int64_t last_info_time = 0;

void check_time_and_report() {
  const int64_t t = elapsed_ms(time_budget);
  if (t - last_info_time >= 1000) {
    // Snapping to a whole second keeps the lines from drifting: a check at 1950 ms stores 2000,
    // one at 1850 ms stores 1000, so the next line is due at 2000.
    last_info_time = (t + 100) / 1000 * 1000;
    const uint64_t n = total_nodes(worker_pool);
    const uint64_t nps = t > 0 ? n / uint64_t(t) * 1000 : 0;
    uci_print_line("info time " + std::to_string(t) + " nodes " + std::to_string(n) + " nps " + std::to_string(nps) +
                   " tbhits " + std::to_string(total_tb_hits(worker_pool)) + " hashfull " +
                   std::to_string(hash_permille()));
  }
  // While pondering the status line still appears, but no limit below may stop the search.
  if (limits_ponder()) return;
  const SearchLimits& l = search_limits;
  // The hard time limit counts only when no other kind of limit was given; the move deadline and
  // the node limit are tested regardless.
  const bool clock_only = !l.movetime && !l.mate && !l.depth && !l.infinite && !l.nodes;
  if ((clock_only && t >= time_budget.hard_limit_ms - 9) || move_deadline_passed() ||
      (l.nodes && total_nodes(worker_pool) >= l.nodes))
    stop_on_limit();
}

// Lines not searched in this search are left out, and so are lines that failed low: without a
// score of their own they would read as mates.
static bool line_shown(const RootLine& line, Score v) {
  return line.depth / worker_pool.iteration_step != 0 && v > -SCORE_NONE;
}

std::string format_pv_lines(const Position& pos, Score alpha, Score beta, int line_in_search) {
  const RootLineList& root = pos.worker->root;
  // The extra millisecond keeps the nps division below from dividing by zero.
  const int64_t t = elapsed_ms(time_budget) + 1;
  const int count = worker_pool.strength != 100 ? 1 : std::min(root.count, worker_pool.multi_pv);
  const uint64_t n = total_nodes(worker_pool);
  const uint64_t h = total_tb_hits(worker_pool);
  const int f = t > 1000 ? hash_permille() : 0;

  // Selective depth: the ply records that this search has filled carry a pawn key again.
  const Position& main_pos = *worker_pool.workers[0]->position;
  const PlyState* st = main_pos.state;
  const PlyState* stack_end = main_pos.data->stack + STACK_RECORDS;
  int s = 0;
  while (s < 128 && st + s < stack_end && st[s].pawn_key != 0) ++s;

  std::string text;
  for (int l = 0; l < count; ++l) {
    const RootLine& line = root.lines[l];
    // Lines after the one being searched have no new score yet, so they show their prior one. With
    // 999 every line shows its current score, and none gets a bound.
    Score v = l > line_in_search ? line.prior_score : line.score;
    if (!line_shown(line, v)) continue;
    const int d = displayed_depth(worker_pool, line.depth / worker_pool.iteration_step);
    // Under a tablebase root the search's ordinary scores stand for the table's verdict.
    bool bounds = l == line_in_search;
    if (tb_root_hit && v >= -27999 && v <= 27999) {
      v = tb_root_score;
      bounds = false;
    }
    if (!text.empty()) text += '\n';
    text += "info multipv " + std::to_string(l + 1) + " depth " + std::to_string(d) + " seldepth " +
            std::to_string(s) + " score " + score_to_uci(v);
    if (bounds) {
      if (v >= beta)
        text += " lowerbound";
      else if (v <= alpha)
        text += " upperbound";
    }
    text += " time " + std::to_string(t) + " nodes " + std::to_string(n) + " nps " +
            std::to_string(n / uint64_t(t) * 1000) + " tbhits " + std::to_string(h);
    if (f != 0) text += " hashfull " + std::to_string(f);
    text += " pv";
    // A line longer than the depth loses up to four moves from its end, but never falls below the
    // depth: 20 moves show 16 at depth 10 and 18 at depth 18.
    const int shown = d >= line.pv_length ? line.pv_length : std::max(line.pv_length - 4, d);
    for (int i = 0; i < shown; ++i) {
      text += ' ';
      text += move_to_uci(line.pv[i], pos);
    }
  }
  return text;
}

void print_pv_lines(const Position& pos, Score alpha, Score beta, int line_in_search) {
  const std::string text = format_pv_lines(pos, alpha, beta, line_in_search);
  if (text.empty()) return;
  uci_print_line(text);
  if (pos.worker == worker_pool.workers[0]) {
    const RootLine& first = pos.worker->root.lines[0];
    static_cast<MainWorker*>(pos.worker)->shown_move = line_shown(first, first.score) ? first.pv[0] : NO_MOVE;
  }
}

static bool is_legal_here(const Position& pos, Move m) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  return std::any_of(list, end, [m](const ScoredMove& e) { return e.move == m; });
}

// The stored move of the current position, or 0.
static Move hash_move_here(const Position& pos) {
  bool found = false;
  const HashEntry* e = probe_hash(pos.state->key ^ pos.rule50_key(), found);
  return found ? tt::move(e) : NO_MOVE;
}

bool ponder_move_from_hash(RootLine& line, Position& pos) {
  if (line.pv[0] == NO_MOVE) return false;
  const Move first = line.pv[0];
  pos.make_move(first);
  const Move reply = hash_move_here(pos);
  // The reply is checked for legality while the first move is still on the board, since a stored
  // move need not fit this position.
  if (reply != NO_MOVE && line.pv_length <= 62 && is_legal_here(pos, reply)) line.pv[line.pv_length++] = reply;
  pos.unmake_move(first);
  return line.pv_length >= 2;
}

// The line must hold exactly one move on entry: made then equals pv_length at each pass, which
// keeps keys in bounds and lets the last loop unmake the right moves.
void extend_pv_from_hash(RootLine& line, Position& pos) {
  uint64_t keys[MAX_PV + 1];
  keys[0] = pos.state->key;
  pos.make_move(line.pv[0]);
  int made = 1;
  while (true) {
    const uint64_t k = pos.state->key;
    bool repeated = false;
    // Steps of two compare only positions with the same side to move: after four moves, keys[2]
    // and keys[0].
    for (int back = made - 2; back >= 0; back -= 2) repeated |= keys[back] == k;
    if (repeated) break;
    keys[made] = k;
    const Move m = hash_move_here(pos);
    if (m == NO_MOVE || line.pv_length >= MAX_PV || !is_legal_here(pos, m)) break;
    line.pv[line.pv_length++] = m;
    pos.make_move(m);
    ++made;
  }
  while (made > 0) pos.unmake_move(line.pv[--made]);
}

void extend_pv_with_mate_line(Position& pos, Score target, RootLine& line) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  for (const ScoredMove* e = list; e != end; ++e) {
    pos.make_move(e->move);
    const Score v = nalimov_probe_fn(pos, -MATE_SCORE, MATE_SCORE);
    if (v == target) {
      line.pv[line.pv_length++] = e->move;
      // The side to move alternates, so the score to match changes sign at each ply. The recursion
      // ends when the line is full or no move matches, as after mate.
      if (line.pv_length < MAX_PV) extend_pv_with_mate_line(pos, -v, line);
      pos.unmake_move(e->move);
      return;
    }
    pos.unmake_move(e->move);
  }
}
