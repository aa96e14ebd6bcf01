// Quiescence: captures (and quiet checks at the first level) until the position is quiet.
#include "search/move_selector.h"
#include "search/node.h"
#include "search/search_tables.h"

namespace {

// Captures that cannot lift the stand-pat score above alpha by this margin plus the victim are pruned.
constexpr Score QS_FUTILITY_MARGIN = 102;
// A draw at this ply or deeper is scored by evaluation: the line has run out of room.
constexpr int QS_DRAW_PLY_LIMIT = 128;

// Static evaluation of a quiescence node that found no usable evaluation in the table. After a
// null move the parent's evaluation, seen from the other side plus the tempo, stands in.
Score quiesce_static_eval(Position& pos, int alpha, int beta) {
  const PlyState* st = pos.state;
  if (st->move == NULL_MOVE && (st - 1)->static_eval != SCORE_NONE) return NULL_MOVE_TEMPO - (st - 1)->static_eval;
  return evaluate(pos, alpha, beta);
}

// A PV node clears its line and hands its children a buffer for theirs.
template <bool PV>
void start_line(PlyState* st, uint32_t* child_pv) {
  if (PV) {
    st->pv[0] = 0;
    child_pv[0] = 0;
    (st + 1)->pv = child_pv;
  }
}

template <bool PV>
Score search_child(Position& pos, Move m, bool check, Score alpha, Score beta, Depth c) {
  pos.make_move_known_check(m, check);
  Score v;
  if (PV)
    v = check ? -quiesce_pv_in_check(pos, -beta, -alpha, c - DEPTH_PER_PLY) : -quiesce_pv(pos, -beta, -alpha, c - DEPTH_PER_PLY);
  else
    v = check ? -quiesce_in_check(pos, -beta, -alpha, c - DEPTH_PER_PLY) : -quiesce(pos, -beta, -alpha, c - DEPTH_PER_PLY);
  pos.unmake_move(m);
  return v;
}

// Takes a child's score; true when it ends the node (any score above alpha off the PV).
template <bool PV>
bool raise_best(PlyState* st, Move m, Score v, const uint32_t* child_pv, Score beta, Score& alpha, Score& best,
                Move& best_move) {
  if (v <= best) return false;
  best = v;
  if (v <= alpha) return false;
  if (PV) update_pv(st->pv, m, child_pv);
  if (!PV || v >= beta) return true;
  best_move = m;
  alpha = v;
  return false;
}

// The result of a node that ended without a cut-off: exact on the PV when a move raised alpha.
template <bool PV>
void store_result(uint64_t key, Score best, Score eval, Score alpha_in, int depth, Move best_move, int ply) {
  if (PV)
    store_fresh(key, best, eval, alpha_in < best ? BOUND_EXACT : BOUND_UPPER, depth, best_move, ply);
  else
    store_fresh(key, best, eval, BOUND_UPPER, depth, 0, ply);
}

template <bool PV>
Score quiesce_node(Position& pos, Score alpha, Score beta, Depth c) {
  PlyState* st = pos.state;
  uint32_t child_pv[PV_BUFFER];
  start_line<PV>(st, child_pv);
  if (st->is_draw)
    return st->ply < QS_DRAW_PLY_LIMIT ? draw_score[pos.side_to_move] : evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW);
  if (st->ply > PLY_LIMIT || node_out_of_room(pos)) return evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW);

  const int f = c >= 0 ? 0 : -1;
  const uint64_t key = st->key ^ pos.rule50_key();
  bool found;
  HashEntry* e = probe_hash(key, found);
  Score tt_value = SCORE_NONE;
  Move tt_move = 0;
  if (found) {
    tt_value = value_from_hash(tt::raw_value(e), st->ply);
    if (!PV && tt_value != SCORE_NONE && quiesce_hash_cuts(tt::depth(e), c, tt_value, beta, tt::bound(e)))
      return tt_value;
  }

  const int eval_alpha = PV ? FULL_EVAL_WINDOW : alpha - lazy_margin_below;
  const int eval_beta = PV ? FULL_EVAL_WINDOW : beta + lazy_margin_above;
  Score stand_pat;
  if (found) {
    const Score stored = tt::eval(e);
    st->static_eval = stored != SCORE_NONE ? stored : evaluate(pos, eval_alpha, eval_beta);
    stand_pat = st->static_eval;
    if (tt_value != SCORE_NONE && (tt::bound(e) & (tt_value > stand_pat ? BOUND_LOWER : BOUND_UPPER)))
      stand_pat = tt_value;
    tt_move = tt::move(e);
  } else {
    st->static_eval = quiesce_static_eval(pos, eval_alpha, eval_beta);
    stand_pat = st->static_eval;
  }

  if (stand_pat >= beta) {
    if (!found) hash_store_eval(e, key, stand_pat, st->static_eval, BOUND_LOWER, st->ply);
    return stand_pat;
  }

  const Score alpha_in = alpha;
  if (PV) alpha = std::max(alpha, stand_pat);
  init_selector_quiesce(pos, tt_move, c, move_to(st->move));
  Score best = stand_pat;
  const Score base = stand_pat + QS_FUTILITY_MARGIN;
  Move best_move = 0;
  while (Move m = next_move_quiesce(pos)) {
    const bool check = move_checks(pos, m);
    const bool promotion = move_kind(m) == PROMOTION;
    const bool futile = !check && stand_pat > -SURE_WIN && !is_advanced_pawn_move(pos, m);
    if (futile) {
      const Score gain = base + (move_kind(m) == EN_PASSANT ? 0 : quiesce_piece_value[pos.board[move_to(m)]]);
      if (alpha >= gain) {
        best = std::max(best, gain);
        continue;
      }
    }
    bool see_passed = false;  // an exchange that wins at least 1 does not lose
    if (futile && alpha >= base) {
      if (!pos.see_at_least(m, 1)) {
        best = std::max(best, base);
        continue;
      }
      see_passed = true;
    }
    if (!promotion && !see_passed && !pos.see_at_least(m, 0)) continue;
    // Only after the exchange tests: into a large table a prefetch costs a page walk, wasted on a
    // capture they drop (measured slower when issued before them).
    prefetch_after(pos, m);

    if (!pos.is_legal(m)) continue;
    const Score v = search_child<PV>(pos, m, check, alpha, beta, c);
    if (raise_best<PV>(st, m, v, child_pv, beta, alpha, best, best_move)) {
      store_fresh(key, v, st->static_eval, BOUND_LOWER, f, m, st->ply);
      return v;
    }
  }
  store_result<PV>(key, best, st->static_eval, alpha_in, f, best_move, st->ply);
  return best;
}

template <bool PV>
Score quiesce_check_node(Position& pos, Score alpha, Score beta, Depth c) {
  PlyState* st = pos.state;
  uint32_t child_pv[PV_BUFFER];
  start_line<PV>(st, child_pv);
  if (st->is_draw || st->ply > PLY_LIMIT || node_out_of_room(pos)) return draw_score[pos.side_to_move];

  const uint64_t key = st->key ^ pos.rule50_key();
  bool found;
  HashEntry* e = probe_hash(key, found);
  Move tt_move = 0;
  if (found) {
    const Score tt_value = value_from_hash(tt::raw_value(e), st->ply);
    if (!PV && tt_value != SCORE_NONE && quiesce_hash_cuts(tt::depth(e), 0, tt_value, beta, tt::bound(e)))
      return tt_value;
    tt_move = tt::move(e);
  }

  st->static_eval = SCORE_NONE;
  init_selector_quiesce(pos, tt_move, c, move_to(st->move));
  const Score alpha_in = alpha;
  Score best = -SCORE_NONE;
  Move best_move = 0;
  while (Move m = next_move(pos)) {
    const bool check = move_checks(pos, m);
    if (best > -MATE_RANGE && !is_capture_like(pos, m) && !pos.see_at_least(m, 0)) continue;
    prefetch_after(pos, m);
    if (!pos.is_legal(m)) continue;
    const Score v = search_child<PV>(pos, m, check, alpha, beta, c);
    if (raise_best<PV>(st, m, v, child_pv, beta, alpha, best, best_move)) {
      store_fresh(key, v, SCORE_NONE, BOUND_LOWER, 0, m, st->ply);
      return v;
    }
  }
  if (best == -SCORE_NONE) return st->ply - MATE_SCORE;
  store_result<PV>(key, best, SCORE_NONE, alpha_in, 0, best_move, st->ply);
  return best;
}

}  // namespace

Score quiesce(Position& pos, Score alpha, Score beta, Depth c) { return quiesce_node<false>(pos, alpha, beta, c); }
Score quiesce_pv(Position& pos, Score alpha, Score beta, Depth c) { return quiesce_node<true>(pos, alpha, beta, c); }
Score quiesce_in_check(Position& pos, Score alpha, Score beta, Depth c) {
  return quiesce_check_node<false>(pos, alpha, beta, c);
}
Score quiesce_pv_in_check(Position& pos, Score alpha, Score beta, Depth c) {
  return quiesce_check_node<true>(pos, alpha, beta, c);
}
