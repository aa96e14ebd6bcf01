// Threats, passed pawns, and the outpost, space and blockade group; each written once for a side and
// run for white (added) and black (subtracted).
#include "eval/threats.h"

#include "board/bitboard.h"
#include "eval/params.h"

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;

constexpr PackedScore UNSAFE_PAWN_THREAT = make_packed(398, 291);
constexpr PackedScore HANGING_PIECE = make_packed(267, 118);
constexpr PackedScore KING_THREAT_ONE = make_packed(38, 329);
constexpr PackedScore KING_THREAT_MANY = make_packed(99, 732);
constexpr PackedScore PAWN_PUSH_THREAT = make_packed(172, 80);
constexpr PackedScore KING_NEAR_PROMOTION = make_packed(0, 187);
constexpr PackedScore ROOK_BEHIND_PASSER = make_packed(99, 438);
constexpr PackedScore OUTPOST_UNCONTESTED = make_packed(249, 118);

constexpr int QUEEN_ONLY_WEIGHT = 127;

constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }

template <Colour c>
constexpr Bitboard pawn_attack_set(Bitboard pawns) {
  // The edge files are masked out before the diagonal shifts, or a capture would wrap round the
  // board: a2 is square 8, and 8 + 7 = 15 is h2.
  return c == WHITE ? ((pawns & ~FILE_A) << 7) | ((pawns & ~FILE_H) << 9)
                    : ((pawns & ~FILE_A) >> 9) | ((pawns & ~FILE_H) >> 7);
}

template <Colour c>
constexpr Bitboard push(Bitboard b) {
  return c == WHITE ? b << 8 : b >> 8;
}

// Ranks by the side's own count (index 0 is its back rank).
template <Colour c>
constexpr Bitboard relative_rank_mask(int r) {
  return Bitboard(0xFF) << (8 * (c == WHITE ? r : 7 - r));
}

}  // namespace

template <Colour a>
ScorePair threats_by(const Position& pos, const EvalInfo& info) {
  constexpr Colour d = Colour(a ^ 1);
  PackedSum s;
  const PawnRecord& prec = *info.pawns;
  const Bitboard their_pawns = pos.pieces(make_piece(d, PAWN));
  const Bitboard their_pieces = pos.pieces_of(d) & ~their_pawns;
  const Bitboard our_pawns = pos.pieces(make_piece(a, PAWN));
  const Bitboard wa = info.side_attacks[a] | info.king_zone[a];
  const Bitboard wd = info.side_attacks[d] | info.king_zone[d];

  const Bitboard pawn_hits = prec.pawn_attacks[a] & their_pieces;
  if (pawn_hits) {
    // A pawn is safe when the enemy does not attack it or we cover it. Pieces hit only by unsafe
    // pawns earn one flat bonus together, however many they are, while each piece hit by a safe
    // pawn is paid by its kind.
    const Bitboard safe_pawns = our_pawns & (~wd | wa);
    Bitboard safe_hits = pawn_attack_set<a>(safe_pawns) & pawn_hits;
    if (safe_hits != pawn_hits) s.add(UNSAFE_PAWN_THREAT);
    while (safe_hits) s.add(pawn_threat_bonus[piece_kind(pos.board[pop_lsb(safe_hits)])]);
  }

  const Bitboard defended = their_pieces & prec.pawn_attacks[d];
  // This set takes in pawns while defended does not, so a pawn covered by another pawn earns a
  // minor piece nothing.
  const Bitboard weak = pos.pieces_of(d) & wa & ~prec.pawn_attacks[d];
  if (defended | weak) {
    Bitboard minor_hits = (info.knight_attacks[a] | info.bishop_attacks[a]) & (defended | weak);
    while (minor_hits) s.add(minor_threat_bonus[piece_kind(pos.board[pop_lsb(minor_hits)])]);
    // A queen counts as a rook's target even under pawn cover, anything else only when weak.
    Bitboard rook_hits = (weak | pos.pieces(make_piece(d, QUEEN))) & info.rook_attacks[a];
    while (rook_hits) s.add(rook_threat_bonus[piece_kind(pos.board[pop_lsb(rook_hits)])]);
    s.add_times(HANGING_PIECE, popcount(weak & ~wd));
    const Bitboard king_hits = weak & info.king_zone[a];
    if (king_hits) s.add(more_than_one(king_hits) ? KING_THREAT_MANY : KING_THREAT_ONE);
  }

  const Bitboard empty = ~pos.occupied();
  Bitboard pushes = push<a>(our_pawns & ~relative_rank_mask<a>(6)) & empty;
  // Single steps onto the third rank go on one more square, so e2 reaches e4 only if e3 is empty
  // too. Safety is tested after this step, so an attacked e3 does not rule out e4.
  pushes |= push<a>(pushes & relative_rank_mask<a>(2)) & empty;
  pushes &= ~prec.pawn_attacks[d] & (~wd | wa);
  // Targets our pawns already attack are left out. The count is of targets, so two pushes that hit
  // the same piece score once.
  const Bitboard push_hits = pawn_attack_set<a>(pushes) & pos.pieces_of(d) & ~prec.pawn_attacks[a];
  s.add_times(PAWN_PUSH_THREAT, popcount(push_hits));
  return s.pair();
}

template <Colour c>
ScorePair passed_pawn_terms(const Position& pos, const EvalInfo& info) {
  constexpr Colour d = Colour(c ^ 1);
  PackedSum s;
  Bitboard passed = info.pawns->passed[c];
  if (!passed) return {};
  const PlyState* st = pos.state;
  const bool queens_only = st->non_pawn_weight[WHITE] == QUEEN_ONLY_WEIGHT && st->non_pawn_weight[BLACK] == QUEEN_ONLY_WEIGHT;
  const PackedScore* base = queens_only ? passed_rank_bonus_queens : passed_rank_bonus;
  const Square own_king = pos.king_square(c), their_king = pos.king_square(d);
  const Bitboard occ = pos.occupied();
  const Bitboard our_rooks = pos.pieces(make_piece(c, ROOK)), their_rooks = pos.pieces(make_piece(d, ROOK));
  const Bitboard their_heavies = their_rooks | pos.pieces(make_piece(d, QUEEN));

  while (passed) {
    const Square sq = pop_lsb(passed);
    // j is 0 on the pawn's second rank and 5 on its seventh. Below j = 2 only the file and rank
    // bonuses apply.
    const int j = relative_rank(c, sq) - 1;
    s.add(passed_file_bonus[file_of(sq)]);
    s.add(base[j]);
    if (j < 2) continue;

    const int stop = c == WHITE ? sq + 8 : sq - 8;
    const int promotion = c == WHITE ? 56 + file_of(sq) : file_of(sq);
    // First index 1 is for our own king, 0 for theirs. Both distances run to the stop square, and
    // they touch the endgame half only.
    s.add_eg(passed_king_distance[1][j][distance[stop][own_king]] + passed_king_distance[0][j][distance[stop][their_king]]);
    if (distance[own_king][promotion] <= 1) s.add(KING_NEAR_PROMOTION);
    if (distance[their_king][promotion] <= 1) s.sub(KING_NEAR_PROMOTION);
    const Bitboard behind = forward_file[d][sq];
    if (j >= 3) {
      if (our_rooks & behind) s.add(ROOK_BEHIND_PASSER);
      if (their_rooks & behind) s.sub(ROOK_BEHIND_PASSER);
    }
    // A blocked passer keeps the king and rook terms above but gets nothing for its path.
    if (occ & bit(stop)) continue;

    const Bitboard path = forward_file[c][sq];
    Bitboard contested = path & (pos.pieces_of(d) | info.side_attacks[d]);
    // A heavy piece behind the pawn sees through it to every square of the path.
    if (rook_attacks(sq, occ) & behind & their_heavies) contested = path;
    const Bitboard defended = info.side_attacks[c];
    // With a passer on e5 the path is e6, e7 and e8. If only e7 is contested, the pawn earns
    // passed_path_defended[3] when we cover e7, and neither bonus when we do not.
    if (!contested)
      s.add((path & ~defended) ? passed_path_free[j] : passed_path_free_defended[j]);
    else if (!(contested & ~defended))
      s.add(passed_path_defended[j]);
    if (!(path & pos.pieces_of(c))) s.add(passed_no_own_blocker[j]);
  }
  return s.pair();
}

template <Colour c>
ScorePair space_terms(const Position& pos, const EvalInfo& info) {
  constexpr Colour d = Colour(c ^ 1);
  PackedSum s;
  const PawnRecord& prec = *info.pawns;
  const Bitboard knights = pos.pieces(make_piece(c, KNIGHT)), bishops = pos.pieces(make_piece(c, BISHOP));
  const Bitboard rooks = pos.pieces(make_piece(c, ROOK));
  const Bitboard our_pawns = pos.pieces(make_piece(c, PAWN)), their_pawns = pos.pieces(make_piece(d, PAWN));
  const Bitboard beyond_their_pawns = ~prec.attack_span[d];

  constexpr Bitboard outpost_zone =
      c == WHITE ? 0x00003C3C3C000000ull : 0x0000003C3C3C0000ull;  // c4-f6 / c3-f5
  const Bitboard outposts = (knights | bishops) & outpost_zone & prec.pawn_attacks[c] & beyond_their_pawns;
  s.add(outpost_bonus[popcount(outposts)]);
  // The extra bonus goes to each outpost piece that no enemy minor can challenge: they have no
  // knight at all and no bishop on that square's colour.
  if (outposts && !pos.count_by_code[make_piece(d, KNIGHT)]) {
    const Bitboard their_bishops = pos.pieces(make_piece(d, BISHOP));
    Bitboard o = outposts;
    while (o) {
      const Bitboard colour = (DARK_SQUARES & bit(pop_lsb(o))) ? DARK_SQUARES : ~DARK_SQUARES;
      if (!(their_bishops & colour)) s.add(OUTPOST_UNCONTESTED);
    }
  }

  s.add(safe_piece_bonus[popcount((rooks | knights | bishops) & beyond_their_pawns)]);
  // Their pawns' stop squares lie one step toward our side.
  const Bitboard their_stops = c == WHITE ? their_pawns >> 8 : their_pawns << 8;
  s.add(knight_blocks_pawn_bonus[popcount(knights & their_stops & beyond_their_pawns)]);

  // Our pawns' attacks taken backward give the squares diagonally behind them: a white pawn on e4
  // gives d3 and f3. The next line takes the square directly behind, e3, with the same table, so
  // one knight can count in both.
  s.add(behind_pawn_bonus[popcount(knights & pawn_attack_set<d>(our_pawns))]);
  s.add(behind_pawn_bonus[popcount((knights | bishops) & push<d>(our_pawns))]);
  s.add(pawn_protected_bonus[popcount((pos.pieces_of(c) & ~our_pawns) & prec.pawn_attacks[c])]);

  // Occupied squares moved one step toward our side meet the pawns that have a piece of either
  // colour directly ahead.
  const Bitboard blocked = our_pawns & push<d>(pos.occupied());
  s.add(blocked_pawn_penalty[popcount(blocked)]);
  // A king on files a to d makes files d to g count, any other king files b to e, so the stress is
  // on pawns away from the king's wing.
  const Bitboard home_files = file_of(pos.king_square(c)) <= 3 ? 0x7878787878787878ull : 0x1E1E1E1E1E1E1E1Eull;
  s.sub(blocked_home_pawn_penalty[popcount(blocked & relative_rank_mask<c>(1) & home_files)]);
  return s.pair();
}

// The halves are already plain ints here, so white minus black cannot borrow from one into the
// other. The result is added to info.sum, which no group reads, so the three groups can run in any
// order.
void evaluate_threats(const Position& pos, EvalInfo& info) {
  const ScorePair w = threats_by<WHITE>(pos, info), b = threats_by<BLACK>(pos, info);
  info.sum.mg += w.mg - b.mg;
  info.sum.eg += w.eg - b.eg;
}

void evaluate_passed_pawns(const Position& pos, EvalInfo& info) {
  const ScorePair w = passed_pawn_terms<WHITE>(pos, info), b = passed_pawn_terms<BLACK>(pos, info);
  info.sum.mg += w.mg - b.mg;
  info.sum.eg += w.eg - b.eg;
}

void evaluate_space(const Position& pos, EvalInfo& info) {
  const ScorePair w = space_terms<WHITE>(pos, info), b = space_terms<BLACK>(pos, info);
  info.sum.mg += w.mg - b.mg;
  info.sum.eg += w.eg - b.eg;
}

// The template bodies live in this file, so both colours are instantiated here for callers that
// include just the header.
template ScorePair threats_by<WHITE>(const Position&, const EvalInfo&);
template ScorePair threats_by<BLACK>(const Position&, const EvalInfo&);
template ScorePair passed_pawn_terms<WHITE>(const Position&, const EvalInfo&);
template ScorePair passed_pawn_terms<BLACK>(const Position&, const EvalInfo&);
template ScorePair space_terms<WHITE>(const Position&, const EvalInfo&);
template ScorePair space_terms<BLACK>(const Position&, const EvalInfo&);
