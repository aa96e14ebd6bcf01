// The board of one worker and the record of one ply.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "board/bitboard.h"
#include "board/types.h"
#include "board/zobrist.h"

struct SearchWorker;
struct WorkerData;

// Sentinel for PlyState::eval_cache: no evaluation cached at this ply.
constexpr int32_t EVAL_CACHE_NONE = 0x7FFFFFFF;
// Sentinel for PlyState::history_score.
constexpr int32_t HISTORY_SCORE_NONE = INT32_MIN;

struct PlyState {
  // Leading block, copied from the parent record in one piece by make_move and make_null_move.
  uint64_t pawn_key;
  uint64_t material_key;
  uint64_t bishop_colour_key;
  int32_t non_pawn_weight[2];
  PackedScore square_score;
  CastlingRights castling;
  uint8_t phase;
  uint8_t material_points[2];
  Square ep_square;
  Score static_eval;
  // End of the leading block.
  uint64_t key;
  int32_t halfmove_clock;
  int32_t plies_since_null;
  int32_t ply;
  int32_t moves_tried;
  uint32_t move;
  PieceCode captured;
  int32_t* cont_table;
  Bitboard checkers;
  Bitboard king_blockers[2];
  Bitboard checking_squares[8];
  uint32_t* pv;
  uint32_t killers[2];
  uint32_t excluded_move;
  int32_t history_score;
  int32_t eval_cache;
  uint16_t eval_scale;  // wider than a byte: pawn-ending drawishness reaches 260
  uint8_t reduction;
  uint8_t no_null;
  uint8_t is_draw;
  ScoredMove* sel_current;
  ScoredMove* sel_end;
  ScoredMove* sel_bad_end;
  int32_t sel_stage;
  uint32_t sel_hash_move;
  uint32_t sel_counter_move;
  int32_t sel_depth;
  Square sel_recapture_square;
  int32_t sel_threshold;
  Square pinner_of[64];
};

constexpr size_t PLY_STATE_INHERITED_BYTES = offsetof(PlyState, key);

// Piece lists hold up to 16 pieces of a code and always keep a NO_SQUARE terminator after the last one.
constexpr int PIECE_LIST_SIZE = 17;

struct Position {
  PlyState* state;
  SearchWorker* worker;
  WorkerData* data;
  int32_t* cont_table;  // the owner's FollowupHistory, as [16][64][16][64] flattened
  PieceCode board[64];
  Bitboard bb_by_code[16];
  Bitboard bb_by_colour[2];
  uint8_t count_by_code[16];
  Square squares_by_code[16][PIECE_LIST_SIZE];
  uint8_t list_slot[64];
  CastlingRights castling_loss[64];
  Square castle_rook_square[64];
  Bitboard castle_clear_path[16];
  uint64_t nodes;
  uint64_t tb_hits;
  int32_t plies_played;
  int32_t side_to_move;
  uint8_t chess960;
  uint8_t fen_flaw;  // FenFlaw: what set_from_fen found wrong in the text, reported by validate_position

  // Set-up (position.cpp)
  Position& set_from_fen(const std::string& fen, bool chess960_mode, SearchWorker* owner);
  void add_castling_right(Colour c, Square rook);
  void compute_state(PlyState* st);
  void compute_check_info();
  void copy_into_worker(const Position& root, SearchWorker* w, const PlyState* root_state);

  // Board edits that keep bitboards, counts and piece lists in step
  void put_piece(PieceCode pc, Square s);
  void remove_piece(PieceCode pc, Square s);
  void move_piece(PieceCode pc, Square from, Square to);
  void update_check_info(PlyState* st) const;

  // Attacks and keys
  Bitboard occupied() const { return bb_by_code[0]; }
  Bitboard pieces(PieceCode pc) const { return bb_by_code[pc]; }
  Bitboard pieces_of(Colour c) const { return bb_by_colour[c]; }
  Square king_square(Colour c) const { return squares_by_code[make_piece(c, KING)][0]; }
  Bitboard queen_attacks(Square s) const;
  Bitboard attackers_to_square(Square s, Bitboard occupancy) const;
  void bishop_colour_key();
  uint64_t rule50_key() const;
  uint64_t key_after_move(Move m) const;

  // Making and unmaking (make_move.cpp). A make needs a free record after state on the owner's
  // stack; callers keep the line of play within the stack's size.
  void make_move(Move m);
  void make_move_known_check(Move m, bool gives_check);
  void unmake_move(Move m);
  void make_null_move();
  void unmake_null_move();
  bool move_gives_check(Move m) const;
  int clamped_phase() const;
  static const int* piece_value_table();

  // Legality, draw rules, exchange test (legality.cpp)
  bool is_pseudo_legal(Move m) const;
  bool is_legal(Move m) const;
  bool is_draw_by_rule() const;
  bool see_at_least(Move m, int threshold) const;
  int see_value(Move m) const;

  // Move generation (movegen.cpp, movegen_legal.cpp)
  ScoredMove* generate_captures(ScoredMove* list) const;
  ScoredMove* generate_quiets(ScoredMove* list) const;
  ScoredMove* generate_all_moves(ScoredMove* list) const;
  ScoredMove* generate_castle_white_short(ScoredMove* list) const;
  ScoredMove* generate_castle_white_long(ScoredMove* list) const;
  ScoredMove* generate_castle_black_short(ScoredMove* list) const;
  ScoredMove* generate_castle_black_long(ScoredMove* list) const;
  ScoredMove* generate_legal(ScoredMove* list) const;
  ScoredMove* generate_evasions(ScoredMove* list) const;
  ScoredMove* generate_quiet_checks(ScoredMove* list) const;
  ScoredMove* generate_captures_to(ScoredMove* list, Square s) const;

  // FEN output (fen.cpp)
  void flip_position();

  // Text (uci/text.cpp)
  Move parse_uci_move(const std::string& text) const;
};

// Room for every pseudo-legal move of any position the set-up checks accept: at most nine queens
// on the squares of largest reach (4 x 27 + 5 x 25), six rooks (6 x 14), the king (8) and two
// castlings make 327; generators never check room, so every caller's list has this size.
constexpr int MAX_MOVES = 328;

// Faults set_from_fen meets in the text; it keeps the board consistent and leaves the refusal to
// validate_position.
enum FenFlaw : uint8_t { FEN_OK = 0, FEN_BAD_SHAPE, FEN_BAD_LETTER, FEN_TOO_MANY_OF_CODE };

extern const char piece_letters[17];  // " KPNBRQ  kpnbrq", indexed by PieceCode
extern const int exchange_value[16];
extern const int piece_points[16];
extern const int piece_phase[16];
extern const int piece_weight[16];

// Inline: every make and unmake of a move goes through them.
inline void Position::put_piece(PieceCode pc, Square s) {
  board[s] = pc;
  bb_by_code[pc] |= square_mask[s];
  bb_by_colour[piece_colour(pc)] |= square_mask[s];
  list_slot[s] = count_by_code[pc];
  squares_by_code[pc][count_by_code[pc]++] = s;
}

inline void Position::remove_piece(PieceCode pc, Square s) {
  board[s] = 0;
  bb_by_code[pc] ^= square_mask[s];
  bb_by_colour[piece_colour(pc)] ^= square_mask[s];
  int last = --count_by_code[pc];
  Square moved = squares_by_code[pc][last];
  squares_by_code[pc][list_slot[s]] = moved;
  list_slot[moved] = list_slot[s];
  squares_by_code[pc][last] = NO_SQUARE;
}

inline void Position::move_piece(PieceCode pc, Square from, Square to) {
  Bitboard fromto = square_mask[from] | square_mask[to];
  board[from] = 0;
  board[to] = pc;
  bb_by_code[pc] ^= fromto;
  bb_by_colour[piece_colour(pc)] ^= fromto;
  list_slot[to] = list_slot[from];
  squares_by_code[pc][list_slot[to]] = to;
}

// Inline: the exchange test and the legality test call it in every node.
inline Bitboard Position::attackers_to_square(Square s, Bitboard occ) const {
  return (step_attacks[B_PAWN][s] & pieces(W_PAWN)) | (step_attacks[W_PAWN][s] & pieces(B_PAWN)) |
         (step_attacks[W_KNIGHT][s] & (pieces(W_KNIGHT) | pieces(B_KNIGHT))) |
         (step_attacks[W_KING][s] & (pieces(W_KING) | pieces(B_KING))) |
         (rook_attacks(s, occ) & (pieces(W_ROOK) | pieces(B_ROOK) | pieces(W_QUEEN) | pieces(B_QUEEN))) |
         (bishop_attacks(s, occ) & (pieces(W_BISHOP) | pieces(B_BISHOP) | pieces(W_QUEEN) | pieces(B_QUEEN)));
}

// Inline: the searches call it for every move they search, only to prefetch the child's cluster.
// It is the child's table key, rule-50 part included, for every normal move but a double pawn push
// that allows en passant; for castling, en passant and promotions it is a guess.
inline uint64_t Position::key_after_move(Move m) const {
  const Square f = move_from(m), t = move_to(m);
  const PieceCode p = board[f], victim = board[t];
  const PlyState* st = state;
  uint64_t k = st->key ^ zobrist_side ^ zobrist_piece[p][f] ^ zobrist_piece[p][t] ^ zobrist_piece[victim][t];
  if (st->castling) k ^= zobrist_castling[st->castling & (castling_loss[f] | castling_loss[t])];
  if (st->ep_square != NO_SQUARE) k ^= zobrist_ep_file[file_of(st->ep_square)];
  const bool resets = victim || piece_kind(p) == PAWN;
  return k ^ rule50_key_of(resets ? 0 : st->halfmove_clock + 1);
}

std::string position_to_fen(const Position& pos);
std::string validate_position(const Position& pos);
std::ostream& print_board(std::ostream& os, const Position& pos);
bool position_probe_helper(const Position& pos, int* out);
uint64_t excluded_move_key(const Position& pos, Move m);
uint16_t crc16_colour_bitboard(const Position& pos, Colour c);
uint16_t crc16_piece_bitboard(const Position& pos, Colour c, Square s);
