// Random keys for positions, material signatures and the rule-50 modifier, drawn once from a fixed seed.
#pragma once

#include <cstdint>

constexpr uint64_t PAWN_KEY_BASE = 0x1234567890abcdefULL;

extern uint64_t zobrist_piece[16][64];
extern uint64_t zobrist_ep_file[8];
extern uint64_t zobrist_castling[16];
extern uint64_t zobrist_side;
extern uint64_t halfmove_keys[32];

void init_zobrist_keys();
void set_rule50_key_table(int fifty_move_distance);

// The rule-50 modifier of a halfmove clock; counters past the table's reach (from a FEN, or deep
// below one) share its last entry.
inline uint64_t rule50_key_of(int halfmove_clock) {
  return halfmove_keys[(halfmove_clock < 127 ? halfmove_clock : 127) >> 2];
}
