/*
 * Holds the evaluation's tables and computes most of them from short formulas. Mobility works in
 * two stages: a per-square weight scales a count of squares, and the result indexes a 256-entry
 * curve of packed scores. Masks and threat tables are filled during static initialisation, while
 * weights, curves and count-based bonuses wait for init_eval_tables. PieceSquareBlock and
 * KingDangerCurve only get their storage here.
 */
#include "eval/params.h"

#include <cmath>

#include "eval/pawns.h"

PackedScore PieceSquareBlock[16][64];
PackedScore KingDangerCurve[1024];

PackedScore knight_mobility[256];
PackedScore bishop_mobility[256];
PackedScore bishop_xray_mobility[256];
PackedScore rook_mobility[256];
PackedScore queen_mobility[256];

uint32_t knight_square_weight[64];
uint32_t bishop_square_weight[64];
uint32_t bishop_xray_square_weight[64];
uint32_t rook_square_weight[64];
uint32_t queen_square_weight[64];

PackedScore knight_king_distance[16];
PackedScore knight_blocks_pawn_bonus[16];
PackedScore safe_piece_bonus[16];
PackedScore outpost_bonus[16];
PackedScore pawn_protected_bonus[16];
PackedScore behind_pawn_bonus[16];
PackedScore blocked_pawn_penalty[16];
PackedScore blocked_home_pawn_penalty[16];
PackedScore bishop_pawns_same_colour[16];
PackedScore bishop_pawns_other_colour[16];
PackedScore passed_rank_bonus[16];
PackedScore passed_rank_bonus_queens[16];
PackedScore passed_path_free[16];
PackedScore passed_path_free_defended[16];
PackedScore passed_path_defended[16];
PackedScore passed_no_own_blocker[16];
int pawn_span_bonus[16];
// The first index is 0 for the enemy king's term and 1 for the own king's, as init_eval_tables
// fills them.
int passed_king_distance[2][6][8];

PackedScore passed_file_bonus[8];
PackedScore pawn_threat_bonus[8];
PackedScore minor_threat_bonus[8];
PackedScore rook_threat_bonus[8];

Bitboard trapped_bishop_block[2][64];
Bitboard trapped_bishop_second[64];
Bitboard knight_three_ahead[2][64];

namespace {

constexpr int P_SEED[8] = {-9, -3, 1, 3, 3, 1, -3, -9};
constexpr int C_SEED[8] = {3, 2, 1, 0, 0, 1, 2, 3};

constexpr int min4(int a, int b, int c, int d) {
  int m = a < b ? a : b;
  m = m < c ? m : c;
  return m < d ? m : d;
}

struct SeedTables {
  int v[6][64];
};

// Builds six patterns over the board that the square weights mix: a constant, a rank shape, a file
// shape, distance from the centre, a rank slope, and the edge ring, which runs from -3 on the rim
// to 3 on the four centre squares.
constexpr SeedTables make_seeds() {
  SeedTables t{};
  for (int sq = 0; sq < 64; ++sq) {
    int f = sq & 7, r = sq >> 3;
    t.v[0][sq] = 1;
    t.v[1][sq] = P_SEED[r];
    t.v[2][sq] = P_SEED[f];
    t.v[3][sq] = C_SEED[f] + C_SEED[r] - 2;
    t.v[4][sq] = r - 3;
    t.v[5][sq] = 2 * min4(f, 7 - f, r, 7 - r) - 3;
  }
  return t;
}

constexpr SeedTables SEEDS = make_seeds();

// lround(a * x - b) * 8 / 5 for one curve half.
int curve_half(double a, double b, double x) { return int(std::lround(a * x - b)) * 8 / 5; }

// Taking off the root makes x zero at j = 0, so a curve starts at its lowest value and rises ever
// more slowly. For knights, entry 0 is -417 * 8 / 5 = -667 in the first half, and entry 32, four
// squares at weight 256, is -185 * 8 / 5 = -296.
void build_curve(PackedScore* curve, double divisor, double am, double bm, double ae, double be) {
  const double root = std::sqrt(1.5);
  for (int j = 0; j < 256; ++j) {
    double x = std::sqrt(j / divisor + 1.5) - root;
    curve[j] = make_packed(curve_half(am, bm, x), curve_half(ae, be, x));
  }
}

Square sq_of(const char* name) { return Square((name[0] - 'a') + 8 * (name[1] - '1')); }

void set_pairs(Bitboard* table, const char* const (*pairs)[2], int n) {
  // Each entry is overwritten, not merged, so a square holds one target. n must not exceed the
  // length of the list.
  for (int i = 0; i < n; ++i) table[sq_of(pairs[i][0])] = Bitboard(1) << sq_of(pairs[i][1]);
}

}  // namespace

// The seeds live in initialised data; the weights are derived from them at start-up.
const int (&square_weight_seeds)[6][64] = SEEDS.v;

void init_eval_tables() {
  const auto& s = square_weight_seeds;
  for (int sq = 0; sq < 64; ++sq) {
    // The constant term keeps every weight positive, as the unsigned type needs, and 256 is the
    // neutral value. A knight weighs 270 + 9 + 4 + 15 = 298 on d4 but 270 - 27 - 8 - 15 = 220 on
    // a1.
    knight_square_weight[sq] = uint32_t(270 * s[0][sq] + 3 * s[2][sq] - 2 * s[3][sq] + 5 * s[5][sq]);
    bishop_square_weight[sq] =
        uint32_t((-8 * s[1][sq] - 3 * s[2][sq]) / 2 + 249 * s[0][sq] - 3 * s[4][sq] - 4 * s[5][sq]);
    rook_square_weight[sq] =
        uint32_t((s[1][sq] - 5 * s[2][sq]) / 2 + 255 * s[0][sq] - 6 * s[3][sq] - s[4][sq] - 2 * s[5][sq]);
    queen_square_weight[sq] =
        uint32_t(272 * s[0][sq] + 2 * s[2][sq] - s[1][sq] + s[3][sq] - 2 * s[4][sq] - 8 * s[5][sq]);
    bishop_xray_square_weight[sq] = 256;
  }

  build_curve(knight_mobility, 8, 207.32, 417, 252.68, 509);
  build_curve(bishop_mobility, 8, 221.48, 374, 203.99, 344);
  build_curve(bishop_xray_mobility, 8, 92.43, 171, 104.75, 194);
  build_curve(rook_mobility, 8, 125.9, 190, 218.96, 331);
  build_curve(queen_mobility, 4, 203.42, 616, 165.33, 555);

  static const int knight_distance_seed[9] = {0, 8, 3, 0, -2, -3, -4, -5, 0};
  for (int j = 0; j < 16; ++j) {
    // Only 0 to 8 are real counts or distances; the rest of each 16-entry table is zero. The guard
    // also keeps j inside the nine distance seeds.
    bool used = j <= 8;
    auto pair = [used](int m, int e) { return used ? make_packed(m, e) : 0; };
    int t = used ? knight_distance_seed[j] : 0;
    // j * (j - 1) is zero for 0 and 1, so the terms built on it start at 2 and grow quadratically.
    int jj = j * (j - 1);
    knight_king_distance[j] = pair(8 * t, 16 * t / 5);
    knight_blocks_pawn_bonus[j] = pair(22 * j, 54 * j);
    safe_piece_bonus[j] = pair(56 * j, 43 * j);
    outpost_bonus[j] = pair(99 * j, 112 * j);
    pawn_protected_bonus[j] = pair(88 * j, 46 * j);
    behind_pawn_bonus[j] = pair(51 * j, 12 * j);
    passed_rank_bonus_queens[j] = pair(46 * j * (j - 1) * 8 / 5, (j * j + 1) * 344 / 5);
    passed_rank_bonus[j] = pair(49 * j * (j - 1) * 8 / 5, (j * j + 1) * 272 / 5);
    passed_no_own_blocker[j] = pair(jj * 1, jj * 4);
    passed_path_defended[j] = pair(jj * 16, jj * 57);
    passed_path_free[j] = pair(jj * 16, jj * 96);
    passed_path_free_defended[j] = pair(jj * 20, jj * 107);
    // Quadratic up to 5, then linear: 4 gives 0, 5 gives 18 * 8 / 5 = 28 and 6 gives 36 * 8 / 5 =
    // 57. Below 4 the value is negative.
    pawn_span_bonus[j] = !used ? 0 : j <= 5 ? (2 * j * j - 32) * 8 / 5 : (18 * j - 72) * 8 / 5;
    // The sign is stored in the table: negative in this one, positive in
    // blocked_home_pawn_penalty.
    blocked_pawn_penalty[j] = pair(-j * 68, -j * 267);
    blocked_home_pawn_penalty[j] = pair(j * 32, j * 4);
    // Both bishop tables cross zero at two pawns and slope in opposite directions.
    bishop_pawns_other_colour[j] = pair(46 * j - 92, 17 * j - 34);
    bishop_pawns_same_colour[j] = pair(54 - 27 * j, 86 - 43 * j);
  }

  static const int closeness[8] = {13, 9, 6, 4, 3, 2, 1, 0};
  for (int b = 0; b < 6; ++b)
    for (int j = 0; j < 8; ++j) {
      int d = closeness[j];
      // The growing part vanishes for b = 0 and 1, leaving only closeness. For b = 3 and j = 3, f
      // is 6, so enemy is 456 and own 240; with d = 4 the entries become 491 and -174, each
      // division dropping its remainder toward zero.
      double f = (std::sqrt(double(j + 1)) - 1) * b * (b - 1);
      int enemy = int(std::trunc(76 * f + 0.5));
      int own = int(std::trunc(40 * f + 0.5));
      passed_king_distance[0][b][j] = ((enemy - 30 * d) * 32 / 35) * 8 / 5;
      passed_king_distance[1][b][j] = ((30 * d - own) * 32 / 35) * 8 / 5;
    }
}

void init_eval_constants() {
  static const int file_bonus[8] = {86, 28, -28, -86, -86, -28, 28, 86};
  for (int f = 0; f < 8; ++f) passed_file_bonus[f] = make_packed(0, file_bonus[f]);

  static const int threats[3][7][2] = {
      {{0, 0}, {0, 0}, {0, 0}, {996, 628}, {750, 593}, {1248, 1024}, {1171, 1017}},
      {{0, 0}, {0, 0}, {11, 176}, {257, 200}, {264, 220}, {425, 524}, {300, 600}},
      {{0, 0}, {0, 0}, {8, 132}, {236, 305}, {236, 289}, {11, 180}, {204, 233}},
  };
  for (int k = 0; k < 8; ++k) {
    // The source rows stop at index 6, so entry 7 is set to zero instead of being read.
    pawn_threat_bonus[k] = k < 7 ? make_packed(threats[0][k][0], threats[0][k][1]) : 0;
    minor_threat_bonus[k] = k < 7 ? make_packed(threats[1][k][0], threats[1][k][1]) : 0;
    rook_threat_bonus[k] = k < 7 ? make_packed(threats[2][k][0], threats[2][k][1]) : 0;
  }

  static const char* const block_white[][2] = {{"a1", "b2"}, {"b1", "c2"}, {"g1", "f2"}, {"h1", "g2"}, {"a2", "b3"},
                                                {"h2", "g3"}, {"a6", "b5"}, {"h6", "g5"}, {"a7", "b6"}, {"h7", "g6"},
                                                {"a8", "b7"}, {"b8", "c7"}, {"g8", "f7"}, {"h8", "g7"}};
  // Squares are absolute, not mirrored. The lists differ in one pair of entries: white has a6 and
  // h6 where black has a3 and h3. The second-square table is shared by both colours, so it covers
  // all four.
  static const char* const block_black[][2] = {{"a1", "b2"}, {"b1", "c2"}, {"g1", "f2"}, {"h1", "g2"}, {"a2", "b3"},
                                                {"h2", "g3"}, {"a3", "b4"}, {"h3", "g4"}, {"a7", "b6"}, {"h7", "g6"},
                                                {"a8", "b7"}, {"b8", "c7"}, {"g8", "f7"}, {"h8", "g7"}};
  static const char* const second[][2] = {{"a1", "b3"}, {"b1", "b3"}, {"g1", "g3"}, {"h1", "g3"},
                                          {"a2", "c2"}, {"h2", "f2"}, {"a3", "c3"}, {"h3", "f3"},
                                          {"a6", "c6"}, {"h6", "f6"}, {"a7", "c7"}, {"h7", "f7"},
                                          {"a8", "b6"}, {"b8", "b6"}, {"g8", "g6"}, {"h8", "g6"}};
  for (int sq = 0; sq < 64; ++sq) {
    trapped_bishop_block[0][sq] = trapped_bishop_block[1][sq] = trapped_bishop_second[sq] = 0;
    int r = sq >> 3;
    // The rank limits keep the shift on the board: from rank index 4 the highest target is 39 + 24
    // = 63. A white bishop on e2 looks at e5.
    knight_three_ahead[0][sq] = (r >= 1 && r <= 4) ? Bitboard(1) << (sq + 24) : 0;
    knight_three_ahead[1][sq] = (r >= 3 && r <= 6) ? Bitboard(1) << (sq - 24) : 0;
  }
  set_pairs(trapped_bishop_block[0], block_white, 14);
  set_pairs(trapped_bishop_block[1], block_black, 14);
  set_pairs(trapped_bishop_second, second, 16);
}

namespace {
// The masks and small constant tables are ready before main runs.
const bool eval_constants_ready = (init_eval_constants(), true);
}  // namespace

void reinit_parameter_tables() {
  // This rebuilds weights, curves and bonuses but leaves the masks and threat tables from
  // init_eval_constants as they are.
  init_eval_tables();
  init_pawn_tables();
  empty_table_init();
}
