/*
 * Fills the global hash keys from one fixed-seed generator, so each run gets the same keys while
 * the order of draws is kept.
 */
#include "board/zobrist.h"

uint64_t zobrist_piece[16][64];
uint64_t zobrist_ep_file[8];
uint64_t zobrist_castling[16];
uint64_t zobrist_side;
uint64_t halfmove_keys[32];

namespace {

// xorshift64*: the state itself is not multiplied, only the output.
struct KeyGenerator {
  uint64_t x = 19680708;
  uint64_t next() {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
  }
};

}  // namespace

void init_zobrist_keys() {
  KeyGenerator gen;
  const int codes[12] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
  for (int c : codes)
    for (int s = 0; s < 64; s++) zobrist_piece[c][s] = gen.next();
  for (int f = 0; f < 8; f++) zobrist_ep_file[f] = gen.next();
  for (int r = 0; r < 16; r++) zobrist_castling[r] = 0;
  // Ascending order meets a single right before any combination: a lone bit draws its key, r = 3
  // is the XOR of entries 1 and 2, and r = 0 stays zero.
  for (int r = 0; r < 16; r++) {
    uint64_t k = 0;
    for (int b = 0; b < 4; b++) {
      if (!(r & (1 << b))) continue;
      uint64_t single = zobrist_castling[1 << b];
      while (single == 0) single = gen.next();
      k ^= single;
    }
    zobrist_castling[r] = k;
  }
  zobrist_side = gen.next();
  set_rule50_key_table(50);
}

void set_rule50_key_table(int d) {
  // With d = 50, entries 0 to 12 are zero, so clocks below 52 leave the key unchanged.
  for (int k = 0; k < 32; k++) halfmove_keys[k] = 50 + 4 * k < 2 * d ? 0 : 0x0001000100010001ULL << k;
}
