// Endgame scaling functions. Every rule is written for the strong side playing up the board as white;
// a View turns the real board into that frame (ranks flipped for a black strong side, files mirrored
// where a rule normalises on a piece), so both colour instances run the very same code.
#include "eval/scaling.h"

#include "board/bitboard.h"
#include "eval/kpk.h"

namespace {

constexpr Bitboard flip_files(Bitboard b) {
  b = ((b >> 1) & 0x5555555555555555ull) | ((b & 0x5555555555555555ull) << 1);
  b = ((b >> 2) & 0x3333333333333333ull) | ((b & 0x3333333333333333ull) << 2);
  b = ((b >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((b & 0x0F0F0F0F0F0F0F0Full) << 4);
  return b;
}

constexpr int sq_of(int file, int rank) { return rank * 8 + file; }
// a1 counts as dark. Flipping either the ranks or the files changes a square's colour, so only
// squares read under the same flip may be compared.
constexpr bool is_dark(int sq) { return ((file_of(sq) + rank_of(sq)) & 1) == 0; }
constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }
constexpr int file_distance(int a, int b) { return file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a); }
inline int dist(int a, int b) { return distance[a][b]; }

// Numbered rank * 8 + file, so a comparison such as ks > D5 means e5 to h5 or any higher rank.
enum : int { A1 = 0, C1 = 2, A2 = 8, C2 = 10, F2 = 13, H2 = 15, H3 = 23, C4 = 26, H4 = 31, C5 = 34, D5 = 35,
             B5 = 33, H5 = 39, B6 = 41, C6 = 42, D6 = 43, G6 = 46, H6 = 47, A6 = 40, A7 = 48, B7 = 49,
             C7 = 50, D7 = 51, G7 = 54, H7 = 55, A8 = 56, B8 = 57, C8 = 58, F8 = 61, G8 = 62, H8 = 63 };

// The strong side's frame. flip is XORed into every real square: 56 flips the ranks, 7 mirrors the files.
template <Colour S>
struct View {
  static constexpr Colour W = Colour(S ^ 1);
  const Position& pos;
  int flip = S == WHITE ? 0 : 56;

  explicit View(const Position& p) : pos(p) {}

  int sq(int real) const { return real ^ flip; }
  Bitboard bb(Bitboard b) const {
    if (flip & 56) b = __builtin_bswap64(b);
    if (flip & 7) b = flip_files(b);
    return b;
  }
  // Mirrors the files when the given frame square stands on files e to h.
  void normalise_on(int& frame_sq) {
    if (file_of(frame_sq) >= 4) {
      // Squares and sets read through the view from here on come out mirrored, while those read
      // earlier do not, so a rule normalises before its other reads or mirrors the earlier values
      // by hand.
      flip ^= 7;
      frame_sq ^= 7;
    }
  }
  // Takes the first entry of the piece list without looking at the count, so a rule should ask
  // only for pieces its material guarantees.
  int first(Colour side, int kind) const { return sq(pos.squares_by_code[make_piece(side, kind)][0]); }
  int king(Colour side) const { return first(side, KING); }
  Bitboard pieces(Colour side, int kind) const { return bb(pos.bb_by_code[make_piece(side, kind)]); }
  Bitboard occupied() const { return bb(pos.occupied()); }
  int count(Colour side, int kind) const { return pos.count_by_code[make_piece(side, kind)]; }
  bool strong_to_move() const { return pos.side_to_move == S; }
  int tempo() const { return strong_to_move() ? 1 : 0; }
  bool in_check() const { return pos.state->checkers != 0; }
};

}  // namespace

template <Colour S>
int kpkp_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN);
  v.normalise_on(p);
  if (rank_of(p) >= 4 && file_of(p) != 0) return SCALE_NO_OPINION;
  // The probe sees only the strong pawn and the two kings. If that ending is not won, the rule
  // takes the one with an extra enemy pawn as drawn too.
  if (kpk_probe(Square(v.king(S)), Square(p), Square(v.king(v.W)), v.strong_to_move() ? 0 : 1))
    return SCALE_NO_OPINION;
  return 0;
}

template <Colour S>
int rook_file_pawns_scale(const Position& pos) {
  View<S> v(pos);
  Bitboard pawns = v.pieces(S, PAWN);
  int kw = v.king(v.W);
  // Any pawn on the defending king's rank or beyond leaves the ending alone.
  if (pawns & ~forward_ranks[BLACK][rank_of(kw)]) return SCALE_NO_OPINION;
  int rook_file;
  if ((pawns & ~file_mask[0]) == 0) rook_file = 0;
  else if ((pawns & ~file_mask[7]) == 0) rook_file = 7;
  else return SCALE_NO_OPINION;
  int fd = file_of(kw) > rook_file ? file_of(kw) - rook_file : rook_file - file_of(kw);
  return fd <= 1 ? 0 : SCALE_NO_OPINION;
}

template <Colour S>
int knpk_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN);
  v.normalise_on(p);
  if (p != A7) return SCALE_NO_OPINION;
  int kw = v.king(v.W);
  if (dist(A8, kw) <= 1) return 0;
  if (v.king(S) != A8) return SCALE_NO_OPINION;
  if (kw == C7 || kw == C8) {
    // A knight attacks only squares of the colour opposite its own and changes colour with each
    // move. With the strong king shut in on a8, a king to move from c7 wants c8; a knight standing
    // on c8's colour cannot guard it, so the result is 0. With the strong side to move, knight and
    // king must share a colour instead.
    bool other_colour = is_dark(v.first(S, KNIGHT)) != is_dark(kw);
    return other_colour == !v.strong_to_move() ? 0 : SCALE_NO_OPINION;
  }
  return SCALE_NO_OPINION;
}

template <Colour S>
int kqkp_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(v.W, PAWN);
  if (p != A2 && p != C2 && p != F2 && p != H2) return SCALE_NO_OPINION;
  // Mirroring first is harmless: every rule before the normalising step is symmetric in the files.
  v.normalise_on(p);
  int ks = v.king(S), kw = v.king(v.W), q = v.first(S, QUEEN);
  Bitboard occ = v.occupied();
  Bitboard a = rook_attacks(Square(q), occ) | bishop_attacks(Square(q), occ) | step_attacks[W_KING][ks];
  // If the strong side can capture the pawn at once, the defending king must be next to it;
  // otherwise two steps will do.
  int f = v.strong_to_move() && (a & bit(p)) ? 1 : 2;
  int promo = file_of(p);
  if (q == promo) return SCALE_NO_OPINION;
  if (rank_of(kw) > f) return SCALE_NO_OPINION;
  // a1 is two steps from c2, but a queen capturing there stalemates the king, so this case passes
  // even when f is 1.
  if (dist(kw, p) > f && !(p == C2 && kw == A1)) return SCALE_NO_OPINION;
  if (p == A2) {
    if (file_of(ks) >= 5 || ks > D5) return 0;
    if (v.in_check() || v.strong_to_move()) return SCALE_NO_OPINION;
    if (dist(A1, kw) == 1) return 0;
    if (file_of(q) == 0) return SCALE_NO_OPINION;
    return (a & bit(A1)) ? SCALE_NO_OPINION : 0;
  }
  // The limit depends on where the defending king stands. A strong king on e4 (28) is far enough
  // away against a king on the a- or b-file, being above C4 (26), but not against one further
  // right, where the limit is D5 (35).
  if (file_of(kw) >= 2) {
    if (file_of(ks) == 7 || ks > D5) return 0;
  } else {
    if (file_of(ks) >= 5 || ks > C4) return 0;
  }
  if (v.in_check() || v.strong_to_move()) return SCALE_NO_OPINION;
  if (dist(C1, kw) == 1) return 0;
  if (file_of(q) == 2) return SCALE_NO_OPINION;
  return (a & bit(C1)) ? SCALE_NO_OPINION : 0;
}

template <Colour S>
int krkp_scale(const Position& pos) {
  View<S> v(pos);
  int ks = v.king(S), kw = v.king(v.W), p = v.first(v.W, PAWN), r = v.first(S, ROOK);
  // This pawn belongs to the weak side and runs down the frame, so its rank is also its number of
  // single steps to promotion.
  int q = rank_of(p);
  int promo = file_of(p);
  int tempo = v.tempo();
  int lowest_king_rank = rank_of(ks) > 0 ? rank_of(ks) - 1 : 0;
  if (lowest_king_rank < q) return SCALE_NO_OPINION;
  if (q >= 3 && rank_of(kw) > q) return SCALE_NO_OPINION;
  Bitboard attackers = step_attacks[W_KING][ks] | rook_attacks(Square(r), v.occupied());
  int f = v.strong_to_move() && (attackers & bit(p)) ? 1 : 2;
  if (dist(kw, p) > f) return SCALE_NO_OPINION;
  // Weighs both kings' distances to the promotion square. With the weak pawn on d3, its king on
  // c3, the rook on h8 and the strong king on g7 to move, d = 2 + 2 + 0 - 2 = 2 and u = 6 - 1 = 5.
  // Since u exceeds d, and the weak king is 1 from the pawn against 4 - 1 = 3, the result is 0.
  int d = dist(kw, promo) + q + (file_of(r) == file_of(p) ? 1 : 0) - 2;
  int u = dist(ks, promo) - tempo;
  int pf = file_of(p), fs = file_of(ks), fw = file_of(kw);
  // On the same side of the pawn, a weak king no higher than the strong one gets in its way. That
  // costs one extra move, or two when it stands between the strong king and the pawn's file.
  bool same_side = (fs < pf && fw < pf) || (fs > pf && fw > pf);
  if (same_side && rank_of(kw) <= rank_of(ks)) {
    u += 1;
    if ((fw > fs && fw < pf) || (fw < fs && fw > pf)) u += 1;
  }
  if (u <= d) return SCALE_NO_OPINION;
  if (dist(kw, p) < dist(ks, p) - tempo) return 0;
  if (q < rank_of(ks) - tempo) return 0;
  return SCALE_NO_OPINION;
}

template <Colour S>
int krpkr_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN);
  v.normalise_on(p);
  int ks = v.king(S), kw = v.king(v.W), rs = v.first(S, ROOK), rw = v.first(v.W, ROOK);
  int r = rank_of(p), f = file_of(p);
  int promo = sq_of(f, 7);
  int tempo = v.tempo();
  bool strong_moves = v.strong_to_move();

  // The first rule that matches decides, so order matters: the drawing set-ups come before the
  // graded values.
  if (r >= 5) {
    if (r == 5 && dist(kw, promo) <= 1 && rank_of(ks) + tempo <= 5) {
      if (rank_of(rw) == 0) return 0;
      if (!strong_moves && file_distance(rw, p) > 2) return 0;
    } else if (kw == promo && rank_of(rw) == 0 && (!strong_moves || dist(ks, p) >= 2)) {
      return 0;
    }
  }
  // The weak rook on the sixth rank bars the strong king. With the pawn no further than the third
  // rank it need not be there yet, provided the strong rook does not hold that rank.
  if (r <= 4 && dist(kw, promo) <= 1 && rank_of(ks) <= 4 &&
      (rank_of(rw) == 5 || (r <= 2 && rank_of(rs) != 5)))
    return 0;
  if (p == A7 && rs == A8 && (kw == G7 || kw == H7) && file_of(rw) == 0 &&
      (rank_of(rw) <= 2 || file_of(ks) >= 3 || rank_of(ks) <= 4))
    return 0;
  if (r <= 4 && kw == p + 8 && dist(ks, p) - tempo >= 2 && dist(ks, rw) - tempo >= 2) return 0;
  if (r == 6 && f != 0 && file_of(rs) == f && rs != promo) {
    if (dist(ks, promo) < dist(kw, promo) - 2 + tempo && dist(ks, promo) < dist(kw, rs) + tempo)
      return 200 - 3 * dist(ks, promo);
  }
  // On a shared file the smaller square number is the lower rank, so rs < p means the rook is
  // behind its pawn. A pawn on the fifth rank with its king two steps from promotion gives 200 - 6
  // - 36 = 158.
  if (f != 0 && file_of(rs) == f && rs < p && dist(ks, promo) < dist(kw, promo) - 2 + tempo &&
      dist(ks, p + 8) < dist(kw, p + 8) - 2 + tempo) {
    int reach = dist(ks, promo) > dist(ks, p + 8) ? dist(ks, promo) : dist(ks, p + 8);
    if (dist(kw, rs) + tempo >= 3 || reach < dist(kw, rs) + tempo)
      return 200 - 3 * dist(ks, promo) - 12 * dist(p, promo);
  }
  if (r <= 3 && kw > p) {
    if (file_of(kw) == f) return 16;
    if (file_distance(kw, p) == 1 && dist(ks, kw) > 2) return 38 - 3 * dist(ks, kw);
  }
  return SCALE_NO_OPINION;
}

template <Colour S>
int krppkrp_scale(const Position& pos) {
  static constexpr int by_rank[8] = {0, 14, 16, 22, 33, 69, 0, 0};
  View<S> v(pos);
  int p1 = v.pos.squares_by_code[make_piece(S, PAWN)][0];
  int p2 = v.pos.squares_by_code[make_piece(S, PAWN)][1];
  p1 = v.sq(p1);
  p2 = v.sq(p2);
  Bitboard theirs = v.pieces(v.W, PAWN);
  // Each strong pawn needs an enemy pawn ahead on its own or a neighbouring file. A pawn on the
  // seventh rank has only the last rank ahead, where no pawn can stand, so it leaves here and
  // by_rank entries 6 and 7 are not reached.
  if (!(theirs & passed_pawn_mask[WHITE][p1]) || !(theirs & passed_pawn_mask[WHITE][p2])) return SCALE_NO_OPINION;
  int kw = v.king(v.W);
  if (file_distance(kw, p1) > 1 || file_distance(kw, p2) > 1) return SCALE_NO_OPINION;
  int r = rank_of(p1) > rank_of(p2) ? rank_of(p1) : rank_of(p2);
  if (rank_of(kw) > r) return by_rank[r];
  return SCALE_NO_OPINION;
}

template <Colour S>
int kbpkb_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN), bs = v.first(S, BISHOP), bw = v.first(v.W, BISHOP);
  int ks = v.king(S), kw = v.king(v.W);
  Bitboard occ = v.occupied();
  Bitboard bw_att = bishop_attacks(Square(bw), occ);
  if (!v.strong_to_move() && (bw_att & bit(p))) return 0;

  if (is_dark(bs) != is_dark(bw)) {
    if (rank_of(p) <= 4) return 0;
    Bitboard front = forward_file[WHITE][p];
    if ((front & bit(kw)) && is_dark(kw) != is_dark(bs)) return 0;
    // With opposite-coloured bishops and the pawn past the fifth rank, the defending bishop must
    // stand on the path or attack it. When the strong side is to move, that bishop must also not
    // be capturable.
    if (!((bw_att | bit(bw)) & front)) return SCALE_NO_OPINION;
    if (!v.strong_to_move()) return 0;
    Bitboard hits = step_attacks[W_KING][ks] | step_attacks[W_PAWN][p] | bishop_attacks(Square(bs), occ);
    return (hits & bit(bw)) ? SCALE_NO_OPINION : 0;
  }

  // A file mirror changes square colours, so below this point both bishops count as dark. Only p,
  // ks and kw are mirrored by hand; bs, bw, occ and bw_att keep the old frame and must not be
  // mixed with them.
  if (!is_dark(bs)) {
    v.flip ^= 7;
    p ^= 7;
    ks ^= 7;
    kw ^= 7;
  }
  if ((forward_file[WHITE][p] & bit(kw)) && !is_dark(kw)) return 0;
  if (!(dist(kw, p) == 1 && rank_of(kw) < rank_of(p))) return SCALE_NO_OPINION;
  int fd = file_distance(kw, ks);
  if (v.strong_to_move() ? fd > 0 : fd > 1) return SCALE_NO_OPINION;
  // The table is not symmetric in the files, so it may be read only in the frame chosen above. A
  // set bit for the pawn's file means no opinion.
  static constexpr uint8_t holding_files[8] = {0, 0, 0, 0x80, 0xC1, 0xE3, 0xF7, 0};
  if (holding_files[rank_of(p)] & (1u << file_of(p))) return SCALE_NO_OPINION;
  return 0;
}

template <Colour S>
int kbppkb_scale(const Position& pos) {
  View<S> v(pos);
  int bs = v.first(S, BISHOP), bw = v.first(v.W, BISHOP), kw = v.king(v.W);
  if (is_dark(bs) == is_dark(bw)) return SCALE_NO_OPINION;
  int p1 = v.sq(pos.squares_by_code[make_piece(S, PAWN)][0]);
  int p2 = v.sq(pos.squares_by_code[make_piece(S, PAWN)][1]);
  int front = rank_of(p1) > rank_of(p2) ? p1 : p2;
  int other = front == p1 ? p2 : p1;
  // These are the two squares to block: the one ahead of the leading pawn, and the one on the
  // other pawn's file at the leader's rank. Pawns on e5 and d4 give e6 and d5; a king on e6
  // against a dark bishop then draws if its own bishop stands on or attacks d5.
  int b1 = front + 8;
  int b2 = sq_of(file_of(other), rank_of(front));
  Bitboard bw_att = bishop_attacks(Square(bw), v.occupied());
  if (file_of(p1) == file_of(p2)) {
    if (file_of(kw) == file_of(b1) && rank_of(kw) >= rank_of(b1) && is_dark(kw) != is_dark(bs)) return 0;
    return SCALE_NO_OPINION;
  }
  if (file_distance(p1, p2) == 1) {
    if (kw == b1 && is_dark(b1) != is_dark(bs)) {
      int rank_gap = rank_of(p1) > rank_of(p2) ? rank_of(p1) - rank_of(p2) : rank_of(p2) - rank_of(p1);
      if (bw == b2 || (bw_att & bit(b2)) || rank_gap >= 2) return 0;
      return SCALE_NO_OPINION;
    }
    if (kw == b2 && is_dark(b2) != is_dark(bs)) {
      if (bw == b1 || (bw_att & bit(b1))) return 0;
      return SCALE_NO_OPINION;
    }
  }
  return SCALE_NO_OPINION;
}

template <Colour S>
int knpkb_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN);
  if (bishop_attacks(Square(v.first(v.W, BISHOP)), v.occupied()) & forward_file[WHITE][p])
    return 2 * dist(v.king(v.W), p);
  return SCALE_NO_OPINION;
}

template <Colour S>
int kbpkn_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN), kw = v.king(v.W);
  if (!(forward_file[WHITE][p] & bit(kw))) return SCALE_NO_OPINION;
  // A bishop never reaches squares of the other colour, so it cannot drive such a king away. On
  // the bishop's own colour the king holds only below the seventh rank.
  if (is_dark(kw) != is_dark(v.first(S, BISHOP))) return 0;
  if (rank_of(kw) >= 6) return SCALE_NO_OPINION;
  return 0;
}

template <Colour S>
int krpkb_scale(const Position& pos) {
  View<S> v(pos);
  int p = v.first(S, PAWN);
  if (file_of(p) != 0 && file_of(p) != 7) return SCALE_NO_OPINION;
  int kw = v.king(v.W), ks = v.king(S), bw = v.first(v.W, BISHOP);
  int promo = sq_of(file_of(p), 7);
  if (rank_of(p) == 4) {
    if (is_dark(p) != is_dark(bw)) return SCALE_NO_OPINION;
    int d = dist(promo, kw);
    if (d > 2) return 75;
    if (d >= 1) return 38;
    return (file_of(kw) == file_of(ks) && rank_of(kw) == rank_of(ks) + 2) ? 75 : 38;
  }
  if (rank_of(p) == 5) {
    if (dist(promo, kw) > 1) return SCALE_NO_OPINION;
    // Attacks on an empty board are used, so pieces between the bishop and the square ahead of the
    // pawn do not matter.
    if (!(empty_board_attacks[BISHOP][bw] & bit(p + 8))) return SCALE_NO_OPINION;
    if (file_distance(bw, p) >= 2) return 12;
    return SCALE_NO_OPINION;
  }
  return SCALE_NO_OPINION;
}

template <Colour S>
int kqkrp_scale(const Position& pos) {
  View<S> v(pos);
  const Colour w = v.W;
  // Only king and queen against king, one rook and pawns; any other material is not this ending.
  Bitboard strong_rest = pos.bb_by_colour[S] ^ pos.bb_by_code[make_piece(S, KING)] ^ pos.bb_by_code[make_piece(S, QUEEN)];
  Bitboard weak_rest = pos.bb_by_colour[w] ^ pos.bb_by_code[make_piece(w, KING)] ^ pos.bb_by_code[make_piece(w, ROOK)] ^
                       pos.bb_by_code[make_piece(w, PAWN)];
  if (strong_rest || weak_rest || v.count(S, QUEEN) != 1 || v.count(w, ROOK) != 1 || v.count(w, PAWN) == 0)
    return SCALE_NO_OPINION;
  int kw = v.king(w), ks = v.king(S), rw = v.first(w, ROOK);
  if (!(rank_of(kw) >= 6 && rank_of(ks) <= 4 && rank_of(rw) == 5)) return 75;
  // A pawn attack taken upwards from the rook gives the squares from which a weak pawn, moving
  // down, protects it. One such pawn next to its king and off the edge files completes the
  // fortress.
  Bitboard defenders = v.pieces(w, PAWN) & ~file_mask[0] & ~file_mask[7] & step_attacks[W_KING][kw] &
                       step_attacks[W_PAWN][rw];
  return defenders ? 0 : 75;
}

template <Colour S>
int bishop_pawns_scale(const Position& pos) {
  View<S> v(pos);
  if (v.count(S, PAWN) == 0) return SCALE_NO_OPINION;
  int kw = v.king(v.W), ks = v.king(S);
  Bitboard ours = v.pieces(S, PAWN);
  int b = v.first(S, BISHOP);
  if (v.count(S, PAWN) == 1 && !v.strong_to_move()) {
    Bitboard guarded = bishop_attacks(Square(b), v.occupied()) | step_attacks[W_KING][ks];
    if (ours & step_attacks[W_KING][kw] & ~guarded) return 0;
  }
  // Mirroring puts the bishop on light squares, so the dark corner h8 is the one it cannot
  // control. The values above were read under the old flip and are changed by hand; Q and p0 are
  // read afterwards and come out mirrored.
  if (is_dark(b)) {
    v.flip ^= 7;
    kw ^= 7;
    ks ^= 7;
    b ^= 7;
    ours = flip_files(ours);
  }
  const Bitboard P = ours;
  const Bitboard Q = v.pieces(v.W, PAWN);
  const Bitboard Z = step_attacks[W_KING][kw] | bit(kw);
  int p0 = v.first(S, PAWN);
  const int tempo = v.tempo();
  const Bitboard h_file = file_mask[7];

  bool all_on_h = (P & ~h_file) == 0;
  // Picks the entry point: 4, for h-pawns only, runs on through 5 and 6, a lone pawn elsewhere
  // starts at 6, and several pawns not all on the h-file go straight to the shared tests at the
  // end.
  int step;
  if (v.count(S, PAWN) == 1) step = all_on_h ? 4 : 6;
  else if (all_on_h) {
    step = 4;
    p0 = -1;
  } else step = 7;

  if (step == 4) {
    if (Z & bit(H8)) {
      if (!((P & bit(H5)) && (Q & bit(H6)) && (Q & bit(G7)))) return 0;
    } else if (!(Q & file_mask[6])) {
      if (dist(G7, kw) < dist(G7, ks) + 1 - tempo) {
        int highest = msb(P);
        // With the highest pawn on h4 and the strong side to move, the limit is 7 - 3 - 1 = 3, so
        // the king must be two steps from h8; nearer kings took the branch above.
        if (dist(H8, kw) < 7 - rank_of(highest) - tempo) return 25;
      }
    }
    step = 5;
  }
  if (step == 5) {
    if ((P & ~(bit(H2) | bit(H3))) == 0 && (Q & bit(H4))) return 25;
    step = 6;
  }
  if (step == 6) {
    if (p0 == G6 && b == H7 && (Z & bit(H8))) return 0;
  }

  const Bitboard a_file = file_mask[0], b_file = file_mask[1];
  if ((P & ~a_file) == 0 && (P & bit(A6)) && (Q & bit(A7)) && (Z & bit(B8))) {
    Bitboard qb = Q & b_file;
    if (!qb) return 0;
    int highest_b = msb(qb);
    int lowest_a = lsb(P);
    // When the highest b-pawn is level with or below the lowest a-pawn, no a-pawn can capture it
    // to open the position: against a lowest pawn on a3, b3 draws and b4 does not.
    if (rank_of(highest_b) <= rank_of(lowest_a)) return 0;
  }
  if ((P & ~file_mask[6]) == 0 && (P & bit(G6)) && (Q & bit(G7)) && (Z & (bit(F8) | bit(G8)))) return 0;
  if (p0 == B6 && (Q & bit(B7)) && (Z & (bit(B8) | bit(C8)))) return 0;
  if (P == (bit(B5) | bit(A6))) {
    // Weak pawns outside the zone are ignored, but inside it they must be exactly the two named
    // below.
    const Bitboard zone = bit(B6) | bit(C6) | bit(A7) | bit(B7) | bit(C7);
    if ((Q & zone) == (bit(B6) | bit(A7))) return (Z & bit(B8)) ? 0 : SCALE_NO_OPINION;
    return SCALE_NO_OPINION;
  }
  if (P == (bit(C4) | bit(B5) | bit(A6))) {
    const Bitboard zone = bit(C5) | bit(D5) | bit(B6) | bit(C6) | bit(D6) | bit(A7) | bit(B7) | bit(C7) | bit(D7);
    if ((Q & zone) == (bit(C5) | bit(B6) | bit(A7))) return (Z & bit(B8)) ? 0 : SCALE_NO_OPINION;
    return SCALE_NO_OPINION;
  }
  return SCALE_NO_OPINION;
}

// The rules are templates defined in this source file, so other units link against these explicit
// instances; a new rule needs its own line in the list.
#define TALVERO_SCALING_INSTANCES(name) \
  template int name<WHITE>(const Position&); \
  template int name<BLACK>(const Position&);
TALVERO_SCALING_INSTANCES(bishop_pawns_scale)
TALVERO_SCALING_INSTANCES(kqkrp_scale)
TALVERO_SCALING_INSTANCES(rook_file_pawns_scale)
TALVERO_SCALING_INSTANCES(kpkp_scale)
TALVERO_SCALING_INSTANCES(kqkp_scale)
TALVERO_SCALING_INSTANCES(krkp_scale)
TALVERO_SCALING_INSTANCES(krpkr_scale)
TALVERO_SCALING_INSTANCES(krppkrp_scale)
TALVERO_SCALING_INSTANCES(kbpkb_scale)
TALVERO_SCALING_INSTANCES(kbppkb_scale)
TALVERO_SCALING_INSTANCES(knpk_scale)
TALVERO_SCALING_INSTANCES(knpkb_scale)
TALVERO_SCALING_INSTANCES(kbpkn_scale)
TALVERO_SCALING_INSTANCES(krpkb_scale)
#undef TALVERO_SCALING_INSTANCES
