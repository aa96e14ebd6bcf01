/*
 * Computes the lookup tables for board geometry and piece attacks. init_bitboards fills them in
 * dependency order: square, file and rank masks come first, then pawn spans, distances and step
 * attacks, then the slider sub-tables. The line and between masks come last, because they are read
 * through the finished slider lookups. Slider attacks are walked ray by ray for each relevant
 * occupancy and stored densely, indexed by bit extraction or by multiply and shift, as the build
 * selects. Several tables are built by OR-ing onto statics and rely on those starting at zero.
 */
#include "board/bitboard.h"

#include <cstdlib>
#include <initializer_list>

#if !TALVERO_POPCNT
uint8_t popcount16[65536];
#endif
Bitboard square_mask[64];
Bitboard file_mask[8];
Bitboard rank_mask[8];
Bitboard adjacent_files[8];
Bitboard forward_ranks[2][8];
Bitboard forward_file[2][64];
Bitboard pawn_attack_span[2][64];
Bitboard passed_pawn_mask[2][64];
int32_t distance[64][64];
Bitboard distance_ring[64][8];
Bitboard step_attacks[16][64];
Bitboard empty_board_attacks[8][64];
Bitboard line_mask[64][64];
Bitboard between_mask[64][64];
Bitboard rook_mask[64];
Bitboard bishop_mask[64];
int32_t rook_offset[64];
int32_t bishop_offset[64];
Bitboard* rook_attack_ptr[64];
Bitboard* bishop_attack_ptr[64];
Bitboard rook_attack_table[ROOK_TABLE_SIZE];
Bitboard bishop_attack_table[BISHOP_TABLE_SIZE];

#if !TALVERO_PEXT
uint8_t rook_shift[64];
uint8_t bishop_shift[64];

// Found once by a deterministic search over sparse random numbers; each maps every relevant
// occupancy of its square into 2^bits slots, colliding only where the attack sets agree.
const uint64_t rook_magic[64] = {
0x1080004008801020ull, 0x0840092002C03000ull, 0x1900200010400900ull, 0x0880100008000480ull,
0x4200100420080200ull, 0x8100020100080400ull, 0x0200040110886200ull, 0x0200008040220411ull,
0x0404800084400220ull, 0x0000401000402000ull, 0x0086001081220440ull, 0x0408800800100280ull,
0x000A001201040820ull, 0x8848800200840080ull, 0x4001000100040200ull, 0x0442000102105084ull,
0x9080010020804100ull, 0x0040404000201009ull, 0x0000808010002009ull, 0x2200090021D00100ull,
0x0008008008040080ull, 0x0004004002010040ull, 0x0011040008015042ull, 0x00000A0001768104ull,
0x0000800080204009ull, 0x2010004140002001ull, 0x9800200280100080ull, 0x1000100080080080ull,
0x0442000A00049020ull, 0x2100040080020080ull, 0x0800120400900148ull, 0x0010040A00128541ull,
0x2800804000800030ull, 0x1010002000400041ull, 0x4000200011004100ull, 0x0610008410800800ull,
0x0400802402800800ull, 0xC100020080800400ull, 0x0002000802000401ull, 0x0182085882000401ull,
0x0220204000808000ull, 0x2860100040024022ull, 0x0001002004110040ull, 0x99101042000A0020ull,
0x0004080004008080ull, 0x0010040002008080ull, 0x2012004881020004ull, 0x8300842444820011ull,
0x0088403882010200ull, 0x0820400080210100ull, 0x0110910040A00300ull, 0x0801100280080480ull,
0x0242009008200600ull, 0x1002000489500200ull, 0x0040800200010080ull, 0x0091800041000080ull,
0x0000209300488001ull, 0x04C1002414824001ull, 0x020020000B001041ull, 0x7000100004200901ull,
0x8002002004100802ull, 0x30010002084C0007ull, 0x0888221800813004ull, 0x4000002840840112ull,
};
const uint64_t bishop_magic[64] = {
0xA010041108003100ull, 0x006082020A002900ull, 0x6810010619200000ull, 0x08281A0520000408ull,
0x0001104001000400ull, 0x0018901008048400ull, 0x00040A0210245280ull, 0x000200210808A402ull,
0x9140048410821200ull, 0x0800091010820041ull, 0x20504804832202C0ull, 0x0100091401081000ull,
0x8021011140000012ull, 0x0810020804450400ull, 0x208B0542109008A2ull, 0x0080084A08040204ull,
0x0040E2A80811244Cull, 0x2505022008008108ull, 0x0430220100420040ull, 0x010A040420220040ull,
0x1105000290400000ull, 0x0093001200822120ull, 0x4000A62048043004ull, 0x280120048A015004ull,
0x006090002A020814ull, 0x44042000240800D0ull, 0x01102800040A4400ull, 0x1004080080220040ull,
0x0001001011004024ull, 0x0010044000805040ull, 0x0914041200820100ull, 0x0004821012821480ull,
0x0024040500C05021ull, 0x0088611002080200ull, 0x0116080A00040020ull, 0x4000020080080080ull,
0x2450450140840040ull, 0x0000880201484100ull, 0x0222020404020092ull, 0x8081110600002E00ull,
0x2842101105000801ull, 0x1100809008001025ull, 0x00020202221C0400ull, 0x0422014022009020ull,
0x0210046102100C00ull, 0xC004008082029102ull, 0x00AA461801101200ull, 0x0404080080201108ull,
0x020542108C205002ull, 0x0410544804100100ull, 0x0040910841100000ull, 0x0400200042021100ull,
0x00004204850400C0ull, 0x0200100410A42102ull, 0x1040020801210102ull, 0x0805040410420000ull,
0x2884804130100200ull, 0x800C262201242000ull, 0x1058000194108800ull, 0x0014221054420204ull,
0x0104000012A02200ull, 0x0200881003300100ull, 0x0140400202840100ull, 0x0402020801010201ull,
};
#endif

namespace {

const int ROOK_DIRECTIONS[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
const int BISHOP_DIRECTIONS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// Attacks from sq along the four directions, each ray stopping on the first blocker.
Bitboard ray_attacks(int sq, Bitboard blockers, const int (*dirs)[2]) {
  Bitboard result = 0;
  for (int i = 0; i < 4; i++) {
    int f = file_of(sq) + dirs[i][0], r = rank_of(sq) + dirs[i][1];
    while (f >= 0 && f <= 7 && r >= 0 && r <= 7) {
      Bitboard b = Bitboard(1) << (8 * r + f);
      result |= b;
      // The blocker's own square is added before the ray stops, so the result includes the first
      // occupied square whatever colour stands there.
      if (blockers & b) break;
      f += dirs[i][0];
      r += dirs[i][1];
    }
  }
  return result;
}

// Leaves out the last square of each ray, since a piece on the board edge cannot shorten the ray
// any further. Only the coordinate that changes is tested, so a rook on a1 still keeps a2-a7 and
// b1-g1: 12 squares, hence 4096 occupancies.
Bitboard relevant_mask(int sq, const int (*dirs)[2]) {
  Bitboard m = 0;
  for (int i = 0; i < 4; i++) {
    int f = file_of(sq), r = rank_of(sq);
    for (;;) {
      int nf = f + dirs[i][0], nr = r + dirs[i][1];
      if (dirs[i][0] && (nf < 1 || nf > 6)) break;
      if (dirs[i][1] && (nr < 1 || nr > 6)) break;
      f = nf;
      r = nr;
      m |= Bitboard(1) << (8 * r + f);
    }
  }
  return m;
}

#if TALVERO_PEXT
void build_magic_family(Bitboard* table, Bitboard** attack_ptr, int32_t* offsets, Bitboard* masks,
                        const int (*dirs)[2]) {
  int cursor = 0;
  for (int s = 0; s < 64; s++) {
    offsets[s] = cursor;
    attack_ptr[s] = table + cursor;
    masks[s] = relevant_mask(s, dirs);
    Bitboard b = 0;
    do {
      // The extraction packs the occupancy bits under the mask into the low bits of the index, so
      // the subsets of one mask fill its sub-table without gaps or clashes. That is why counting
      // the subsets in cursor also gives the start of the next square's sub-table.
      attack_ptr[s][_pext_u64(b, masks[s])] = ray_attacks(s, b, dirs);
      cursor++;
      // Steps to the next subset of the mask, with the borrow running through the bits outside it.
      // For mask 1010 the order is 0000, 0010, 1000, 1010 and then 0000 again, which ends the
      // loop; the empty set comes first, so the test has to stand at the end.
      b = (b - masks[s]) & masks[s];
    } while (b);
  }
}
#else
void build_magic_family(Bitboard* table, Bitboard** attack_ptr, int32_t* offsets, Bitboard* masks,
                        uint8_t* shifts, const uint64_t* magics, const int (*dirs)[2]) {
  int cursor = 0;
  for (int s = 0; s < 64; s++) {
    offsets[s] = cursor;
    attack_ptr[s] = table + cursor;
    masks[s] = relevant_mask(s, dirs);
    int bits = popcount(masks[s]);
    // Keeps only the top bits of the 64-bit product as the index. With 12 relevant squares the
    // shift is 52 and the index runs from 0 to 4095.
    shifts[s] = uint8_t(64 - bits);
    // Reserves the full 2^bits slots, even if the multiplier sends several occupancies to the same
    // one.
    cursor += 1 << bits;
    Bitboard b = 0;
    do {
      attack_ptr[s][(b * magics[s]) >> shifts[s]] = ray_attacks(s, b, dirs);
      b = (b - masks[s]) & masks[s];
    } while (b);
  }
}
#endif

}  // namespace

void init_bitboards() {
#if !TALVERO_POPCNT
  // Each count builds on a smaller index that is already filled, and entry 0 stays zero. For 13
  // (binary 1101) it is the count of 6, which is 2, plus the low bit, giving 3.
  for (int i = 0; i < 65536; i++) popcount16[i] = uint8_t(popcount16[i >> 1] + (i & 1));
#endif
  for (int s = 0; s < 64; s++) square_mask[s] = Bitboard(1) << s;
  for (int i = 0; i < 8; i++) {
    file_mask[i] = 0x0101010101010101ULL << i;
    rank_mask[i] = 0xFFULL << (8 * i);
  }
  for (int f = 0; f < 8; f++)
    adjacent_files[f] = (f > 0 ? file_mask[f - 1] : 0) | (f < 7 ? file_mask[f + 1] : 0);

  // below is stored before rank r is added and up_to after it, so neither colour's mask contains
  // rank r itself. For r = 3 Black gets ranks 0 to 2 and White gets ranks 4 to 7.
  Bitboard below = 0, up_to = 0;
  for (int r = 0; r < 8; r++) {
    forward_ranks[BLACK][r] = below;
    below |= rank_mask[r];
    up_to |= rank_mask[r];
    forward_ranks[WHITE][r] = ~up_to;
  }
  for (int c = 0; c < 2; c++)
    for (int s = 0; s < 64; s++) {
      forward_file[c][s] = forward_ranks[c][rank_of(s)] & file_mask[file_of(s)];
      pawn_attack_span[c][s] = forward_ranks[c][rank_of(s)] & adjacent_files[file_of(s)];
      // A pawn is passed when no enemy pawn stands in this set: its own file and the neighbouring
      // files, ahead of it only.
      passed_pawn_mask[c][s] = forward_file[c][s] | pawn_attack_span[c][s];
    }

  for (int a = 0; a < 64; a++)
    for (int b = 0; b < 64; b++) {
      // Skipping equal squares leaves their distance at zero and keeps the ring index below from
      // becoming -1.
      if (a == b) continue;
      int d = std::abs(file_of(a) - file_of(b));
      int dr = std::abs(rank_of(a) - rank_of(b));
      // The larger of the two gaps is the number of king moves on an empty board: a1 to c8 is 2
      // files and 7 ranks, so 7.
      distance[a][b] = d > dr ? d : dr;
      // Ring 0 holds the adjacent squares. The greatest distance is 7, so the last of the eight
      // slots stays empty.
      distance_ring[a][distance[a][b] - 1] |= square_mask[b];
    }

  // Steps are given from White's side and negated for Black. This matters for pawns only, as the
  // king and knight lists contain the negative of each step.
  const int king_steps[8] = {9, 7, -7, -9, 8, 1, -1, -8};
  const int pawn_steps[2] = {7, 9};
  const int knight_steps[8] = {17, 15, 10, 6, -6, -10, -15, -17};
  for (int c = 0; c < 2; c++)
    for (int kind : {KING, PAWN, KNIGHT}) {
      const int* steps = kind == KING ? king_steps : kind == PAWN ? pawn_steps : knight_steps;
      int n = kind == PAWN ? 2 : 8;
      for (int s = 0; s < 64; s++)
        for (int i = 0; i < n; i++) {
          int t = s + (c == WHITE ? steps[i] : -steps[i]);
          // The distance test throws out steps that wrap round the board edge. From h1 (7) the
          // step 1 lands on a2 (8), seven files away, while a true knight jump has distance 2.
          if (t >= 0 && t <= 63 && distance[s][t] <= 2) step_attacks[make_piece(c, kind)][s] |= square_mask[t];
        }
    }

#if TALVERO_PEXT
  build_magic_family(rook_attack_table, rook_attack_ptr, rook_offset, rook_mask, ROOK_DIRECTIONS);
  build_magic_family(bishop_attack_table, bishop_attack_ptr, bishop_offset, bishop_mask, BISHOP_DIRECTIONS);
#else
  build_magic_family(rook_attack_table, rook_attack_ptr, rook_offset, rook_mask, rook_shift, rook_magic,
                     ROOK_DIRECTIONS);
  build_magic_family(bishop_attack_table, bishop_attack_ptr, bishop_offset, bishop_mask, bishop_shift,
                     bishop_magic, BISHOP_DIRECTIONS);
#endif

  // Needs the slider sub-tables above, since the lookups here go through them.
  for (int s = 0; s < 64; s++) {
    empty_board_attacks[BISHOP][s] = bishop_attacks(s, 0);
    empty_board_attacks[ROOK][s] = rook_attacks(s, 0);
    empty_board_attacks[QUEEN][s] = empty_board_attacks[BISHOP][s] | empty_board_attacks[ROOK][s];
    // Two squares on a common line share either a diagonal or a rank or file, so the queen needs
    // no pass of its own. Pairs without a common line keep zero in both tables.
    for (int kind : {BISHOP, ROOK}) {
      Bitboard targets = empty_board_attacks[kind][s];
      while (targets) {
        int t = pop_lsb(targets);
        // The two empty-board attack sets meet only on the shared line, without s and t
        // themselves, so both are added. The result runs from edge to edge: for a1 and a5 it is
        // the whole a-file.
        line_mask[s][t] = (attacks_of_type(kind, s, 0) & attacks_of_type(kind, t, 0)) | square_mask[s] | square_mask[t];
        // With each square blocking the other's rays, the sets overlap only strictly between them:
        // a1 and a4 give a2 and a3, and neighbours give nothing.
        between_mask[s][t] = attacks_of_type(kind, s, square_mask[t]) & attacks_of_type(kind, t, square_mask[s]);
      }
    }
  }
}
