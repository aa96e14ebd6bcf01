// Iterative deepening of one worker over its root lines.
//
// First form: the iterations with their aspiration windows, MultiPV lines and the helpers' skip
// pattern; the main worker stops on the depth and mate limits. The easy-move shortcut, the time
// rules and the progress lines come with the search driver.
#include "search/iterative_deepening.h"

#include <algorithm>
#include <cstring>

#include "search/node.h"
#include "search/progress.h"
#include "search/time_budget.h"
#include "search/workers.h"
#include "uci/output.h"

EasyMoveRecord easy_move_record;

namespace {

const uint32_t HELPER_SKIP_MASKS[20] = {
    0xaaaaaa, 0x555555, 0xcccccc, 0x666666, 0x333333, 0x999999, 0xe38e38, 0x71c71c, 0x38e38e, 0x1c71c7,
    0x8e38e3, 0xc71c71, 0xf0f0f0, 0x787878, 0x3c3c3c, 0x1e1e1e, 0x0f0f0f, 0x878787, 0xc3c3c3, 0xe1e1e1,
};

void sort_lines(RootLine* begin, RootLine* end) {
  std::stable_sort(begin, end, [](const RootLine& a, const RootLine& b) { return a.score > b.score; });
}

void raise_stop() { stop_flag.store(1); }

// The records around the root as every search expects them: no history before the root, the
// root's move list at the start of the buffer, plies counted from 1. Records past the end of the
// stack are left alone; the nodes never reach them.
void prepare_root_records(SearchWorker* w) {
  Position& pos = *w->position;
  PlyState* s = pos.state;
  PlyState* const stack_end = w->data->stack + STACK_RECORDS;
  for (PlyState* p = s + 1; p <= s + 2 && p < stack_end; ++p) std::memset(static_cast<void*>(p), 0, sizeof(PlyState));
  s->killers[0] = s->killers[1] = 0;
  s->move = NO_MOVE;
  s->cont_table = nullptr;
  for (int i = 1; i <= 4; ++i) (s - i)->cont_table = nullptr;
  (s - 1)->static_eval = 0;
  (s - 1)->eval_cache = 199999;
  (s - 1)->moves_tried = 0;
  (s - 1)->sel_end = w->data->move_buffer;
  (s - 2)->static_eval = 0;
  for (int i = 0; i <= 128 && s + i < stack_end; ++i) {
    s[i].no_null = 0;
    s[i].excluded_move = 0;
    s[i].reduction = 0;
    s[i].ply = i + 1;
  }
}

void seed_tactical_scores(SearchWorker* w) {
  Position& pos = *w->position;
  PlyState* s = pos.state;
  w->tactical_depth_mark = 0;
  s->sel_end = w->data->move_buffer;
  uint32_t scratch[PV_BUFFER];
  for (int i = 0; i < w->root.count; ++i) {
    RootLine& line = w->root.lines[i];
    pos.make_move(line.pv[0]);
    (s + 1)->no_null = 1;
    scratch[0] = 0;
    (s + 1)->pv = scratch;
    line.seed_score = -search_pv(pos, -SCORE_NONE, SCORE_NONE, 8);
    (s + 1)->no_null = 0;
    pos.unmake_move(line.pv[0]);
  }
}

}  // namespace

void iterative_deepening(SearchWorker* w) {
  WorkerPool& pool = worker_pool;
  Position& pos = *w->position;
  const bool is_main = w == pool.workers[0];
  if (!is_main) {
    pos.copy_into_worker(*pool.root_position, w, pool.root_state);
    w->root = pool.root_lines;
    pool.root_copies_pending.fetch_sub(1);
    pool.root_copies_pending.notify_all();
  } else {
    // The helpers copy the main worker's root records; they must not change under them.
    for (int pending; (pending = pool.root_copies_pending.load()) != 0;) pool.root_copies_pending.wait(pending);
  }
  prepare_root_records(w);
  w->finished_depth = 0;

  if (is_main) {
    MainWorker* main = static_cast<MainWorker*>(worker_pool.workers[0]);
    easy_move_record = EasyMoveRecord{};
    main->root_fail_low = false;
    main->easy_move_taken = false;
    main->root_move_changes = 0;
    PlyState* const stack_end = w->data->stack + STACK_RECORDS;
    for (PlyState* p = pos.state + 1; p <= pos.state + 128 && p < stack_end; ++p) p->pawn_key = 0;
  }

  if (pool.tactical_mode && !node_out_of_room(pos)) seed_tactical_scores(w);

  Depth depth = 4;
  Score alpha = -SCORE_NONE, beta = SCORE_NONE;
  RootLine* const lines = w->root.lines;
  for (int iteration = 1; iteration <= 99; ++iteration) {
    if (is_main) {
      depth += pool.iteration_step;
      if (search_limits.depth && displayed_depth(pool, iteration - 1) >= search_limits.depth) raise_stop();
    } else {
      depth += 8;
    }
    if (stopped()) break;
    if (!is_main &&
        ((HELPER_SKIP_MASKS[(w->index - 1) % 20] >> ((iteration + pos.plies_played) % 24)) & 1))
      continue;
    if (is_main) {
      MainWorker* main = static_cast<MainWorker*>(worker_pool.workers[0]);
      main->root_move_changes /= 2;
      main->root_fail_low = false;
    }
    for (int i = 0; i < w->root.count; ++i) lines[i].prior_score = lines[i].score;

    Score value = 0;
    for (w->line_index = 0; w->line_index < pool.multi_pv && !stopped(); ++w->line_index) {
      const int li = w->line_index;
      int widen = 14;
      if (depth > 39) {
        const Score p = lines[li].prior_score;
        alpha = std::max(p - 14, -SCORE_NONE);
        beta = std::min(p + 14, SCORE_NONE);
      }
      for (;;) {
        if (alpha <= -4001) alpha = -SCORE_NONE;
        if (beta >= 4001) beta = SCORE_NONE;
        w->tactical_extended = false;
        value = search_pv(pos, alpha, beta, depth);
        sort_lines(lines + li, lines + w->root.count);
        if (stopped()) break;
        if (w->tactical_extended) w->tactical_depth_mark = depth;
        if (value >= beta) {
          if (!is_main) break;
          alpha = (alpha + beta) / 2;
          beta = std::min(value + widen, SCORE_NONE);
        } else if (value <= alpha) {
          beta = (alpha + beta) / 2;
          alpha = std::max(value - widen, -SCORE_NONE);
          if (is_main) {
            static_cast<MainWorker*>(worker_pool.workers[0])->root_fail_low = true;
            waiting_for_stop.store(0);
          }
        } else {
          break;
        }
        widen = widen + widen / 4 + 4;
      }
      sort_lines(lines, lines + li + 1);
    }
    if (!stopped()) w->finished_depth = depth;

    if (is_main && value > 29999 && search_limits.mate && 2 * search_limits.mate >= MATE_SCORE - value)
      raise_stop();
  }
}
