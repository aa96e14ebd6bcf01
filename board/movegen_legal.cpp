/*
 * Generates moves for narrower needs: answers to a check, quiet moves that give check, captures
 * onto one square, and the fully legal list. The first three work from masks of useful
 * destinations and may still contain moves that expose their own king. generate_legal takes the
 * evasions when in check and all moves otherwise, then drops the illegal ones in place. They rely
 * on the checkers and king_blockers stored in the current ply record, which must match the board.
 */
#include "board/movegen_util.h"

using namespace movegen;

namespace {

// Needs at least one checker, because lsb is taken from the checkers below. Castling is left out,
// as it cannot answer a check.
template <Colour Us>
ScoredMove* evasions(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  constexpr Colour Them = Us ^ 1;
  Square k = pos.king_square(Us);
  Bitboard checkers = pos.state->checkers;
  Bitboard ours = pos.pieces_of(Us);

  // The king may not step back along a slider's line: its own square hides the squares behind it.
  Bitboard sliders = checkers & ~pos.pieces(make_piece(Them, KNIGHT)) & ~pos.pieces(make_piece(Them, PAWN));
  Bitboard forbidden = 0;
  while (sliders) {
    Square c = pop_lsb(sliders);
    // The checker's own square stays allowed, so the king can take a slider standing next to it.
    // Other attacked squares are not excluded here; generate_legal tests every king move.
    forbidden |= line_mask[c][k] & ~square_mask[c];
  }
  list = add_piece_moves(list, k, step_attacks[W_KING][k] & ~ours & ~forbidden);
  // Against two checkers no single capture or block helps, so only king moves remain.
  if (more_than_one(checkers)) return list;

  Square c = lsb(checkers);
  // A lone check is met by taking the checker or by stepping between. For a rook on e8 and a king
  // on e1 the target is e2 to e8.
  Bitboard target = square_mask[c] | between_mask[c][k];
  Bitboard empty = ~pos.occupied();
  Bitboard enemies = pos.pieces_of(Them);
  Bitboard pawns = pos.pieces(make_piece(Us, PAWN));
  Bitboard promoting = pawns & G::SEVENTH, non_promoting = pawns & ~G::SEVENTH;

  Bitboard singles = G::push(non_promoting) & empty;
  list = add_pawn_moves(list, singles & target, G::PUSH);
  // The double push starts from the unmasked singles. With a rook on h4 checking a king on a4,
  // e2-e3 does not help but e2-e4 does, and masking singles first would lose it.
  list = add_pawn_moves(list, G::push(singles & G::THIRD) & empty & target, 2 * G::PUSH);
  if (promoting && (target & G::LAST))
    list = add_promotion_passes<Us, PROMOTE_ALL>(list, promoting, enemies, empty, target);
  list = add_pawn_moves(list, G::first(non_promoting) & enemies & target, G::FIRST);
  list = add_pawn_moves(list, G::second(non_promoting) & enemies & target, G::SECOND);
  // En passant answers the check when it takes the checker or when its destination blocks the line.
  Square ep = pos.state->ep_square;
  // For white with ep_square e6 (44), the pawn that would be taken stands on e5 (36), which is ep
  // - 8.
  if (ep != NO_SQUARE && (target & (square_mask[ep] | square_mask[Us == WHITE ? ep - 8 : ep + 8])))
    list = add_en_passant<Us>(list, pos, non_promoting);
  return add_officer_moves<Us>(list, pos, target);
}

template <Colour Us>
ScoredMove* quiet_checks(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  constexpr Colour Them = Us ^ 1;
  Square ek = pos.king_square(Them);
  Bitboard occ = pos.occupied(), empty = ~occ;
  // Our pieces standing alone between the enemy king and one of our sliders: moving one off that
  // line gives check, wherever it lands.
  Bitboard uncovering = pos.state->king_blockers[Them] & pos.pieces_of(Us);
  PieceCode our_pawn = make_piece(Us, PAWN);

  for (Bitboard b = uncovering; b;) {
    Square s = pop_lsb(b);
    PieceCode pc = pos.board[s];
    if (pc == our_pawn) continue;
    Bitboard dests = attacks_of_type(pc, s, occ) & empty;
    // A king stepping along the line would go on blocking it, so squares on any queen line from
    // the enemy king are removed.
    if (piece_kind(pc) == KING) dests &= ~empty_board_attacks[QUEEN][ek];
    list = add_piece_moves(list, s, dests);
  }

  Bitboard pawns = pos.pieces(our_pawn);
  Bitboard promoting = pawns & G::SEVENTH, non_promoting = pawns & ~G::SEVENTH;
  // Pawn attacks are mirrored: the squares an enemy pawn on ek would attack are those from which
  // our pawn attacks ek. For a black king on e8 they are d7 and f7.
  Bitboard direct = step_attacks[make_piece(Them, PAWN)][ek];
  Bitboard off_file = ~file_mask[file_of(ek)];
  Bitboard singles = G::push(non_promoting) & empty;
  Bitboard doubles = G::push(singles & G::THIRD) & empty;
  // A push stays on its file, so a pawn that blocks along the king's file uncovers nothing by
  // advancing.
  Bitboard uncovering_singles = G::push(non_promoting & uncovering) & empty & off_file;
  Bitboard uncovering_doubles = G::push(uncovering_singles & G::THIRD) & empty;
  // Joining both sets before appending lists a pawn once even if its push checks directly and
  // uncovers a slider too.
  list = add_pawn_moves(list, (singles & direct) | uncovering_singles, G::PUSH);
  list = add_pawn_moves(list, (doubles & direct) | uncovering_doubles, 2 * G::PUSH);

  // Knight promotions that check are included even when they capture.
  if (promoting)
    list = add_promotion_passes<Us, PROMOTE_KNIGHT>(list, promoting, pos.pieces_of(Them), empty,
                                                    step_attacks[W_KNIGHT][ek]);

  const PlyState* st = pos.state;
  Bitboard knight_checks = st->checking_squares[KNIGHT] & empty;
  for (const Square* s = pos.squares_by_code[make_piece(Us, KNIGHT)]; *s != NO_SQUARE; s++)
    if (!(uncovering & square_mask[*s])) list = add_piece_moves(list, *s, step_attacks[W_KNIGHT][*s] & knight_checks);
  for (int kind = BISHOP; kind <= QUEEN; kind++) {
    Bitboard checks = st->checking_squares[kind] & empty;
    for (const Square* s = pos.squares_by_code[make_piece(Us, kind)]; *s != NO_SQUARE; s++) {
      // The empty-board test skips the slider lookup for pieces that could not reach a checking
      // square even with nothing in the way.
      if ((uncovering & square_mask[*s]) || !(empty_board_attacks[kind][*s] & checks)) continue;
      list = add_piece_moves(list, *s, attacks_of_type(kind, *s, occ) & checks);
    }
  }

  if (st->castling & (Us == WHITE ? WHITE_SHORT | WHITE_LONG : BLACK_SHORT | BLACK_LONG)) {
    // Castling yields at most two moves, so two slots are enough; those giving no check are
    // dropped.
    ScoredMove castles[2];
    ScoredMove* end = add_castling(castles, pos);
    for (ScoredMove* c = castles; c < end; c++)
      if (pos.move_gives_check(c->move)) list = add_move(list, c->move);
  }
  return list;
}

// Expects an enemy piece on s, which it does not test. En passant is left out and promotions are
// to a queen only.
template <Colour Us>
ScoredMove* captures_to(const Position& pos, ScoredMove* list, Square s) {
  using G = PawnGeometry<Us>;
  Bitboard pawns = pos.pieces(make_piece(Us, PAWN));
  Bitboard promoting = pawns & G::SEVENTH, non_promoting = pawns & ~G::SEVENTH;
  Bitboard at = square_mask[s];
  if (promoting) {
    list = add_promotions<PROMOTE_QUEEN>(list, G::first(promoting) & at, G::FIRST);
    list = add_promotions<PROMOTE_QUEEN>(list, G::second(promoting) & at, G::SECOND);
  }
  list = add_pawn_moves(list, G::first(non_promoting) & at, G::FIRST);
  list = add_pawn_moves(list, G::second(non_promoting) & at, G::SECOND);

  Bitboard occ = pos.occupied();
  Bitboard from_knight = step_attacks[W_KNIGHT][s];
  Bitboard from_bishop = bishop_attacks(s, occ), from_rook = rook_attacks(s, occ);
  // Looks outward from s: a piece on p reaches s exactly when the same kind on s would reach p.
  // The array is indexed by piece kind, and the zero entries are kinds not looked up here.
  Bitboard reach[8] = {0, step_attacks[W_KING][s], 0, from_knight, from_bishop, from_rook, from_bishop | from_rook, 0};
  for (int kind : {KNIGHT, BISHOP, ROOK, QUEEN, KING})
    for (const Square* p = pos.squares_by_code[make_piece(Us, kind)]; *p != NO_SQUARE; p++)
      if (reach[kind] & square_mask[*p]) list = add_move(list, make_move_value(*p, s));
  return list;
}

}  // namespace

ScoredMove* Position::generate_evasions(ScoredMove* list) const {
  return side_to_move == WHITE ? evasions<WHITE>(*this, list) : evasions<BLACK>(*this, list);
}

ScoredMove* Position::generate_quiet_checks(ScoredMove* list) const {
  return side_to_move == WHITE ? quiet_checks<WHITE>(*this, list) : quiet_checks<BLACK>(*this, list);
}

ScoredMove* Position::generate_captures_to(ScoredMove* list, Square s) const {
  return side_to_move == WHITE ? captures_to<WHITE>(*this, list, s) : captures_to<BLACK>(*this, list, s);
}

ScoredMove* Position::generate_legal(ScoredMove* list) const {
  Colour us = side_to_move;
  Bitboard pinned = state->king_blockers[us] & pieces_of(us);
  ScoredMove* end = state->checkers ? generate_evasions(list) : generate_all_moves(list);
  if (end == list) return list;

  // A failed move gives its place to the last move of the list, which is tested in turn.
  Square k = king_square(us);
  ScoredMove* r = list;
  while (r < end) {
    Move m = r->move;
    // With nothing pinned, an ordinary move by another piece cannot expose the king, so the costly
    // test is skipped. En passant is tested regardless, because it clears two squares at once and
    // can open a rank that no single blocker was holding.
    bool needs_test = pinned || move_from(m) == k || move_kind(m) == EN_PASSANT;
    if (needs_test && !is_legal(m)) {
      --end;
      r->move = end->move;
    } else {
      ++r;
    }
  }
  return end;
}
