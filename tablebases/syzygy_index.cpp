/*
 * Numbers positions for the table files. The lookup arrays must be initialised before any table is
 * set up or position encoded. Setup splits a sub-table's pieces into groups and gives each a
 * factor, the product of the sizes of the groups placed before it. Encoding first mirrors the
 * board into a standard orientation, then adds up each group's own number times its factor. The
 * squares must be given in the order of the sub-table's pieces, and the encoders change them in
 * place.
 */
#include "tablebases/syzygy_index.h"

#include <algorithm>

namespace {

uint64_t binomial[TB_MAX_PIECES + 1][65];
int triangle[64];       // number of the leading square in the a1-d1-d4 triangle, -1 elsewhere
int below_diagonal[64];  // position of a square with rank < file, -1 elsewhere
int king_pair[10][64];   // pawnless two-king leading value, -1 when undefined
// The first subscript is the number of leading pawns minus 1, that is, the pawns besides the
// first.
uint64_t pawn_index[TB_MAX_PIECES][24];   // leading-pawn base value by flap
uint64_t pawn_factor[TB_MAX_PIECES][4];   // leading-pawn group size by file class
// The six squares below the diagonal come first and the four on it get numbers 6 to 9; the king
// pairs rely on that split.
const int triangle_square[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};

int file_of_sq(int s) { return s & 7; }
int rank_of_sq(int s) { return s >> 3; }
bool on_diagonal(int s) { return file_of_sq(s) == rank_of_sq(s); }
int diagonal_number(int s) { return file_of_sq(s); }

// Ranks pawn squares from 47 down to 0, outer files and low ranks highest, and a left-hand file
// one above its mirror: a2 is 47, h2 46, a3 45 and e7 0.
int ptwist(int s) {
  const int f = file_of_sq(s), fx = std::min(f, 7 - f), y = rank_of_sq(s);
  return 47 - 12 * fx - 2 * (y - 1) - (f >= 4 ? 1 : 0);
}
// Undoes tb_pawn_flap for files a to d: 7 gives square 17 (b3), whose flap is 6 + 2 - 1 = 7.
int invflap(int j) { return 8 * (j % 6 + 1) + j / 6; }

// Value of an ordinary group: squares ranked among those not taken by the earlier pieces.
uint64_t group_value(const uint8_t* pos, int start, int len, int skip_base, int earlier_from) {
  uint8_t q[TB_MAX_PIECES];
  for (int m = 0; m < len; ++m) {  // insertion sort: at most seven squares
    int j = m;
    for (; j > 0 && q[j - 1] > pos[start + m]; --j) q[j] = q[j - 1];
    q[j] = pos[start + m];
  }
  uint64_t v = 0;
  for (int m = 0; m < len; ++m) {
    int r = q[m] - skip_base;
    for (int i = earlier_from; i < start; ++i) r -= pos[i] < q[m];
    v += tb_binomial(r, m + 1);
  }
  return v;
}

}  // namespace

uint64_t tb_binomial(int n, int k) {
  if (n < 0 || k < 0 || k > TB_MAX_PIECES || n > 64) return 0;
  return binomial[k][n];
}

int tb_pawn_flap(int sq) {
  const int f = file_of_sq(sq);
  return 6 * std::min(f, 7 - f) + rank_of_sq(sq) - 1;
}
int tb_file_class(int sq) { return std::min(file_of_sq(sq), 7 - file_of_sq(sq)); }

void init_syzygy_index_tables() {
  for (int k = 0; k <= TB_MAX_PIECES; ++k)
    for (int n = 0; n <= 64; ++n) binomial[k][n] = k == 0 ? 1 : (n == 0 ? 0 : binomial[k - 1][n - 1] + binomial[k][n - 1]);

  std::fill(triangle, triangle + 64, -1);
  for (int t = 0; t < 10; ++t) triangle[triangle_square[t]] = t;
  int n = 0;
  for (int s = 0; s < 64; ++s) below_diagonal[s] = rank_of_sq(s) < file_of_sq(s) ? n++ : -1;

  for (auto& row : king_pair) std::fill(row, row + 64, -1);
  const auto apart = [](int a, int b) {
    return std::max(std::abs(file_of_sq(a) - file_of_sq(b)), std::abs(rank_of_sq(a) - rank_of_sq(b))) > 1;
  };
  n = 0;
  // Pairs with the first king on the diagonal are numbered only for a second king below it, since
  // reflection brings the others there. Pairs with both kings on the diagonal follow at the end.
  // Touching kings keep -1.
  for (int t = 0; t < 10; ++t)
    for (int k2 = 0; k2 < 64; ++k2) {
      if (!apart(triangle_square[t], k2)) continue;
      if (t >= 6 && rank_of_sq(k2) >= file_of_sq(k2)) continue;
      king_pair[t][k2] = n++;
    }
  for (int t = 6; t < 10; ++t)
    for (int k2 = 0; k2 < 64; k2 += 9)
      if (apart(triangle_square[t], k2)) king_pair[t][k2] = n++;

  for (int k = 0; k < TB_MAX_PIECES; ++k) {
    for (int f = 0; f < 4; ++f) {
      // The sum restarts on every file because each file has its own sub-table. A leading pawn
      // leaves C(ptwist, k) ways to place the other k on lower-ranked squares; for k = 1 the
      // a-file holds 47 + 45 + 43 + 41 + 39 + 37 = 252.
      uint64_t sum = 0;
      for (int r = 0; r < 6; ++r) {
        pawn_index[k][6 * f + r] = sum;
        sum += tb_binomial(ptwist(invflap(6 * f + r)), k);
      }
      pawn_factor[k][f] = sum;
    }
  }
}

bool setup_sub_table_groups(SubTable& s, const TableFile& t) {
  const bool pawns = t.files == 4;
  const int n = [&] {
    int c = 0;
    while (c < TB_MAX_PIECES && s.pieces[c]) ++c;
    return c;
  }();
  int g = 0, i = 0;
  const int lead = pawns ? t.lead_pawns : t.lead_len;
  s.group_start[g] = 0;
  s.group_len[g++] = uint8_t(lead);
  i = lead;
  if (pawns && t.second_pawns) {
    s.group_start[g] = uint8_t(i);
    s.group_len[g++] = uint8_t(t.second_pawns);
    i += t.second_pawns;
  }
  const int first_ordinary = g;
  while (i < n) {
    int j = i + 1;
    while (j < n && s.pieces[j] == s.pieces[i]) ++j;
    s.group_start[g] = uint8_t(i);
    s.group_len[g++] = uint8_t(j - i);
    i = j;
  }
  s.group_count = g;

  const auto group_size = [&](int grp) -> uint64_t {
    // The two constants are the numbers of leading values the pawnless encoder can give, for three
    // single pieces and for two kings.
    if (grp == 0) return pawns ? pawn_factor[t.lead_pawns - 1][s.file] : (t.lead_len == 3 ? 31332 : 462);
    if (pawns && t.second_pawns && grp == 1) return tb_binomial(48 - t.lead_pawns, t.second_pawns);
    return tb_binomial(64 - s.group_start[grp], s.group_len[grp]);
  };
  uint64_t f = 1;
  int next = first_ordinary;
  const int order2 = (pawns && t.second_pawns) ? s.order2 : 0xF;
  if (s.order >= g || (order2 != 0xF && (order2 >= g || order2 == s.order))) return false;
  // order and order2 say at which place the leading group and the second pawns enter the product;
  // the rest fill the free places in turn. With three groups, order 1 and no second pawns, group 1
  // gets factor 1, group 0 the size of group 1, and group 2 the product of both.
  for (int k = 0; k < g; ++k) {
    int grp;
    if (k == s.order)
      grp = 0;
    else if (k == order2)
      grp = 1;
    else
      grp = next++;
    // Reached when there are second pawns but order2 is 15: group 1 then gets no place and next
    // runs past the last group.
    if (grp >= g) return false;
    s.factor[grp] = f;
    const uint64_t size = group_size(grp);
    // Dividing the limit instead of multiplying keeps the test itself from overflowing.
    if (size == 0 || f > (uint64_t(1) << 44) / size) return false;
    f *= size;
  }
  s.size = f;
  return true;
}

uint64_t tb_encode_pawnless(const SubTable& s, const TableFile& t, uint8_t* pos) {
  int n = 0;
  while (n < TB_MAX_PIECES && s.pieces[n]) ++n;
  // These flips bring the first piece to files a to d and ranks 1 to 4; all pieces move together
  // so that the position stays equivalent.
  if (file_of_sq(pos[0]) >= 4)
    for (int i = 0; i < n; ++i) pos[i] ^= 7;
  if (rank_of_sq(pos[0]) >= 4)
    for (int i = 0; i < n; ++i) pos[i] ^= 56;
  // The first piece off the diagonal decides, and only if it belongs to the leading group. If it
  // is above, file and rank are exchanged for all pieces: 17 (b3) becomes 10 (c2).
  for (int i = 0; i < n; ++i) {
    if (on_diagonal(pos[i])) continue;
    if (i < t.lead_len && rank_of_sq(pos[i]) > file_of_sq(pos[i]))
      for (int j = 0; j < n; ++j) pos[j] = uint8_t(8 * file_of_sq(pos[j]) + rank_of_sq(pos[j]));
    break;
  }

  uint64_t v;
  if (t.lead_len == 3) {
    const int p0 = pos[0], p1 = pos[1], p2 = pos[2];
    // a and b close the gaps left by earlier pieces, so the second piece has 63 choices and the
    // third 62. The four cases occupy consecutive ranges: 6 * 63 * 62 = 23436, then 4 * 28 * 62
    // more up to 30380, 4 * 7 * 28 more up to 31164, and 4 * 7 * 6 more up to 31332.
    const int a = p1 > p0, b = (p2 > p0) + (p2 > p1);
    if (!on_diagonal(p0))
      v = uint64_t(triangle[p0]) * 3906 + uint64_t(p1 - a) * 62 + uint64_t(p2 - b);
    else if (!on_diagonal(p1))
      v = 23436 + uint64_t(diagonal_number(p0)) * 1736 + uint64_t(below_diagonal[p1]) * 62 + uint64_t(p2 - b);
    else if (!on_diagonal(p2))
      v = 30380 + uint64_t(diagonal_number(p0)) * 196 + uint64_t(diagonal_number(p1) - a) * 28 + uint64_t(below_diagonal[p2]);
    else
      v = 31164 + uint64_t(diagonal_number(p0)) * 42 + uint64_t(diagonal_number(p1) - a) * 6 + uint64_t(diagonal_number(p2) - b);
  } else {
    const int kp = king_pair[triangle[pos[0]]][pos[1]];
    if (kp < 0) return UINT64_MAX;  // kings next to each other: no such position
    v = uint64_t(kp);
  }
  uint64_t idx = v * s.factor[0];
  for (int g = 1; g < s.group_count; ++g) idx += s.factor[g] * group_value(pos, s.group_start[g], s.group_len[g], 0, 0);
  return idx;
}

uint64_t tb_encode_pawns(const SubTable& s, const TableFile& t, uint8_t* pos) {
  int n = 0;
  while (n < TB_MAX_PIECES && s.pieces[n]) ++n;
  // Only files are mirrored, because pawns have a direction. This must come before the sort, as
  // ptwist differs between a square and its mirror.
  if (file_of_sq(pos[0]) >= 4)
    for (int i = 0; i < n; ++i) pos[i] ^= 7;
  const int p0 = t.lead_pawns;
  // The sort leaves pos[0] alone: the caller must already have put the pawn with the highest
  // ptwist there.
  for (int m = 2; m < p0; ++m)  // decreasing ptwist
    for (int j = m; j > 1 && ptwist(pos[j - 1]) < ptwist(pos[j]); --j) std::swap(pos[j - 1], pos[j]);
  uint64_t v = pawn_index[p0 - 1][tb_pawn_flap(pos[0])];
  // With two pawns on a2 and h2 the base is 0 and the second adds C(46,1) = 46, the last of the 47
  // values kept for a2.
  for (int i = 1; i < p0; ++i) v += tb_binomial(ptwist(pos[i]), p0 - i);
  uint64_t idx = v * s.factor[0];
  int g = 1;
  if (t.second_pawns) {
    idx += s.factor[1] * group_value(pos, p0, t.second_pawns, 8, 0);
    g = 2;
  }
  for (; g < s.group_count; ++g) idx += s.factor[g] * group_value(pos, s.group_start[g], s.group_len[g], 0, 0);
  return idx;
}
