/*
 * Converts squares, moves and scores to UCI text and reads moves back. Parsing writes out the
 * legal moves with move_to_uci until one equals the input, so both directions share one notation
 * and an illegal move is never returned.
 */
#include "uci/text.h"

namespace {
// The letters start at index 3, so promotion index 0 gives n and 3 gives q.
const char PROMOTION_LETTERS[] = "   nbrq";
}

std::string square_to_text(Square s) {
  std::string t;
  t += char('a' + file_of(s));
  t += char('1' + rank_of(s));
  return t;
}

std::string move_to_uci(Move m, const Position& pos) {
  if (m == NO_MOVE || m == NULL_MOVE) return "0000";
  Square from = move_from(m);
  Square to = move_to(m);
  // Chess960 castling is written as the king moving to its own rook's square; the rook table is
  // indexed by the king's target square.
  if (move_kind(m) == CASTLING && pos.chess960) to = pos.castle_rook_square[to];
  std::string t = square_to_text(from) + square_to_text(to);
  if (move_kind(m) == PROMOTION) t += PROMOTION_LETTERS[3 + promotion_index(m)];
  return t;
}

Move Position::parse_uci_move(const std::string& text) const {
  std::string wanted = text;
  // "O-O" and "O-O-O" name castling moves only: a plain king move may carry the same squares
  // (king on g1 beside an h1 square whose rook has gone), so only the castling kind matches.
  bool castling_only = false;
  if (chess960 && (text == "O-O" || text == "O-O-O")) {
    Square king = squares_by_code[make_piece(side_to_move, KING)][0];
    // White gets square 6 or 2, Black 62 or 58.
    Square dest = Square(56 * side_to_move + (text == "O-O" ? 6 : 2));
    wanted = move_to_uci(make_castling(king, dest), *this);
    castling_only = true;
  }
  if (wanted.size() == 5 && wanted[4] >= 'A' && wanted[4] <= 'Z') wanted[4] = char(wanted[4] - 'A' + 'a');

  ScoredMove list[MAX_MOVES];
  ScoredMove* end = generate_legal(list);
  for (ScoredMove* e = list; e != end; ++e) {
    if (castling_only && move_kind(e->move) != CASTLING) continue;
    if (move_to_uci(e->move, *this) == wanted) return e->move;
  }
  return NO_MOVE;
}

std::string score_to_uci(Score v) {
  // 32699 gives "mate 1" and -32698 gives "mate -1".
  if (v > 29999 || v < -29999) return "mate " + std::to_string(v > 0 ? (32701 - v) / 2 : (-32700 - v) / 2);
  // Neighbouring pieces meet at their borders: 200 gives 3600 by either formula, printed as "cp
  // 112".
  int32_t c;
  if (v <= -400 || v >= 400)
    c = 16 * v;
  else if (v <= -200)
    c = 14 * v - 800;
  else if (v <= -100)
    c = 16 * v - 400;
  else if (v <= 100)
    c = 20 * v;
  else if (v <= 200)
    c = 16 * v + 400;
  else
    c = 14 * v + 800;
  return "cp " + std::to_string(c * 100 / 3200);
}
