// Parameter tables of the evaluation: built once at start-up, read-only afterwards.
#pragma once

#include <cstdint>

#include "board/types.h"

// Packed piece-square values by piece code and square, white's view.
extern PackedScore PieceSquareBlock[16][64];
// Packed king-danger values by danger index 0..1000 (storage of 1024).
extern PackedScore KingDangerCurve[1024];

constexpr int KING_DANGER_MAX = 1000;

// Mobility curves, indexed by the weighted mobility count.
extern PackedScore knight_mobility[256];
extern PackedScore bishop_mobility[256];
extern PackedScore bishop_xray_mobility[256];
extern PackedScore rook_mobility[256];
extern PackedScore queen_mobility[256];

// Weight of one attacked square by square (white's side, black mirrored), 256 = 1.0.
extern uint32_t knight_square_weight[64];
extern uint32_t bishop_square_weight[64];
extern uint32_t bishop_xray_square_weight[64];
extern uint32_t rook_square_weight[64];
extern uint32_t queen_square_weight[64];
extern const int (&square_weight_seeds)[6][64];

// Count-indexed terms (16 entries; counts above 8 read zero).
extern PackedScore knight_king_distance[16];
extern PackedScore knight_blocks_pawn_bonus[16];
extern PackedScore safe_piece_bonus[16];
extern PackedScore outpost_bonus[16];
extern PackedScore pawn_protected_bonus[16];
extern PackedScore behind_pawn_bonus[16];
extern PackedScore blocked_pawn_penalty[16];
extern PackedScore blocked_home_pawn_penalty[16];
extern PackedScore bishop_pawns_same_colour[16];
extern PackedScore bishop_pawns_other_colour[16];
extern PackedScore passed_rank_bonus[16];
extern PackedScore passed_rank_bonus_queens[16];
extern PackedScore passed_path_free[16];
extern PackedScore passed_path_free_defended[16];
extern PackedScore passed_path_defended[16];
extern PackedScore passed_no_own_blocker[16];
extern int pawn_span_bonus[16];  // endgame only

// [0 enemy king, 1 own king][relative rank index - 1][distance], endgame only.
extern int passed_king_distance[2][6][8];

extern PackedScore passed_file_bonus[8];
extern PackedScore pawn_threat_bonus[8];
extern PackedScore minor_threat_bonus[8];
extern PackedScore rook_threat_bonus[8];

extern Bitboard trapped_bishop_block[2][64];
extern Bitboard trapped_bishop_second[64];
extern Bitboard knight_three_ahead[2][64];

// Builds the mobility curves, square weights, count tables and passed_king_distance.
void init_eval_tables();
// Fills the masks, the threat tables and passed_file_bonus; runs during static initialisation.
void init_eval_constants();
// Puts the carried piece-square and king-danger data in place.
void load_parameter_data();
// Puts the given data in place the same way: white's values by kind (king .. queen), half and square,
// black's the rank-mirrored negatives; the king-danger entries past the last repeat it.
void install_parameter_data(const int (&piece_square)[6][2][64], const int (&king_danger)[KING_DANGER_MAX + 1][2]);
// Rebuilds every computed table (used by tuning code, not by any command).
void reinit_parameter_tables();

// Developer operations: raw dumps of the carried tables to fixed files.
void export_king_danger_curve();
void import_king_danger_curve();
void export_piece_square_block();
void import_piece_square_block();
