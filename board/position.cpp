/*
 * Sets up a position from FEN text and derives the keys, material sums and check data that the
 * search and the generators read. set_from_fen places the pieces first, then reads side, castling
 * rights and en passant, and only then calls compute_state and compute_check_info, since those
 * depend on all of it. Faulty placement text is recorded in fen_flaw instead of being thrown.
 * Derived values go into a PlyState record, and copy_into_worker gives another worker its own
 * board and record stack.
 */
#include "board/position.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "board/zobrist.h"
#include "eval/params.h"
#include "search/workers.h"

// The index of a letter is its PieceCode, with black codes 8 above white ones. The spaces fill
// codes that stand for no piece.
const char piece_letters[17] = " KPNBRQ  kpnbrq";
const int exchange_value[16] = {0, 0, 100, 325, 350, 500, 950, 0, 0, 0, 100, 325, 350, 500, 950, 0};
const int piece_points[16] = {0, 0, 1, 2, 2, 4, 6, 0, 0, 0, 1, 2, 2, 4, 6, 0};
// The start position adds up to 32: each side has 4 for minor pieces, 6 for rooks and 6 for the
// queen.
const int piece_phase[16] = {0, 0, 0, 1, 1, 3, 6, 0, 0, 0, 0, 1, 1, 3, 6, 0};
// compute_state repeats these weights as literals, so the two must change together.
const int piece_weight[16] = {0, 0, 0, 41, 42, 64, 127, 0, 0, 0, 0, 41, 42, 64, 127, 0};

namespace {

// Counters beyond these bounds carry no further meaning and would only risk overflow.
constexpr int MAX_FEN_RULE50 = 1000;
constexpr int MAX_FEN_MOVE_NUMBER = 100000;

int32_t* followup_of(SearchWorker* w) { return w->cont_table ? &(*w->cont_table)[0][0][0][0] : nullptr; }

}  // namespace

Position& Position::set_from_fen(const std::string& fen, bool chess960_mode, SearchWorker* owner) {
  std::istringstream in(fen);
  // Clears the counts, bitboards, castling tables and fen_flaw, so a Position can be set up again.
  // The piece lists are filled after this, because an empty slot must hold NO_SQUARE: king_square
  // then reports a missing king and list walks end at once.
  std::memset(static_cast<void*>(this), 0, sizeof(Position));
  std::memset(squares_by_code, NO_SQUARE, sizeof(squares_by_code));
  state = &owner->data->stack[0];
  std::memset(static_cast<void*>(state), 0, sizeof(PlyState));
  // No evaluation is cached yet, so the first child cannot exit lazily from a zero value.
  state->eval_cache = EVAL_CACHE_NONE;
  chess960 = chess960_mode;
  in >> std::noskipws;

  // Placement: eight ranks of eight squares, a8 first. A faulty text stops the placement where
  // it went wrong, so the board stays consistent and validate_position refuses it.
  int rank = 7, file = 0;
  char ch = 0;
  while (in.get(ch) && !std::isspace(static_cast<unsigned char>(ch))) {
    // After a fault the rest of the placement is still read up to the space, so the later fields
    // are taken from the right place.
    if (fen_flaw) continue;
    if (ch >= '0' && ch <= '9') {
      file += ch - '0';
      if (file > 8) fen_flaw = FEN_BAD_SHAPE;
    } else if (ch == '/') {
      // A slash is valid only after exactly eight files and not after the last rank.
      if (file != 8 || rank == 0) fen_flaw = FEN_BAD_SHAPE;
      rank--;
      file = 0;
    } else {
      const char* found = std::strchr(piece_letters, ch);
      // strchr also finds the filler spaces and the terminating zero, neither of which is a piece.
      if (!found || ch == ' ' || ch == '\0') {
        fen_flaw = FEN_BAD_LETTER;
      } else if (file > 7) {
        fen_flaw = FEN_BAD_SHAPE;
      } else {
        PieceCode pc = PieceCode(found - piece_letters);
        // The list has 17 slots, so a seventeenth piece of one code would overwrite the
        // terminator.
        if (count_by_code[pc] >= 16) {
          fen_flaw = FEN_TOO_MANY_OF_CODE;
        } else {
          put_piece(pc, Square(8 * rank + file));
          file++;
        }
      }
    }
  }
  if (!fen_flaw && (rank != 0 || file != 8)) fen_flaw = FEN_BAD_SHAPE;
  // put_piece does not maintain entry 0, the occupancy of both colours, so it is built here,
  // before anything below calls occupied().
  bb_by_code[0] = bb_by_colour[WHITE] | bb_by_colour[BLACK];

  // Side to move and the separator after it.
  ch = 0;
  in.get(ch);
  // Anything other than 'w' counts as black.
  side_to_move = ch == 'w' ? WHITE : BLACK;
  in.get(ch);

  // Castling rights: a right whose king is not on its back rank, or whose rook is missing or on
  // the wrong side of the king, is dropped.
  while (in.get(ch) && !std::isspace(static_cast<unsigned char>(ch))) {
    Colour c = std::islower(static_cast<unsigned char>(ch)) ? BLACK : WHITE;
    char up = char(std::toupper(static_cast<unsigned char>(ch)));
    Square k = king_square(c);
    int base = 56 * c;
    if (k == NO_SQUARE || rank_of(k) != 7 * c) continue;
    PieceCode rook = make_piece(c, ROOK);
    int r = -1;
    if (up == 'K') {
      // K takes the rook nearest the h-file and Q the one nearest the a-file. Letters A to H name
      // the rook's file directly, and a dash matches no branch and is skipped.
      for (int s = base + 7; s >= base; s--)
        if (board[s] == rook) { r = s; break; }
      if (r < k) r = -1;
    } else if (up == 'Q') {
      for (int s = base; s <= base + 7; s++)
        if (board[s] == rook) { r = s; break; }
      if (r > k) r = -1;
    } else if (up >= 'A' && up <= 'H') {
      r = base + (up - 'A');
      if (board[r] != rook) r = -1;
    }
    if (r < 0) continue;
    // The bits are 1 and 2 for white's king and queen side, 4 and 8 for black's.
    CastlingRights bit = CastlingRights(1 << (2 * c + (k >= r ? 1 : 0)));
    if (state->castling & bit) continue;  // a second letter for the same right is ignored
    add_castling_right(c, Square(r));
  }

  // En passant: kept only when a pawn of the side to move could take a pawn that has just made
  // a double step onto the rank in front of it.
  state->ep_square = NO_SQUARE;
  char ep_file = 0, ep_rank = 0;
  if (in.get(ep_file) && ep_file >= 'a' && ep_file <= 'h' && in.get(ep_rank) &&
      (ep_rank == '3' || ep_rank == '6')) {
    int s = (ep_file - 'a') + 8 * (ep_rank - '1');
    Colour us = side_to_move, them = us ^ 1;
    int pawn_sq = us == WHITE ? s - 8 : s + 8;
    int origin = us == WHITE ? s + 8 : s - 8;
    // For white to move and "e6", s is 44, the pawn must stand on 36 (e5), and both 44 and its
    // origin 52 (e7) must be empty.
    bool fits = rank_of(s) == (us == WHITE ? 5 : 2) && board[pawn_sq] == make_piece(them, PAWN) && !board[s] &&
                !board[origin];
    // The en passant file enters the key, so a square no pawn can use would give the same position
    // a different key. Pins are not considered.
    if (fits && (attackers_to_square(Square(s), occupied()) & pieces(make_piece(us, PAWN))))
      state->ep_square = Square(s);
  }

  in >> std::skipws;
  long long rule50 = 0, move_number = 0;
  // A missing or unreadable counter becomes 0, and a failure here makes the next read fail too.
  if (!(in >> rule50)) rule50 = 0;
  if (!(in >> move_number)) move_number = 0;
  rule50 = rule50 < 0 ? 0 : rule50 > MAX_FEN_RULE50 ? MAX_FEN_RULE50 : rule50;
  move_number = move_number < 0 ? 0 : move_number > MAX_FEN_MOVE_NUMBER ? MAX_FEN_MOVE_NUMBER : move_number;
  state->halfmove_clock = int32_t(rule50);

  worker = owner;
  data = owner->data;
  cont_table = followup_of(owner);
  // Move 1 gives 0 plies with white to move and 1 with black; move 3 with black to move gives 5.
  // Move number 0 is treated like 1.
  plies_played = int32_t((2 * move_number - 2 > 0 ? 2 * move_number - 2 : 0) + (side_to_move == BLACK ? 1 : 0));

  compute_state(state);
  compute_check_info();
  return *this;
}

// Expects the king and rook already on the back rank of c. The tables are indexed differently:
// castling_loss by the squares touched, castle_rook_square by the king's destination,
// castle_clear_path by the right.
void Position::add_castling_right(Colour c, Square r) {
  Square k = king_square(c);
  bool queen_side = k >= r;
  CastlingRights bit = CastlingRights(1 << (2 * c + (queen_side ? 1 : 0)));
  state->castling |= bit;
  castling_loss[k] |= bit;
  castling_loss[r] |= bit;

  int b = 56 * c;
  int king_to = queen_side ? b + 2 : b + 6;
  int rook_to = queen_side ? b + 3 : b + 5;
  castle_rook_square[king_to] = r;

  Bitboard path = 0;
  for (int s = (r < rook_to ? r : rook_to); s <= (r > rook_to ? r : rook_to); s++) path |= square_mask[s];
  for (int s = (k < king_to ? k : king_to); s <= (k > king_to ? k : king_to); s++) path |= square_mask[s];
  // Both travel ranges include their ends, and the two movers do not block themselves. King e1
  // with rook h1 leaves f1 and g1; with rook a1 it leaves b1, c1 and d1.
  castle_clear_path[bit] = path & ~square_mask[k] & ~square_mask[r];

  // The standard generator assumes the king on the e-file and rooks in the corners, so any other
  // set-up switches to Chess960 even if the caller did not ask for it.
  if (k != b + 4 || (!queen_side && r != b + 7) || (queen_side && r != b)) chess960 = 1;
}

// Recomputes the sums and keys from the board alone. castling and ep_square are read, not reset,
// so they must be set in st beforehand.
void Position::compute_state(PlyState* st) {
  st->material_points[0] = st->material_points[1] = 0;
  st->phase = 0;
  st->material_key = 0;
  st->key = 0;
  st->non_pawn_weight[0] = st->non_pawn_weight[1] = 0;
  st->square_score = 0;

  Colour us = side_to_move;
  Square k = king_square(us);
  st->checkers = k == NO_SQUARE ? 0 : attackers_to_square(k, occupied()) & pieces_of(us ^ 1);

  st->pawn_key = PAWN_KEY_BASE;
  for (Bitboard b = occupied(); b;) {
    Square s = pop_lsb(b);
    PieceCode c = board[s];
    st->key ^= zobrist_piece[c][s];
    st->square_score += PieceSquareBlock[c][s];
    st->phase = uint8_t(st->phase + piece_phase[c]);
    st->material_points[piece_colour(c)] = uint8_t(st->material_points[piece_colour(c)] + piece_points[c]);
    if (piece_kind(c) == PAWN) st->pawn_key ^= zobrist_piece[c][s];
  }
  if (st->ep_square != NO_SQUARE) st->key ^= zobrist_ep_file[file_of(st->ep_square)];
  if (side_to_move == BLACK) st->key ^= zobrist_side;
  st->key ^= zobrist_castling[st->castling];

  // Hashes how many pieces of a code there are, not where they stand: two white knights contribute
  // entries 0 and 1 of their code wherever they are.
  for (int c : {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14})
    for (int i = 0; i < count_by_code[c]; i++) st->material_key ^= zobrist_piece[c][i];

  // bishop_colour_key writes through state, so state points to st for the call and is then
  // restored.
  PlyState* saved = state;
  state = st;
  bishop_colour_key();
  state = saved;

  for (Colour c : {WHITE, BLACK})
    st->non_pawn_weight[c] = 41 * count_by_code[make_piece(c, KNIGHT)] + 42 * count_by_code[make_piece(c, BISHOP)] +
                             64 * count_by_code[make_piece(c, ROOK)] + 127 * count_by_code[make_piece(c, QUEEN)];
}

namespace {

// Pieces of either colour alone between c's king and an enemy slider; each one's pinner is noted.
inline Bitboard king_blockers_of(const Position& pos, PlyState* st, Colour c, Bitboard occ) {
  const Square k = pos.king_square(c);
  if (k == NO_SQUARE) return 0;
  const Colour them = c ^ 1;
  const Bitboard queens = pos.pieces(make_piece(them, QUEEN));
  // Sliders that would hit the king on an empty board; the pieces in between are examined one
  // slider at a time.
  Bitboard snipers = (empty_board_attacks[ROOK][k] & (pos.pieces(make_piece(them, ROOK)) | queens)) |
                     (empty_board_attacks[BISHOP][k] & (pos.pieces(make_piece(them, BISHOP)) | queens));
  Bitboard blockers = 0;
  while (snipers) {
    const Square p = pop_lsb(snipers);
    const Bitboard b = between_mask[k][p] & occ;
    // An empty gap means the slider already gives check, and two or more pieces mean that moving
    // one opens nothing.
    if (b && !more_than_one(b)) {
      blockers |= b;
      // Old entries of pinner_of are not cleared by update_check_info, so read it only for squares
      // in king_blockers.
      st->pinner_of[lsb(b)] = p;
    }
  }
  return blockers;
}

}  // namespace

// Checking squares are those from which the side to move would attack the enemy king, so
// side_to_move must be up to date when this is called.
void Position::update_check_info(PlyState* st) const {
  const Bitboard occ = occupied();
  st->king_blockers[WHITE] = king_blockers_of(*this, st, WHITE, occ);
  st->king_blockers[BLACK] = king_blockers_of(*this, st, BLACK, occ);

  Colour them = side_to_move ^ 1;
  Square e = king_square(them);
  // A position not yet validated may lack a king; the early return keeps NO_SQUARE from being used
  // as an index.
  if (e == NO_SQUARE) {
    std::memset(st->checking_squares, 0, sizeof(st->checking_squares));
    return;
  }
  st->checking_squares[PAWN] = step_attacks[make_piece(them, PAWN)][e];
  st->checking_squares[KNIGHT] = step_attacks[W_KNIGHT][e];
  st->checking_squares[BISHOP] = bishop_attacks(e, occ);
  st->checking_squares[ROOK] = rook_attacks(e, occ);
  st->checking_squares[QUEEN] = st->checking_squares[BISHOP] | st->checking_squares[ROOK];
  st->checking_squares[KING] = 0;
}

void Position::compute_check_info() { update_check_info(state); }

void Position::copy_into_worker(const Position& root, SearchWorker* w, const PlyState* root_state) {
  std::memcpy(static_cast<void*>(this), &root, sizeof(Position));
  // Without a worker the copy keeps the root's pointers and so shares its record stack.
  if (!w) return;
  worker = w;
  data = w->data;
  cont_table = followup_of(w);
  state = &w->data->stack[0];
  const PlyState* first = &root.data->stack[0];
  long n = root_state - first + 1;
  for (long i = 0; i < n; i++) {
    // Only the last five records are copied whole; older ones pass on just their key. With n = 8,
    // records 0 to 2 get the key and 3 to 7 everything.
    if (i < n - 5)
      state[i].key = first[i].key;
    else
      std::memcpy(static_cast<void*>(&state[i]), &first[i], sizeof(PlyState));
  }
  state += n - 1;
}

Bitboard Position::queen_attacks(Square s) const { return bishop_attacks(s, occupied()) | rook_attacks(s, occupied()); }

// Records only whether each side has a bishop on each square colour, so a second bishop on the
// same colour changes nothing and no bishops give 0.
void Position::bishop_colour_key() {
  const Bitboard dark = 0xAA55AA55AA55AA55ULL, light = 0x55AA55AA55AA55AAULL;
  uint64_t k = 0;
  if (pieces(W_BISHOP) & dark) k ^= 0xF3094B57AC4789A2ULL;
  if (pieces(W_BISHOP) & light) k ^= 0x89A2F3094B57AC47ULL;
  if (pieces(B_BISHOP) & dark) k ^= 0xAC4789A2F3094B57ULL;
  if (pieces(B_BISHOP) & light) k ^= 0x4B57AC4789A2F309ULL;
  state->bishop_colour_key = k;
}

uint64_t Position::rule50_key() const { return rule50_key_of(state->halfmove_clock); }

// Only the two squares count, so promotions to different pieces on the same squares share a key.
uint64_t excluded_move_key(const Position&, Move m) {
  return zobrist_piece[W_KING][move_from(m)] ^ zobrist_piece[B_KING][move_to(m)];
}

const int* Position::piece_value_table() { return exchange_value; }

int Position::clamped_phase() const {
  // The full start phase of 32 maps to 26, the upper limit; 6 or less maps to 0, and extra
  // promoted pieces cannot exceed the limit.
  int p = state->phase - 6;
  return p < 0 ? 0 : p > 26 ? 26 : p;
}
