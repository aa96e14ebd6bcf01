/*
 * Compares the attack, line and distance tables and the hash keys with values worked out here:
 * sliders against a slow walk along the rays, fixed tables against squares written out by hand,
 * keys against a replay of their random generator. The tables are global, and each test starts
 * with ensure_tables, which fills them on its first call only. The key test also changes the
 * rule-50 table and sets it for 50 again before it ends.
 */
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "board/zobrist.h"

namespace {

struct Tables {
  Tables() {
    init_bitboards();
    init_zobrist_keys();
  }
};

void ensure_tables() { static Tables tables; }

// Reference for the slider attacks: follows four directions from the square next to sq to the
// edge. The first occupied square is included, since a slider can capture there, and a bit on sq
// itself has no effect.
Bitboard walk(int sq, Bitboard occ, const int (*dirs)[2]) {
  Bitboard result = 0;
  for (int i = 0; i < 4; i++) {
    int f = file_of(sq) + dirs[i][0], r = rank_of(sq) + dirs[i][1];
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += dirs[i][0], r += dirs[i][1]) {
      result |= Bitboard(1) << (8 * r + f);
      if (occ >> (8 * r + f) & 1) break;
    }
  }
  return result;
}

Bitboard bb(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= Bitboard(1) << s;
  return b;
}

enum : int { A1 = 0, B1, C1, D1, E1, F1, G1, H1, A2 = 8, B2, C2 = 10, A3 = 16, B3, C3, A4 = 24, C4 = 26, D4 = 27, E4 = 28,
             H4 = 31, G6 = 46, H7 = 55 };

TEST(BoardBitboards, SliderAttacksMatchARayWalk) {
  ensure_tables();
  const int rook_dirs[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  const int bishop_dirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  uint64_t x = 88172645463325252ULL;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  // A bit survives the AND of three draws one time in eight, which leaves about 8 squares of 64;
  // two draws leave about 16 and one about 32.
  for (int sq = 0; sq < 64; sq++)
    for (int i = 0; i < 3000; i++) {
      // Sparse, medium and dense occupancies.
      Bitboard occ = i % 3 == 0 ? next() & next() & next() : i % 3 == 1 ? next() & next() : next();
      ASSERT_EQ(rook_attacks(sq, occ), walk(sq, occ, rook_dirs)) << sq;
      ASSERT_EQ(bishop_attacks(sq, occ), walk(sq, occ, bishop_dirs)) << sq;
      ASSERT_EQ(attacks_of_type(W_QUEEN, sq, occ), rook_attacks(sq, occ) | bishop_attacks(sq, occ));
    }
}

TEST(BoardBitboards, PopcountAndBitHelpers) {
  ensure_tables();
  EXPECT_EQ(popcount(0), 0);
  EXPECT_EQ(popcount(~Bitboard(0)), 64);
  EXPECT_EQ(popcount(0x8000000100010001ULL), 4);
  Bitboard b = bb({3, 40, 63});
  EXPECT_EQ(lsb(b), 3);
  EXPECT_EQ(msb(b), 63);
  EXPECT_EQ(pop_lsb(b), 3);
  EXPECT_EQ(b, bb({40, 63}));
  EXPECT_TRUE(more_than_one(b));
  EXPECT_FALSE(more_than_one(bb({40})));
}

TEST(BoardBitboards, GeometryTables) {
  ensure_tables();
  EXPECT_EQ(step_attacks[W_PAWN][A2], bb({B3}));
  EXPECT_EQ(step_attacks[B_PAWN][H7], bb({G6}));
  EXPECT_EQ(step_attacks[W_KNIGHT][A1], bb({B3, C2}));
  EXPECT_EQ(step_attacks[B_KNIGHT][A1], bb({B3, C2}));
  EXPECT_EQ(popcount(step_attacks[W_KING][H4]), 5);
  EXPECT_EQ(step_attacks[W_BISHOP][D4], 0u);

  // A line runs through both squares to the edges, here the whole a1-h8 diagonal, while
  // between_mask leaves out both ends; squares that share no line give 0 in both.
  EXPECT_EQ(line_mask[A1][C3], 0x8040201008040201ULL);
  EXPECT_EQ(between_mask[A1][C3], bb({B2}));
  EXPECT_EQ(line_mask[A1][B3], 0u);
  EXPECT_EQ(between_mask[A1][B3], 0u);
  EXPECT_EQ(line_mask[D4][D4], 0u);
  EXPECT_EQ(between_mask[A1][H1], bb({B1, C1, D1, E1, F1, G1}));

  EXPECT_EQ(rook_attacks(A1, bb({A4, C1})), bb({A2, A3, A4, B1, C1}));
  EXPECT_EQ(popcount(empty_board_attacks[ROOK][D4]), 14);
  EXPECT_EQ(popcount(empty_board_attacks[BISHOP][D4]), 13);
  EXPECT_EQ(popcount(empty_board_attacks[QUEEN][D4]), 27);
  EXPECT_EQ(empty_board_attacks[KNIGHT][D4], 0u);

  // The ring index is the distance less one: ring 0 holds the eight neighbours of e4, ring 6 the
  // squares seven steps from a1, and ring 7 is empty.
  EXPECT_EQ(popcount(distance_ring[E4][0]), 8);
  EXPECT_EQ(distance_ring[A1][6], file_mask[7] | rank_mask[7]);
  EXPECT_EQ(distance_ring[A1][7], 0u);
  EXPECT_EQ(distance[A1][63], 7);
  EXPECT_EQ(distance[C3][C3], 0);

  EXPECT_EQ(adjacent_files[0], file_mask[1]);
  EXPECT_EQ(adjacent_files[7], file_mask[6]);
  EXPECT_EQ(forward_ranks[WHITE][7], 0u);
  EXPECT_EQ(forward_ranks[BLACK][0], 0u);
  EXPECT_EQ(forward_ranks[WHITE][0], ~rank_mask[0]);
  // The low 32 bits are ranks 1 to 4, so e5 to e8 remain; for the black pawn below, the low 24
  // bits keep ranks 1 to 3.
  EXPECT_EQ(forward_file[WHITE][E4], file_mask[4] & ~0xFFFFFFFFULL);
  EXPECT_EQ(passed_pawn_mask[BLACK][E4], (file_mask[3] | file_mask[4] | file_mask[5]) & 0xFFFFFFULL);
}

TEST(BoardZobrist, DrawingOrderAndRule50Table) {
  ensure_tables();
  // Replays the generator: the first number is the white king on a1, the 769th the a-file
  // en-passant key, the castling singles come next and the side key last.
  uint64_t x = 19680708;
  auto next = [&x] {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1DULL;
  };
  EXPECT_EQ(zobrist_piece[1][0], next());
  // Twelve pieces on 64 squares take 768 draws; the first is checked above, so 767 are skipped.
  for (int i = 1; i < 768; i++) next();
  EXPECT_EQ(zobrist_ep_file[0], next());
  for (int i = 1; i < 8; i++) next();
  for (int r : {1, 2, 4, 8}) EXPECT_EQ(zobrist_castling[r], next());
  EXPECT_EQ(zobrist_side, next());
  EXPECT_EQ(zobrist_piece[0][5], 0u);
  EXPECT_EQ(zobrist_piece[8][5], 0u);
  EXPECT_EQ(zobrist_castling[0], 0u);
  // A set of rights has the XOR of its single keys and takes no draw of its own.
  EXPECT_EQ(zobrist_castling[15], zobrist_castling[1] ^ zobrist_castling[2] ^ zobrist_castling[4] ^ zobrist_castling[8]);

  for (int k = 0; k < 13; k++) EXPECT_EQ(halfmove_keys[k], 0u) << k;
  EXPECT_EQ(halfmove_keys[13], 0x0001000100010001ULL << 13);
  set_rule50_key_table(25);
  EXPECT_EQ(halfmove_keys[0], 0x0001000100010001ULL);
  for (int k = 0; k < 32; k++) EXPECT_NE(halfmove_keys[k], 0u) << k;
  set_rule50_key_table(40);
  for (int k = 0; k < 8; k++) EXPECT_EQ(halfmove_keys[k], 0u) << k;
  EXPECT_NE(halfmove_keys[8], 0u);
  set_rule50_key_table(50);
}

}  // namespace
