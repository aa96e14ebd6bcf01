// Small helpers shared by the search nodes.
#pragma once

#include "eval/evaluate.h"

#include "board/position.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/tablebase_hooks.h"
#include "search/worker_data.h"
#include "search/workers.h"

// Numbers shared by the searches; depths are in eighths of a ply (DEPTH_PER_PLY).
// A window past every score: the evaluation computes every term.
constexpr Score FULL_EVAL_WINDOW = SCORE_NONE;
// A null move's child without an evaluation of its own scores the parent's, turned, plus this tempo.
constexpr Score NULL_MOVE_TEMPO = 48;
// Quiet moves a node remembers for the history updates.
constexpr int QUIET_LIST_SIZE = 64;
// Reverse futility returns the margin-reduced evaluation at up to this depth.
constexpr Depth REVERSE_FUTILITY_DEPTH = 55;

// Capture-like for the searches: a normal move onto an occupied square, a promotion, en passant.
inline bool is_capture_like(const Position& pos, Move m) {
  const MoveKind kind = move_kind(m);
  return kind == NORMAL_MOVE ? pos.board[move_to(m)] != 0 : kind != CASTLING;
}

// `pc` is the moving piece.
inline bool is_advanced_pawn_move(const Position& pos, Move m, PieceCode pc) {
  const Colour us = pos.side_to_move;
  return pc == make_piece(us, PAWN) && relative_rank(us, move_to(m)) >= 5;
}

inline bool is_advanced_pawn_move(const Position& pos, Move m) {
  return is_advanced_pawn_move(pos, m, pos.board[move_from(m)]);
}

// The mover's pieces that could uncover a check: fixed for a node, so the move loops take it once.
inline Bitboard discovered_check_candidates(const Position& pos) {
  return pos.state->king_blockers[pos.side_to_move ^ 1] & pos.pieces_of(pos.side_to_move);
}

// Cheap check test: the checking squares decide unless a discovered check or a special move is
// possible. `pc` is the moving piece.
inline bool move_checks(const Position& pos, Move m, PieceCode pc, Bitboard discoverers) {
  if (move_kind(m) == NORMAL_MOVE && !discoverers)
    return pos.state->checking_squares[piece_kind(pc)] & square_mask[move_to(m)];
  return pos.move_gives_check(m);
}

inline bool move_checks(const Position& pos, Move m) {
  return move_checks(pos, m, pos.board[move_from(m)], discovered_check_candidates(pos));
}

inline uint64_t node_key(const Position& pos) {
  uint64_t key = pos.state->key;
  if (pos.state->excluded_move) key ^= excluded_move_key(pos, pos.state->excluded_move);
  return key ^ pos.rule50_key();
}

// The fixed ply-record stack and move buffer bound the tree: a node without room for its children
// (two more records, a full move list) is scored as if it had reached the ply limit.
inline bool node_out_of_room(const Position& pos) {
  const WorkerData* data = pos.data;
  return pos.state + 3 > data->stack + STACK_RECORDS ||
         (pos.state - 1)->sel_end + MAX_MOVES > data->move_buffer + MOVE_BUFFER_SIZE;
}

// Stores a node's result in a fresh probe of its cluster: the entry found on entry may have been
// replaced by the node's own subtree. `depth` is in the table's plies.
inline void store_fresh(uint64_t key, Score value, Score eval, uint8_t bound, int depth, Move move, int ply) {
  bool found;
  HashEntry* e = probe_hash(key, found);
  hash_store(e, key, value, eval, bound, depth, move, ply);
}

inline void prefetch_after(const Position& pos, Move m) { prefetch(hash_table.cluster_of(pos.key_after_move(m))); }

inline bool stopped() { return stop_flag.load(std::memory_order_relaxed) != 0; }

// A node below the root ends before any probe when the search stops, the position is drawn or no
// room is left; otherwise the window shrinks to the mate distances and may close. True with the
// node's score in `score` when the node ends here.
inline bool node_ends_early(Position& pos, bool in_check, Score& alpha, Score& beta, Score& score) {
  const PlyState* st = pos.state;
  const bool no_room = st->ply > PLY_LIMIT || node_out_of_room(pos);
  if (stopped() || st->is_draw || no_room) {
    score = no_room && !in_check ? evaluate(pos, FULL_EVAL_WINDOW, FULL_EVAL_WINDOW) : draw_score[pos.side_to_move];
    return true;
  }
  alpha = std::max(alpha, st->ply - MATE_SCORE);
  beta = std::min(beta, MATE_SCORE - 1 - st->ply);
  score = alpha;
  return alpha >= beta;
}

// The node's line becomes m followed by the child's line.
inline void update_pv(uint32_t* pv, Move m, const uint32_t* child) {
  int n = 0;
  pv[n++] = m;
  if (child)
    while (child[n - 1] && n < PV_BUFFER - 1) {
      pv[n] = child[n - 1];
      ++n;
    }
  pv[n] = 0;
}

// Defined with the zero-window search.
bool probe_tablebases_in_search(Position& pos, Score alpha, Score beta, Depth d, HashEntry* e, uint64_t key,
                                Score& score);

// The in-search tablebase probe behind its cheapest tests, inline: without tables, or with too little
// depth left, most nodes go no further.
inline bool tablebase_score_in_search(Position& pos, Score alpha, Score beta, Depth d, HashEntry* e, uint64_t key,
                                      Score& score) {
  if (!tb_probe_limit || d < tb_probe_depth) return false;
  return probe_tablebases_in_search(pos, alpha, beta, d, e, key, score);
}
