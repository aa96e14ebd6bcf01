/*
 * Converts positions to FEN text, checks them against the rules of chess, prints and mirrors them,
 * and computes checksums over their piece sets. position_to_fen is the common base: the printer
 * appends its text, and flip_position edits its fields and feeds the result to set_from_fen. Only
 * flip_position changes the position; the other functions read its board array, counts, bitboards
 * and current state.
 */
#include <cctype>
#include <ostream>
#include <sstream>

#include "board/position.h"
#include "search/workers.h"

namespace {

std::string square_name(Square s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

}  // namespace

std::string position_to_fen(const Position& pos) {
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int empty = 0;
    for (int file = 0; file < 8; file++) {
      PieceCode pc = pos.board[8 * rank + file];
      if (!pc) {
        empty++;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += piece_letters[pc];
    }
    // Writes out a run of empty squares that reaches the end of the rank; an empty rank becomes a
    // single 8.
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += pos.side_to_move == WHITE ? " w " : " b ";

  CastlingRights rights = pos.state->castling;
  // Rights bit, king's landing square and letter share one order: g1, c1, g8, c8 for K, Q, k, q.
  const Square king_to[4] = {6, 2, 62, 58};
  const char standard[4] = {'K', 'Q', 'k', 'q'};
  for (int i = 0; i < 4; i++) {
    if (!(rights & (1 << i))) continue;
    // In Chess960 the right is named by the file of its rook, looked up through the king's landing
    // square: a White rook on h1 gives H, a Black one on b8 gives b.
    if (pos.chess960)
      fen += char((i < 2 ? 'A' : 'a') + file_of(pos.castle_rook_square[king_to[i]]));
    else
      fen += standard[i];
  }
  if (!rights) fen += '-';

  Square ep = pos.state->ep_square;
  if (ep == NO_SQUARE) {
    fen += " - ";
  } else {
    fen += ' ';
    fen += square_name(ep);
    fen += ' ';
  }
  // The number rises after Black's move. With 0 plies and White to move it is 1, with 1 ply and
  // Black to move still 1, and with 2 plies it is 2.
  int move_number = (pos.plies_played - (pos.side_to_move == BLACK ? 1 : 0)) / 2 + 1;
  fen += std::to_string(pos.state->halfmove_clock) + " " + std::to_string(move_number);
  return fen;
}

// Returns the text of the first rule that fails, or an empty string if none does. The king counts
// are settled before the final test asks for a king's square.
std::string validate_position(const Position& pos) {
  switch (pos.fen_flaw) {
    case FEN_BAD_SHAPE: return "Placement must have 8 ranks of 8 squares";
    case FEN_BAD_LETTER: return "Unknown piece letter in placement";
    case FEN_TOO_MANY_OF_CODE: return "More than 16 pieces of one kind";
    default: break;
  }
  const uint8_t* n = pos.count_by_code;
  if (n[W_KING] != 1) return "Exactly one white king required";
  if (n[B_KING] != 1) return "Exactly one black king required";
  if (popcount(pos.pieces_of(WHITE)) > 16) return "Too many white pieces";
  if (popcount(pos.pieces_of(BLACK)) > 16) return "Too many black pieces";
  if (n[W_PAWN] > 8) return "Too many white pawns";
  if (n[B_PAWN] > 8) return "Too many black pawns";
  // Each queen beyond the first must have cost a pawn, so pawns and queens together cannot exceed
  // 8 + 1. Rooks, bishops and knights start as pairs, which makes their limit 8 + 2.
  if (n[W_PAWN] + n[W_QUEEN] > 9) return "Too many white queens";
  if (n[B_PAWN] + n[B_QUEEN] > 9) return "Too many black queens";
  if (n[W_PAWN] + n[W_ROOK] > 10) return "Too many white rooks";
  if (n[B_PAWN] + n[B_ROOK] > 10) return "Too many black rooks";
  if (n[W_PAWN] + n[W_BISHOP] > 10) return "Too many white bishops";
  if (n[B_PAWN] + n[B_BISHOP] > 10) return "Too many black bishops";
  if (n[W_PAWN] + n[W_KNIGHT] > 10) return "Too many white knights";
  if (n[B_PAWN] + n[B_KNIGHT] > 10) return "Too many black knights";
  if ((pos.pieces(W_PAWN) | pos.pieces(B_PAWN)) & (rank_mask[0] | rank_mask[7])) return "Pawn at rank 1 or 8";
  // The side that has just moved cannot have left its king attacked; such a position has no
  // legal history and its king could be captured.
  Colour them = pos.side_to_move ^ 1;
  if (pos.attackers_to_square(pos.king_square(them), pos.occupied()) & pos.pieces_of(pos.side_to_move))
    return "Side not to move is in check";
  return "";
}

std::ostream& print_board(std::ostream& os, const Position& pos) {
  const char* line = " +---+---+---+---+---+---+---+---+\n";
  os << "\n" << line;
  for (int rank = 7; rank >= 0; rank--) {
    for (int file = 0; file < 8; file++) os << " | " << piece_letters[pos.board[8 * rank + file]];
    os << " |\n" << line;
  }
  os << "\nFen: " << position_to_fen(pos) << "\n";
  return os;
}

// Mirrors the board top to bottom and swaps the colours by rewriting the FEN, so only what the FEN
// holds reaches the new position.
void Position::flip_position() {
  std::istringstream in(position_to_fen(*this));
  std::string placement, side, castling, ep, rule50, move_number;
  in >> placement >> side >> castling >> ep >> rule50 >> move_number;

  std::string flipped;
  size_t end = placement.size();
  for (;;) {
    // Cuts ranks off the end of the text, which puts rank 1 first. The search starts before the
    // slash found last time, so that slash is not found again.
    size_t start = placement.rfind('/', end == 0 ? 0 : end - 1);
    size_t from = start == std::string::npos ? 0 : start + 1;
    if (!flipped.empty()) flipped += '/';
    flipped += placement.substr(from, end - from);
    if (start == std::string::npos) break;
    end = start;
  }
  auto swap_case = [](std::string& s) {
    for (char& c : s) c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
  };
  // Letter case carries the colour, so swapping it recolours the pieces and castling rights;
  // digits, slashes and a dash stay as they are.
  swap_case(flipped);
  swap_case(castling);
  // The file is kept and the rank mirrored, so e3 becomes e6.
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  std::string fen = flipped + (side == "w" ? " b " : " w ") + castling + " " + ep + " " + rule50 + " " + move_number;
  set_from_fen(fen, chess960, worker);
}

// Tells whether side to move, kings and en passant square agree with each other. If out is given
// it is set to zero, whatever the answer.
bool position_probe_helper(const Position& pos, int* out) {
  if (out) *out = 0;
  if (pos.side_to_move != WHITE && pos.side_to_move != BLACK) return false;
  Square wk = pos.squares_by_code[W_KING][0], bk = pos.squares_by_code[B_KING][0];
  // The range test comes first so that the board is not read with an index past 63.
  if (wk > 63 || pos.board[wk] != W_KING) return false;
  if (bk > 63 || pos.board[bk] != B_KING) return false;
  Square ep = pos.state->ep_square;
  if (ep == NO_SQUARE) return true;
  // The en passant square lies behind the pawn that just advanced: on the sixth rank (index 5)
  // when White is to move, on the third (index 2) when Black is.
  return (rank_of(ep) == 5 && pos.side_to_move == WHITE) || (rank_of(ep) == 2 && pos.side_to_move == BLACK);
}

namespace {

// Feeds the eight bytes lowest first, thus rank 1 first, and each byte from its high bit. Using
// shifts instead of reading memory keeps the result independent of the machine's byte order.
uint16_t crc16_of(Bitboard b) {
  uint16_t crc = 0xFFFF;
  for (int i = 0; i < 8; i++) {
    crc ^= uint16_t(((b >> (8 * i)) & 0xFF) << 8);
    for (int bit = 0; bit < 8; bit++) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace

uint16_t crc16_colour_bitboard(const Position& pos, Colour c) { return crc16_of(pos.pieces_of(c)); }

// The square supplies only the kind; the colour comes from c and may differ from that of the piece
// standing there.
uint16_t crc16_piece_bitboard(const Position& pos, Colour c, Square s) {
  return crc16_of(pos.pieces(make_piece(c, piece_kind(pos.board[s]))));
}
