// Basic types shared by every subsystem.
#pragma once

#include <cstdint>

#ifndef TALVERO_QUOREL
#define TALVERO_QUOREL 1
#endif
#ifndef TALVERO_64BIT
#define TALVERO_64BIT 1
#endif
#ifndef TALVERO_POPCNT
#define TALVERO_POPCNT 0
#endif
#ifndef TALVERO_PEXT
#define TALVERO_PEXT 0
#endif

using Bitboard = uint64_t;
using Square = uint8_t;       // 0 = a1 .. 63 = h8
using PieceCode = uint8_t;    // kind + 8 * colour, 0 = empty
using Colour = int;           // 0 white, 1 black
using Move = uint32_t;        // 16 significant bits, kept in 32 for move lists
using Score = int32_t;        // side to move's view, 200 units = one pawn
using PackedScore = int32_t;  // midgame half << 16 + endgame half, eighths of a Score unit
using Depth = int32_t;        // eighths of a ply
using CastlingRights = uint8_t;

constexpr Square NO_SQUARE = 127;
constexpr Colour WHITE = 0;
constexpr Colour BLACK = 1;

enum PieceKind : int { NO_KIND = 0, KING = 1, PAWN = 2, KNIGHT = 3, BISHOP = 4, ROOK = 5, QUEEN = 6 };

constexpr PieceCode W_KING = 1, W_PAWN = 2, W_KNIGHT = 3, W_BISHOP = 4, W_ROOK = 5, W_QUEEN = 6;
constexpr PieceCode B_KING = 9, B_PAWN = 10, B_KNIGHT = 11, B_BISHOP = 12, B_ROOK = 13, B_QUEEN = 14;

constexpr PieceCode make_piece(Colour c, int kind) { return PieceCode(8 * c + kind); }
constexpr int piece_kind(PieceCode pc) { return pc & 7; }
constexpr Colour piece_colour(PieceCode pc) { return pc >> 3; }

constexpr CastlingRights WHITE_SHORT = 1, WHITE_LONG = 2, BLACK_SHORT = 4, BLACK_LONG = 8;

// Move layout: destination bits 0-5, origin 6-11, promotion piece 12-13 (N, B, R, Q), kind 14-15.
enum MoveKind : uint32_t { NORMAL_MOVE = 0, PROMOTION = 1, EN_PASSANT = 2, CASTLING = 3 };
constexpr Move NO_MOVE = 0;
constexpr Move NULL_MOVE = 65;

constexpr Square move_to(Move m) { return Square(m & 63); }
constexpr Square move_from(Move m) { return Square((m >> 6) & 63); }
constexpr MoveKind move_kind(Move m) { return MoveKind((m >> 14) & 3); }
constexpr int promotion_index(Move m) { return (m >> 12) & 3; }  // 0 knight .. 3 queen
constexpr int promotion_kind(Move m) { return promotion_index(m) + KNIGHT; }
constexpr Move make_move_value(Square from, Square to) { return Move(to | (from << 6)); }
constexpr Move make_promotion(Square from, Square to, int kind) {
  return Move(to | (from << 6) | ((kind - KNIGHT) << 12) | (PROMOTION << 14));
}
constexpr Move make_en_passant(Square from, Square to) { return Move(to | (from << 6) | (EN_PASSANT << 14)); }
constexpr Move make_castling(Square from, Square to) { return Move(to | (from << 6) | (CASTLING << 14)); }

struct ScoredMove {
  uint32_t move;
  int32_t score;
};

constexpr Score SCORE_NONE = 32750;
constexpr Score MATE_SCORE = 32700;
constexpr Score MATE_RANGE = 30000;
constexpr Score SURE_WIN = 15000;

constexpr Depth DEPTH_PER_PLY = 8;

// Packed pairs: m * 65536 + e, halves read back with rounding as the pair arithmetic requires.
constexpr PackedScore make_packed(int mg, int eg) { return PackedScore(uint32_t(mg) * 65536u + uint32_t(eg)); }
constexpr int packed_mg(PackedScore v) { return int32_t(uint32_t(v) + 32768u) >> 16; }
constexpr int packed_eg(PackedScore v) { return int16_t(uint16_t(uint32_t(v) & 0xFFFF)); }

constexpr int file_of(int sq) { return sq & 7; }
constexpr int rank_of(int sq) { return sq >> 3; }
constexpr int relative_rank(Colour c, int sq) { return c == WHITE ? rank_of(sq) : 7 - rank_of(sq); }
