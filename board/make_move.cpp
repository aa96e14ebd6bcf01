/*
 * Plays and takes back moves, updating the board, hash keys and evaluation totals step by step
 * instead of recomputing them. Each move pushes a PlyState above the current one: its inherited
 * part is copied and adjusted, and further fields are set along the way. make_move finds out
 * whether the move gives check and passes that to make_move_known_check, which does the work.
 * Taking back restores the pieces and pops the entry, so keys and totals need no undoing. Moves
 * must therefore be unmade in reverse order, each with the move that was played.
 */
#include <atomic>
#include <cstring>

#include "board/position.h"
#include "board/zobrist.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "search/hash_table.h"
#include "search/worker_data.h"

// The main worker sums every worker's counter while they search: one relaxed word each.
static inline void count_node(uint64_t& nodes) {
  // A separate load and store is cheaper than an atomic add and loses no count as long as one
  // thread alone writes this counter.
  std::atomic_ref<uint64_t> n(nodes);
  n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Must be asked before the move is made, because it reads the check information of the current
// state.
bool Position::move_gives_check(Move m) const {
  Colour us = side_to_move, them = us ^ 1;
  Square f = move_from(m), t = move_to(m);
  Square k = king_square(them);
  if (state->checking_squares[piece_kind(board[f])] & square_mask[t]) return true;
  // Discovered check: the piece shields the enemy king from a slider and leaves the line. With a
  // rook on e1 and the king on e8, a pawn going e4-e5 stays on the line and uncovers nothing.
  if ((state->king_blockers[them] & square_mask[f]) && !(line_mask[f][t] & square_mask[k])) return true;

  switch (move_kind(m)) {
    case NORMAL_MOVE:
      return false;
    case EN_PASSANT: {
      // The captured pawn stands on the mover's rank and the target's file: e5xd6 removes d5. Two
      // men leave their squares at once, so the lines to the king are looked up afresh.
      Square captured = Square(8 * rank_of(f) + file_of(t));
      Bitboard occ = (occupied() ^ square_mask[f] ^ square_mask[captured]) | square_mask[t];
      Bitboard queens = pieces(make_piece(us, QUEEN));
      return (rook_attacks(k, occ) & (pieces(make_piece(us, ROOK)) | queens)) ||
             (bishop_attacks(k, occ) & (pieces(make_piece(us, BISHOP)) | queens));
    }
    case CASTLING: {
      Square r = castle_rook_square[t];
      Square d = Square(56 * us + (r > f ? 5 : 3));
      // Occupancy can only shorten a rook's reach, so if the empty board gives no contact the full
      // lookup is not needed.
      if (!(empty_board_attacks[ROOK][d] & square_mask[k])) return false;
      // The landing squares are added last, because in Chess960 they may coincide with a start
      // square that was just cleared.
      Bitboard occ = (occupied() ^ square_mask[f] ^ square_mask[r]) | square_mask[t] | square_mask[d];
      return rook_attacks(d, occ) & square_mask[k];
    }
    default: {
      // The pawn is lifted off first, so that the new piece can see through its old square: a
      // queen made on e8 checks a king on e1 along the file.
      Bitboard occ = occupied() ^ square_mask[f];
      switch (promotion_kind(m)) {
        case KNIGHT: return step_attacks[W_KNIGHT][t] & square_mask[k];
        case BISHOP: return bishop_attacks(t, occ) & square_mask[k];
        case ROOK: return rook_attacks(t, occ) & square_mask[k];
        default: return (rook_attacks(t, occ) | bishop_attacks(t, occ)) & square_mask[k];
      }
    }
  }
}

void Position::make_move(Move m) {
  Colour them = side_to_move ^ 1;
  Square f = move_from(m), t = move_to(m);
  bool check;
  // If none of our pieces shields their king, a normal move can only check directly, and one table
  // lookup replaces the full test.
  if (move_kind(m) == NORMAL_MOVE && !(state->king_blockers[them] & pieces_of(side_to_move)))
    check = state->checking_squares[piece_kind(board[f])] & square_mask[t];
  else
    check = move_gives_check(m);
  make_move_known_check(m, check);
}

// gives_check must be right: when it is false the checkers are set to empty without looking.
void Position::make_move_known_check(Move m, bool gives_check) {
  Colour us = side_to_move, them = us ^ 1;
  Square f = move_from(m), t = move_to(m);
  MoveKind kind = move_kind(m);
  count_node(nodes);

  PlyState* st = state + 1;
  std::memcpy(static_cast<void*>(st), state, PLY_STATE_INHERITED_BYTES);
  uint64_t key = state->key ^ zobrist_side;
  st->halfmove_clock = state->halfmove_clock + 1;
  st->plies_since_null = state->plies_since_null + 1;
  state = st;

  PieceCode p = board[f];
  PieceCode captured = 0;
  if (kind == CASTLING) {
    Square r = castle_rook_square[t];
    Square rd = Square(56 * us + (r > f ? 5 : 3));
    PieceCode rook = make_piece(us, ROOK);
    if (!chess960) {
      move_piece(p, f, t);
      move_piece(rook, r, rd);
    } else {
      // King and rook may land on each other's start squares, so both leave before either lands.
      remove_piece(p, f);
      remove_piece(rook, r);
      put_piece(p, t);
      put_piece(rook, rd);
    }
    key ^= zobrist_piece[rook][r] ^ zobrist_piece[rook][rd];
    st->square_score += PieceSquareBlock[rook][rd] - PieceSquareBlock[rook][r];
  } else {
    Square cs = t;
    if (kind == EN_PASSANT) cs = Square(us == WHITE ? t - 8 : t + 8);
    captured = board[cs];
    if (captured) {
      if (piece_kind(captured) == PAWN)
        st->pawn_key ^= zobrist_piece[captured][cs];
      else
        st->non_pawn_weight[them] -= piece_weight[captured];
      st->phase = uint8_t(st->phase - piece_phase[captured]);
      st->material_points[them] = uint8_t(st->material_points[them] - piece_points[captured]);
      remove_piece(captured, cs);
      key ^= zobrist_piece[captured][cs];
      // The material key has one entry per piece number. Read after the removal, the count names
      // the piece that left: going from two rooks to one takes out entry 1, the same one a
      // promotion to a second rook puts in.
      st->material_key ^= zobrist_piece[captured][count_by_code[captured]];
      if (piece_kind(captured) == BISHOP) bishop_colour_key();
      if (data) prefetch(&data->material_cache[material_cache_index(st->material_key ^ st->bishop_colour_key)]);
      st->square_score -= PieceSquareBlock[captured][cs];
      st->halfmove_clock = 0;
    }
  }

  // If the king castles without changing its square, the two terms cancel. A promoting pawn is
  // entered on t here and taken out again below.
  key ^= zobrist_piece[p][f] ^ zobrist_piece[p][t];

  if (st->ep_square != NO_SQUARE) {
    key ^= zobrist_ep_file[file_of(st->ep_square)];
    st->ep_square = NO_SQUARE;
  }

  if (st->castling) {
    // Both squares count, since a right can go when a piece leaves f or when a rook is captured on
    // t.
    CastlingRights lost = castling_loss[f] | castling_loss[t];
    if (lost) {
      key ^= zobrist_castling[st->castling & lost];
      st->castling &= CastlingRights(~lost);
    }
  }

  if (kind != CASTLING) move_piece(p, f, t);

  if (piece_kind(p) == PAWN) {
    PieceCode their_pawn = make_piece(them, PAWN);
    // Only a double step changes the index by this one bit: e2 (12) to e4 (28) gives 16, while e2
    // to e3 (20) gives 24.
    if ((f ^ t) == 16) {
      Square passed = Square((f + t) / 2);
      // The square is recorded only if an enemy pawn attacks it, found by looking from it in our
      // pawn's direction. Otherwise equal positions would get different keys and repetitions would
      // be missed.
      if (step_attacks[p][passed] & pieces(their_pawn)) {
        st->ep_square = passed;
        key ^= zobrist_ep_file[file_of(passed)];
      }
    } else if (kind == PROMOTION) {
      PieceCode q = PieceCode(8 * us + promotion_kind(m));
      remove_piece(p, t);
      put_piece(q, t);
      // Cancels in advance the pawn on t that the common pawn update below adds to the key.
      st->pawn_key ^= zobrist_piece[p][t];
      key ^= zobrist_piece[p][t] ^ zobrist_piece[q][t];
      st->material_key ^= zobrist_piece[q][count_by_code[q] - 1] ^ zobrist_piece[p][count_by_code[p]];
      if (piece_kind(q) == BISHOP) bishop_colour_key();
      st->square_score += PieceSquareBlock[q][t] - PieceSquareBlock[p][t];
      st->non_pawn_weight[us] += piece_weight[q];
      st->phase = uint8_t(st->phase + piece_phase[q]);
      st->material_points[us] = uint8_t(st->material_points[us] + piece_points[q] - piece_points[p]);
    }
    st->pawn_key ^= zobrist_piece[p][f] ^ zobrist_piece[p][t];
    if (data) prefetch_pawn_entry(&data->pawn_cache[pawn_cache_index(st->pawn_key)]);
    st->halfmove_clock = 0;
  }

  bb_by_code[0] = bb_by_colour[WHITE] | bb_by_colour[BLACK];
  st->square_score += PieceSquareBlock[p][t] - PieceSquareBlock[p][f];

  st->captured = captured;
  st->move = m;
  // Piece and target square select a block of 16 * 64 entries: code 1 on square 28 starts at (64 +
  // 28) * 1024 = 94208.
  st->cont_table = cont_table ? cont_table + (size_t(p) * 64 + t) * (16 * 64) : nullptr;
  st->key = key;
  st->eval_cache = EVAL_CACHE_NONE;
  st->checkers = gives_check ? attackers_to_square(king_square(them), occupied()) & pieces_of(us) : 0;

  // The side must change before the next two calls: the draw test may generate the replies of the
  // side to move, and it reads the key, clocks and checkers stored above.
  side_to_move = them;
  update_check_info(st);
  st->is_draw = is_draw_by_rule();
}

void Position::unmake_move(Move m) {
  side_to_move ^= 1;
  Colour us = side_to_move;
  Square f = move_from(m), t = move_to(m);
  MoveKind kind = move_kind(m);

  // The promoted piece becomes a pawn again while still on t, so the common step below can carry
  // it back to f.
  if (kind == PROMOTION) {
    remove_piece(board[t], t);
    put_piece(make_piece(us, PAWN), t);
  }
  if (kind == CASTLING) {
    Square r = castle_rook_square[t];
    Square rd = Square(56 * us + (r > f ? 5 : 3));
    PieceCode king = make_piece(us, KING), rook = make_piece(us, ROOK);
    if (!chess960) {
      move_piece(king, t, f);
      move_piece(rook, rd, r);
    } else {
      remove_piece(king, t);
      remove_piece(rook, rd);
      put_piece(king, f);
      put_piece(rook, r);
    }
  } else {
    // The mover leaves t before the captured piece returns, since the two normally share that
    // square.
    move_piece(board[t], t, f);
    if (state->captured) {
      Square cs = t;
      if (kind == EN_PASSANT) cs = Square(us == WHITE ? t - 8 : t + 8);
      put_piece(state->captured, cs);
    }
  }
  // The entry is popped only now, because the captured piece was read from it.
  state--;
  bb_by_code[0] = bb_by_colour[WHITE] | bb_by_colour[BLACK];
}

void Position::make_null_move() {
  count_node(nodes);
  uint64_t key = state->key ^ zobrist_side;
  if (state->ep_square != NO_SQUARE) key ^= zobrist_ep_file[file_of(state->ep_square)];
  if (hash_table.clusters) prefetch(hash_table.cluster_of(key));

  PlyState* st = state + 1;
  std::memcpy(static_cast<void*>(st), state, PLY_STATE_INHERITED_BYTES);
  st->key = key;
  // Repetition tests look back no further than this count, so they do not reach across the null
  // move.
  st->plies_since_null = 0;
  // The pieces have not moved, so the cached evaluation is carried over, whereas a real move
  // resets it.
  st->eval_cache = state->eval_cache;
  st->eval_scale = state->eval_scale;
  st->ep_square = NO_SQUARE;
  st->halfmove_clock = state->halfmove_clock + 1;
  // The side now to move made the previous move and cannot have left its own king attacked, so
  // there is nothing to look up.
  st->checkers = 0;
  st->move = NULL_MOVE;
  st->captured = 0;  // a null move captures nothing; a stale value would mislead the search
  st->cont_table = nullptr;
  state = st;

  side_to_move ^= 1;
  update_check_info(st);
  st->is_draw = is_draw_by_rule();
}

void Position::unmake_null_move() {
  state--;
  side_to_move ^= 1;
}
