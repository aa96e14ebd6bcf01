// Updates of the move-ordering statistics after a node has found its best move.
#include <cstring>

#include "search/hash_table.h"
#include "search/history.h"
#include "search/search_tables.h"
#include "search/workers.h"
#include "uci/options.h"

namespace {

// Castling counts as quiet without a look at its target square; a normal move does only onto an
// empty one. Any other kind of move is not quiet, even onto an empty square.
bool is_quiet(const Position& pos, Move m) {
  const MoveKind kind = move_kind(m);
  return kind == CASTLING || (kind == NORMAL_MOVE && pos.board[move_to(m)] == 0);
}

// The previous move's follow-up tables: those of the moves one, two and four plies before it.
void previous_move_tables(const PlyState* st, int32_t* tables[3]) {
  // Each offset is one more than in credit_quiet_move, because the move being judged was made a
  // ply earlier; st - 4 must be a valid record.
  tables[0] = (st - 1)->cont_table;
  tables[1] = (st - 2)->cont_table;
  tables[2] = (st - 4)->cont_table;
}

}  // namespace

void credit_quiet_move(Position& pos, bool in_check, Move move, Depth d) {
  PlyState* st = pos.state;
  shift_pair(st->killers, move);
  // Without this table there is no counter-move update either, so st->move is read only when it is
  // set.
  if (st->cont_table) {
    const Square prev_to = move_to(st->move);
    shift_pair(pos.data->counter_moves[pos.board[prev_to]][prev_to], move);
  }
  // Deeper nodes still update killers and counter moves but leave the histories alone. The limit
  // 143 gives bonus index 143 >> 3 = 17.
  if (d > 143) return;
  const int b = history_bonus[d >> 3];
  const PieceCode pc = pos.board[move_from(move)];
  const Square to = move_to(move);
  history_reward(pos.data->move_history[in_check][pc][to], b, MOVE_HISTORY_DIVISOR);
  int32_t* f[3] = {st->cont_table, (st - 1)->cont_table, (st - 3)->cont_table};
  for (int32_t* t : f)
    if (t) followup_reward(t, pc, to, b);
}

void penalise_previous_first_move(Position& pos, Depth d) {
  PlyState* st = pos.state;
  if (d > 143 || (st - 1)->moves_tried != 1 || st->captured != 0) return;
  // One step above the index for d itself: d = 16 gives 3, and the limit 143 gives 18.
  const int b = history_bonus[(d + 8) >> 3];
  const Square to = move_to(st->move);
  const PieceCode pc = pos.board[to];
  int32_t* f[3];
  previous_move_tables(st, f);
  for (int32_t* t : f)
    if (t) followup_penalty(t, pc, to, b);
}

// Nothing here limits d, so the caller has to keep d >> 3 within history_bonus.
void reward_refuted_previous_move(Position& pos, Depth d) {
  PlyState* st = pos.state;
  const int b = history_bonus[d >> 3];
  const Square to = move_to(st->move);
  const PieceCode pc = pos.board[to];
  int32_t* f[3];
  previous_move_tables(st, f);
  for (int32_t* t : f)
    if (t) followup_reward(t, pc, to, b);
}

// Expects the position before the move, since pieces are looked up on their from-squares. The
// listed quiets must not include the best move, or its reward would be followed by a penalty.
void update_quiet_stats(Position& pos, bool in_check, Move move, Depth d, const uint32_t* quiets, int count) {
  PlyState* st = pos.state;
  if (is_quiet(pos, move)) {
    credit_quiet_move(pos, in_check, move, d);
    if (d > 143) return;
    const int b = history_bonus[d >> 3];
    int32_t* f[3] = {st->cont_table, (st - 1)->cont_table, (st - 3)->cont_table};
    for (int i = 0; i < count; ++i) {
      const PieceCode pc = pos.board[move_from(quiets[i])];
      const Square to = move_to(quiets[i]);
      history_penalty(pos.data->move_history[in_check][pc][to], b, MOVE_HISTORY_DIVISOR);
      for (int32_t* t : f)
        if (t) followup_penalty(t, pc, to, b);
    }
  }
  penalise_previous_first_move(pos, d);
}

void clear_search_state() {
  // The option spares only the hash table; the histories below are cleared regardless.
  if (!option_as_int("Never Clear Hash")) clear_hash();
  clear_node_tables(worker_pool);
  for (int i = 0; i < worker_pool.count; ++i) {
    WorkerData* data = worker_pool.workers[i]->data;
    std::memset(data->move_history, 0, sizeof(data->move_history));
    std::memset(data->gain_history, 0, sizeof(data->gain_history));
    std::memset(data->counter_moves, 0, sizeof(data->counter_moves));
  }
  if (MainWorker* main = static_cast<MainWorker*>(worker_pool.workers[0])) {
    main->last_score = SCORE_NONE;
    main->last_depth = 7992;
    main->easy_move_allowed = false;
  }
}
