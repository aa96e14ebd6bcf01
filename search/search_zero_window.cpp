// Zero-window search of the nodes off the principal variation.
#include "search/move_loop.h"
#include "search/move_selector.h"
#include "search/node.h"
#include "eval/null_move_guard.h"
#include "search/move_deadline.h"
#include "search/search_tables.h"
#include "search/tablebase_hooks.h"

Score draw_score[2];

namespace {

// Running average of the evaluation change a quiet move brings: the expected change (two tempi)
// and the averaging speed.
constexpr int GAIN_EXPECTED = 56;
constexpr int GAIN_AVERAGE_SHIFT = 4;
// An in-search tablebase result is stored this much deeper than the node, within the table's range.
constexpr Depth TB_STORE_EXTRA = 48;
constexpr Depth TB_STORE_MAX = 1016;
// Null move: least depth, evaluation margin over beta, depth from which it needs no static
// evaluation above beta and from which a fail-high is verified, analysis mode's mobility test.
constexpr Depth NULL_MOVE_MIN_DEPTH = 15;
constexpr Score NULL_MOVE_MARGIN = 48;
constexpr Depth NULL_MOVE_VERIFY_DEPTH = 95;
constexpr Depth NULL_MOVE_MOBILITY_DEPTH = 63;
// A null move that loses this much after a reduced move reveals a threat; the move is searched
// this much deeper, or refuted at once when its reduction was no deeper.
constexpr Score THREAT_MARGIN = 100;
constexpr Depth THREAT_EXTENSION = 16;
// ProbCut: least depth, margin above beta, reduction.
constexpr Depth PROBCUT_MIN_DEPTH = 39;
constexpr Score PROBCUT_MARGIN = 160;
constexpr Depth PROBCUT_REDUCTION = 32;
// Internal iterative deepening: least depth and the margin of a promising non-cut node.
constexpr Depth IID_MIN_DEPTH = 63;
constexpr Score IID_MARGIN = 102;

bool is_quiet_move(const Position& pos, Move m) { return !is_capture_like(pos, m); }

}  // namespace

// Shared by the PV node: the hash entry holds only a static evaluation unless a search stored more.
Score node_static_eval(Position& pos, HashEntry* e, bool found, uint64_t key, Score tt_value, Score& eval) {
  PlyState* st = pos.state;
  if (found) {
    const Score stored = tt::eval(e);
    st->static_eval = stored != SCORE_NONE ? stored : evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW);
    eval = st->static_eval;
    if (tt_value != SCORE_NONE && (tt::bound(e) & (tt_value > eval ? BOUND_LOWER : BOUND_UPPER))) eval = tt_value;
  } else {
    // After a null move the parent's evaluation from the other side, plus the tempo, stands in.
    if (st->move == NULL_MOVE && (st - 1)->static_eval != SCORE_NONE)
      st->static_eval = NULL_MOVE_TEMPO - (st - 1)->static_eval;
    else
      st->static_eval = evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW);
    eval = st->static_eval;
    hash_store_eval(e, key, SCORE_NONE, st->static_eval, 0, st->ply);
  }
  // Running average of how much the previous quiet move changed the evaluation for its side.
  if (st->move != NULL_MOVE && st->move != NO_MOVE && st->static_eval != SCORE_NONE &&
      (st - 1)->static_eval != SCORE_NONE && st->material_key == (st - 1)->material_key) {
    const Square to = move_to(st->move);
    int32_t& g = pos.data->gain_history[pos.board[to]][move_from(st->move)][to];
    g += (GAIN_EXPECTED - st->static_eval - (st - 1)->static_eval - g) >> GAIN_AVERAGE_SHIFT;
  }
  return st->static_eval;
}

// In-search tablebase probe: only where a line first becomes small enough.
bool probe_tablebases_in_search(Position& pos, Score alpha, Score beta, Depth d, HashEntry* e, uint64_t key,
                                Score& score) {
  const PlyState* st = pos.state;
  if (st->material_key == (st - 1)->material_key && st->castling == (st - 1)->castling) return false;
  const int pieces = popcount(pos.occupied());
  if (pieces > tb_probe_limit || d < tb_probe_depth + tb_extra_probe_depth(pos) || st->castling) return false;
  Score s = SCORE_NONE;
  if (pieces <= syzygy_search_men)
    s = syzygy_wdl_fn(pos, alpha, beta);
  else if (pieces <= nalimov_max_men)
    s = nalimov_probe_fn(pos, alpha, beta);
  if (s == SCORE_NONE) return false;
  hash_store_tablebase(e, key, s, std::min(d + TB_STORE_EXTRA, TB_STORE_MAX) / DEPTH_PER_PLY, st->ply);
  score = s;
  return true;
}

void count_call_for_clock(const Position& pos) {
  if (pos.worker != worker_pool.workers[0]) return;
  MainWorker* main = static_cast<MainWorker*>(pos.worker);
  if (++main->calls_since_check >= main->next_clock_read) read_clock(*main);
}

Score search_zero_window(Position& pos, Score alpha, Score beta, Depth d, bool cut_node) {
  PlyState* st = pos.state;
  const bool in_check = st->checkers != 0;
  const Colour us = pos.side_to_move;
  st->moves_tried = 0;
  count_call_for_clock(pos);

  Score early;
  if (node_ends_early(pos, in_check, alpha, beta, early)) return early;

  (st + 2)->killers[0] = (st + 2)->killers[1] = 0;
  st->history_score = HISTORY_SCORE_NONE;
  const uint64_t key = node_key(pos);

  bool found;
  HashEntry* e = probe_hash(key, found);
  Move tt_move = found ? Move(tt::move(e)) : NO_MOVE;
  const Score tt_value = found ? value_from_hash(tt::raw_value(e), st->ply) : SCORE_NONE;

  if (found && tt_value != SCORE_NONE && tt::depth(e) * DEPTH_PER_PLY + DEPTH_PER_PLY - 1 >= d) {
    const uint8_t bound = tt::bound(e);
    if (tt_value >= beta && (bound & BOUND_LOWER)) {
      if (tt_move) {
        if (is_quiet_move(pos, tt_move)) credit_quiet_move(pos, in_check, tt_move, d);
        penalise_previous_first_move(pos, d);
      }
      return tt_value;
    }
    if (tt_value < beta && (bound & BOUND_UPPER)) return tt_value;
  }

  Score tb_score;
  if (tablebase_score_in_search(pos, alpha, beta, d, e, key, tb_score)) return tb_score;

  Score eval = SCORE_NONE;
  if (in_check) {
    st->static_eval = SCORE_NONE;
  } else {
    node_static_eval(pos, e, found, key, tt_value, eval);

    if (!st->no_null) {
      // Razoring: hopeless positions are left to quiescence.
      const int razor = razoring_kind(d, tt_move != 0, eval, alpha);
      if (razor == 1) return quiesce(pos, alpha, beta, 0);
      if (razor == 2) {
        const Score v = quiesce(pos, alpha - RAZOR_MARGIN, alpha - RAZOR_MARGIN + 1, 0);
        if (v <= alpha - RAZOR_MARGIN) return v;
      }

      // Reverse futility.
      if (d <= REVERSE_FUTILITY_DEPTH) {
        const int margin = reverse_futility_margin[d / DEPTH_PER_PLY];
        if (eval < SURE_WIN && eval - margin >= beta && st->non_pawn_weight[us] != 0) return eval - margin;
      }

      // Null move.
      if (d > NULL_MOVE_MIN_DEPTH && eval >= beta + NULL_MOVE_MARGIN &&
          (st->static_eval >= beta || d > NULL_MOVE_VERIFY_DEPTH) && st->non_pawn_weight[us] != 0 &&
          !(worker_pool.analysis_mode && d > NULL_MOVE_MOBILITY_DEPTH && !has_two_mobile_pieces(pos))) {
        const Depth r =
            null_move_reduction(d, eval, beta, cut_node, tt_move != 0, worker_pool.tactical_mode);
        st->sel_end = (st - 1)->sel_end;
        pos.make_null_move();
        (st + 1)->no_null = 1;
        Score v = d - r < DEPTH_PER_PLY ? -quiesce(pos, -beta, -beta + 1, 0)
                             : -search_zero_window(pos, -beta, -beta + 1, d - r, !cut_node);
        (st + 1)->no_null = 0;
        pos.unmake_null_move();
        if (stopped()) return 0;

        // A reduced move that lets a strong threat through is searched again at full depth.
        if ((st - 1)->reduction != 0 && (v < beta - THREAT_MARGIN || v < -MATE_RANGE)) {
          if ((st - 1)->reduction <= THREAT_EXTENSION) return beta - 1;
          d += THREAT_EXTENSION;
        }
        if (v >= beta) {
          if (v >= MATE_RANGE) v = beta;
          if (d <= NULL_MOVE_VERIFY_DEPTH && beta > -SURE_WIN && beta < SURE_WIN) return v;
          st->no_null = 1;
          const Score w = d - r < DEPTH_PER_PLY ? quiesce(pos, beta - 1, beta, 0)
                                     : search_zero_window(pos, beta - 1, beta, d - r, false);
          st->no_null = 0;
          if (stopped()) return 0;
          if (w >= beta) return v;
        }
      }

      // ProbCut: a capture that beats beta by a margin at reduced depth.
      if (d > PROBCUT_MIN_DEPTH && beta > -MATE_RANGE && beta < MATE_RANGE) {
        init_selector_probcut(pos, tt_move, Position::piece_value_table()[st->captured]);
        while (Move m = next_move(pos)) {
          prefetch_after(pos, m);
          if (!pos.is_legal(m)) continue;
          pos.make_move(m);
          const Score v = -search_zero_window(pos, -beta - PROBCUT_MARGIN, -beta - PROBCUT_MARGIN + 1,
                                              d - PROBCUT_REDUCTION, !cut_node);
          pos.unmake_move(m);
          if (stopped()) return 0;
          if (v >= beta + PROBCUT_MARGIN) return v;
        }
      }
    }

    // Internal iterative deepening for a hash move.
    if (d > IID_MIN_DEPTH && tt_move == 0 && (cut_node || st->static_eval + IID_MARGIN >= beta)) {
      st->no_null = 1;
      search_zero_window(pos, alpha, beta, d - 2 * DEPTH_PER_PLY - (d >> 5) * DEPTH_PER_PLY, cut_node);
      st->no_null = 0;
      if (stopped()) return 0;
      e = probe_hash(key, found);
      tt_move = found ? Move(tt::move(e)) : NO_MOVE;
    }
  }

  const MoveLoop loop = begin_move_loop(pos, d, tt_move, e, tt_value, 0, cut_node, in_check);
  int n = 0;
  Score best = -SCORE_NONE;
  uint32_t quiets[QUIET_LIST_SIZE];
  int quiet_count = 0;

  while (Move m = next_move(pos)) {
    if (m == st->excluded_move) continue;
    const int k = n + 1;
    st->moves_tried = k;
    const PieceCode pc = pos.board[move_from(m)];
    const bool capture_like = is_capture_like(pos, m);
    const bool check = move_checks(pos, m, pc, loop.discoverers);
    // As early as the move is known: the tests below give the cluster time to arrive.
    const bool tactical = is_tactical_move(pos, m, pc, capture_like, check);
    if (!pruned_by_move_count(loop, k, tactical, best)) prefetch_after(pos, m);

    SeeKnown see = SEE_UNKNOWN;
    int ext = check_extension(pos, loop, m, k, check, see);
    if (!singular_extension(pos, loop, m, k, ext)) return 0;

    const Depth new_depth = d - DEPTH_PER_PLY + ext;

    if (best > -MATE_RANGE && prunes_move(pos, loop, m, k, tactical, new_depth, alpha, see)) {
      n = k;
      continue;
    }

    if (!pos.is_legal(m)) continue;
    n = k;
    pos.make_move_known_check(m, check);
    const Score v = search_move_zero_window(pos, loop, m, pc, k, capture_like, check, new_depth, alpha);
    (st + 1)->no_null = 0;
    pos.unmake_move(m);
    if (stopped()) return 0;

    if (v > best) {
      if (v > alpha) {
        update_quiet_stats(pos, in_check, m, d, quiets, quiet_count);
        store_fresh(key, v, st->static_eval, BOUND_LOWER, d / DEPTH_PER_PLY, m, st->ply);
        return v;
      }
      best = v;
    }
    if (!capture_like && quiet_count < QUIET_LIST_SIZE) quiets[quiet_count++] = m;
  }

  if (best == -SCORE_NONE) {
    const Score result = st->excluded_move ? alpha : in_check ? st->ply - MATE_SCORE : draw_score[us];
    const uint8_t bound = !st->excluded_move && result >= beta ? BOUND_LOWER : BOUND_UPPER;
    store_fresh(key, result, st->static_eval, bound, d / DEPTH_PER_PLY, 0, st->ply);
    return result;
  }
  reward_refuted_if_quiet(pos, d, in_check);
  store_fresh(key, best, st->static_eval, BOUND_UPPER, d / DEPTH_PER_PLY, 0, st->ply);
  return best;
}
