#include "board/position.h"
#include "search/workers.h"

bool Position::is_pseudo_legal(Move m) const {
  Colour us = side_to_move, them = us ^ 1;
  Square f = move_from(m), t = move_to(m);

  if (move_kind(m) != NORMAL_MOVE) {
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = generate_legal(list);
    for (ScoredMove* e = list; e < end; e++)
      if (e->move == m) return true;
    return false;
  }

  // A plain move carries no promotion piece; such a value comes from no generator.
  if (m & ~Move(0xFFF)) return false;
  PieceCode pc = board[f];
  if (!pc || piece_colour(pc) != us || (pieces_of(us) & square_mask[t])) return false;

  Bitboard occ = occupied();
  if (piece_kind(pc) == PAWN) {
    if (rank_of(t) == (us == WHITE ? 7 : 0)) return false;
    int push = us == WHITE ? 8 : -8;
    bool capture = (step_attacks[pc][f] & square_mask[t]) && (pieces_of(them) & square_mask[t]);
    bool single = t == f + push && !board[t];
    bool dbl = t == f + 2 * push && rank_of(f) == (us == WHITE ? 1 : 6) && !board[t] && !board[f + push];
    if (!capture && !single && !dbl) return false;
  } else if (piece_kind(pc) == KNIGHT || piece_kind(pc) == KING) {
    if (!(step_attacks[pc][f] & square_mask[t])) return false;
  } else if (!(attacks_of_type(pc, f, occ) & square_mask[t])) {
    return false;
  }

  Bitboard checkers = state->checkers;
  if (!checkers) return true;
  if (piece_kind(pc) == KING) return !(attackers_to_square(t, occ ^ square_mask[f]) & pieces_of(them));
  if (more_than_one(checkers)) return false;
  Square c = lsb(checkers);
  return t == c || (between_mask[c][king_square(us)] & square_mask[t]);
}

bool Position::is_legal(Move m) const {
  Colour us = side_to_move, them = us ^ 1;
  Square f = move_from(m), t = move_to(m);
  Square k = king_square(us);

  if (move_kind(m) == EN_PASSANT) {
    Square c = Square(us == WHITE ? t - 8 : t + 8);
    Bitboard occ = (occupied() ^ square_mask[f] ^ square_mask[c]) | square_mask[t];
    Bitboard queens = pieces(make_piece(them, QUEEN));
    return !(rook_attacks(k, occ) & (pieces(make_piece(them, ROOK)) | queens)) &&
           !(bishop_attacks(k, occ) & (pieces(make_piece(them, BISHOP)) | queens));
  }
  if (f == k) {
    if (move_kind(m) == CASTLING) return true;
    return !(attackers_to_square(t, occupied()) & pieces_of(them));
  }
  if (state->king_blockers[us] & square_mask[f]) return line_mask[f][t] & square_mask[k];
  return true;
}

bool Position::is_draw_by_rule() const {
  const PlyState* st = state;
  int h = st->halfmove_clock;
  if (h >= 2 * worker_pool.fifty_move_distance) {
    // A mate given with the hundredth ply stands.
    if (h == 100 && st->checkers) {
      ScoredMove list[MAX_MOVES];
      return generate_legal(list) != list;
    }
    return true;
  }
  int e = h < st->plies_since_null ? h : st->plies_since_null;
  for (int back = 4; back <= e; back += 2)
    if ((st - back)->key == st->key) return true;
  return false;
}

namespace {

// Sliders of either colour along each kind of line, fixed for the whole exchange.
struct ExchangeSliders {
  Bitboard diagonal;
  Bitboard straight;
};

inline ExchangeSliders exchange_sliders(const Position& pos) {
  const Bitboard queens = pos.pieces(W_QUEEN) | pos.pieces(B_QUEEN);
  return {pos.pieces(W_BISHOP) | pos.pieces(B_BISHOP) | queens, pos.pieces(W_ROOK) | pos.pieces(B_ROOK) | queens};
}

// Sliders that see the square once a piece in front of them has left.
inline Bitboard xray_attackers(const ExchangeSliders& sliders, int kind, Square t, Bitboard occ) {
  Bitboard result = 0;
  if (kind == PAWN || kind == BISHOP || kind == QUEEN) result |= bishop_attacks(t, occ) & sliders.diagonal;
  if (kind == ROOK || kind == QUEEN) result |= rook_attacks(t, occ) & sliders.straight;
  return result;
}

// Attackers of colour c, less those pinned to their king by a slider still on the board.
inline Bitboard free_attackers(const Position& pos, Bitboard attackers, Colour c, Bitboard occ) {
  Bitboard own = attackers & pos.pieces_of(c);
  Bitboard pinned = own & pos.state->king_blockers[c];
  while (pinned) {
    Square s = pop_lsb(pinned);
    if (occ & square_mask[pos.state->pinner_of[s]]) own ^= square_mask[s];
  }
  return own;
}

// The cheapest kind among the attackers, KING when only the king is left.
inline int least_valuable(const Position& pos, Bitboard attackers, Colour c, Square* from) {
  for (int kind = PAWN; kind <= QUEEN; kind++) {
    Bitboard b = attackers & pos.pieces(make_piece(c, kind));
    if (b) {
      *from = lsb(b);
      return kind;
    }
  }
  return KING;
}

// The exchange on t once our first capture is made and the balance has fallen below zero: the
// sides take back in turn with their least valuable free attacker.
[[gnu::noinline]] bool exchange_holds(const Position& pos, Square t, Colour us, int balance, Bitboard occ,
                                      Bitboard attackers) {
  const Colour them = us ^ 1;
  const ExchangeSliders sliders = exchange_sliders(pos);
  for (;;) {
    Bitboard theirs = free_attackers(pos, attackers, them, occ);
    if (!theirs) return true;
    Square from = NO_SQUARE;
    int kind = least_valuable(pos, theirs, them, &from);
    if (kind == KING) return (attackers & pos.pieces_of(us)) != 0;
    balance += exchange_value[kind];
    if (balance < 0) return false;
    occ ^= square_mask[from];
    attackers = (attackers | xray_attackers(sliders, kind, t, occ)) & occ;

    if (!(attackers & pos.pieces_of(us))) return false;
    Bitboard ours = free_attackers(pos, attackers, us, occ);
    if (!ours) return false;
    kind = least_valuable(pos, ours, us, &from);
    if (kind == KING) return !(attackers & pos.pieces_of(them));
    balance -= exchange_value[kind];
    if (balance >= 0) return true;
    occ ^= square_mask[from];
    attackers = (attackers | xray_attackers(sliders, kind, t, occ)) & occ;
    if (!(attackers & pos.pieces_of(them))) return true;
  }
}

}  // namespace

// Most tests end before the exchange: on the values alone, or with no enemy piece on the square.
bool Position::see_at_least(Move m, int threshold) const {
  if (move_kind(m) == CASTLING) return threshold <= 0;
  Square f = move_from(m), t = move_to(m);
  // The exchange is judged for the owner of the moving piece, whoever is to move.
  Colour us = piece_colour(board[f]), them = us ^ 1;
  bool ep = move_kind(m) == EN_PASSANT;

  int balance = exchange_value[board[t]] - threshold + (ep ? exchange_value[W_PAWN] : 0);
  if (balance < 0) return false;
  balance -= exchange_value[board[f]];
  if (balance >= 0) return true;

  Bitboard occ = occupied() ^ square_mask[f];
  if (ep) occ ^= square_mask[us == WHITE ? t - 8 : t + 8];
  Bitboard attackers = attackers_to_square(t, occ) & occ;
  return !(attackers & pieces_of(them)) || exchange_holds(*this, t, us, balance, occ, attackers);
}

int Position::see_value(Move m) const {
  MoveKind kind = move_kind(m);
  if (kind == EN_PASSANT || kind == CASTLING) return 0;
  Square f = move_from(m), t = move_to(m);
  int attacker_value = exchange_value[board[f]];
  int victim_value = exchange_value[board[t]];
  if (victim_value >= attacker_value) return 0;

  Colour side = piece_colour(board[f]);
  int gain[32];
  int depth = 0;
  gain[0] = victim_value;
  Bitboard occ = occupied() ^ square_mask[f];
  Bitboard attackers = attackers_to_square(t, occ) & occ;
  const ExchangeSliders sliders = exchange_sliders(*this);
  int on_square = attacker_value;
  while (depth < 31) {
    side ^= 1;
    Bitboard own = attackers & pieces_of(side);
    if (!own) break;
    Square from = NO_SQUARE;
    int next = least_valuable(*this, own, side, &from);
    if (next == KING) from = king_square(side);
    depth++;
    gain[depth] = on_square - gain[depth - 1];
    if (next == KING && (attackers & pieces_of(side ^ 1) & ~square_mask[from])) {
      depth--;  // the king may not take into a defended square
      break;
    }
    on_square = exchange_value[make_piece(side, next)];
    occ ^= square_mask[from];
    attackers = (attackers | xray_attackers(sliders, next, t, occ)) & occ;
  }
  while (depth > 0) {
    gain[depth - 1] = -(-gain[depth - 1] > gain[depth] ? -gain[depth - 1] : gain[depth]);
    depth--;
  }
  return gain[0];
}
