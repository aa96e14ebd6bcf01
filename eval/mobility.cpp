// Mobility, piece patterns and king danger. Every side's terms are computed in its own frame (ahead
// is up for white, down for black; per-square tables read the square mirrored for black).
#include "eval/mobility.h"

#include "board/bitboard.h"
#include "eval/params.h"

namespace {

// The low byte 0x55 sets a1, c1, e1 and g1, so the complement holds exactly the light squares.
constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ull;
constexpr Bitboard QUEEN_CENTRE = 0x00003C3C3C3C0000ull;  // c3 to f6

// Each value holds the two halves of a packed score, seen from the piece's own side, so penalties
// are negative. BISHOP_TRAPPED and BISHOP_TRAPPED_HARD are alternatives: one bishop gets at most
// one of them.
constexpr PackedScore BISHOP_AHEAD_OF_KING = make_packed(116, 0);
constexpr PackedScore CORNER_BISHOP_BLOCKED = make_packed(-100, -153);
constexpr PackedScore BISHOP_TRAPPED = make_packed(-504, -504);
constexpr PackedScore BISHOP_TRAPPED_HARD = make_packed(-1064, -1064);
constexpr PackedScore KNIGHT_THREE_AHEAD = make_packed(32, 30);
constexpr PackedScore ROOK_SHUT_IN = make_packed(-451, -161);
constexpr PackedScore ROOK_PAIR_LINE = make_packed(38, 11);
constexpr PackedScore ROOK_ON_SEVENTH = make_packed(102, 260);
constexpr PackedScore ROOK_OPEN_FILE = make_packed(296, 251);
constexpr PackedScore ROOK_HALF_OPEN_WEAK = make_packed(179, 150);
constexpr PackedScore ROOK_HALF_OPEN_DEFENDED = make_packed(32, 70);

// These weights go into attack_count and from there into the danger index, not straight into the
// score. A piece adds its zone weight once, however many zone squares it hits.
constexpr int KNIGHT_ZONE_WEIGHT = 24;
constexpr int SLIDER_ZONE_WEIGHT = 8;
constexpr int ROOK_KING_FILE_WEIGHT = 16;
constexpr int QUEEN_PRESENT_WEIGHT = 24;
constexpr int QUEEN_CHECK_CAP = 200;

// XOR with 56 flips the rank and keeps the file: for black, g8 (62) becomes g1 (6).
constexpr Square relative_square(Colour c, int sq) { return Square(c == WHITE ? sq : sq ^ 56); }
constexpr Bitboard bit(int sq) { return Bitboard(1) << sq; }

// Rounds count * weight / 32 to the nearest entry. A weight of 256 gives eight entries per square,
// which matches the divisor 8 passed to build_curve: 5 squares give (1280 + 16) >> 5 = 40.
inline int slider_index(int count, uint32_t weight) { return int((uint32_t(count) * weight + 16) >> 5); }

// Stores what a side's pieces of one kind attack and their king-zone weight, collected over the
// pieces in locals, once for the kind.
inline void record_attacks(EvalInfo& info, Colour c, Bitboard (&kind_attacks)[2], Bitboard attacks, int weight) {
  kind_attacks[c] |= attacks;
  // The sets and the sum only grow here, so they must start empty for each evaluation; a second
  // pass over the same info would double attack_count.
  info.side_attacks[c] |= attacks;
  info.attack_count[c] += weight;
}

}  // namespace

template <Colour c>
ScorePair knight_terms(const Position& pos, EvalInfo& info) {
  constexpr Colour them = Colour(c ^ 1);
  PackedSum s;
  const Square own_king = pos.king_square(c);
  const Bitboard area = info.mobility_area[c];
  Bitboard attacks = 0;
  int zone_weight = 0;
  for (const Square* p = pos.squares_by_code[make_piece(c, KNIGHT)]; *p != NO_SQUARE; ++p) {
    const Square sq = *p;
    s.add(knight_king_distance[distance[sq][own_king]]);
    const Bitboard att = step_attacks[make_piece(c, KNIGHT)][sq];
    if (att & info.king_zone[them]) zone_weight += KNIGHT_ZONE_WEIGHT;
    attacks |= att;
    // A pinned knight keeps count 0 and reads entry 0, the lowest of its curve. Its squares still
    // enter the attack set and the zone weight above.
    int count = 0;
    // Squares ahead count twice: a knight that looks forward presses the enemy camp.
    if (!(info.pinned[c] & bit(sq)))
      count = popcount(att & area) + popcount(att & area & forward_ranks[c][rank_of(sq)]);
    // A white knight on d4 with all 8 squares in the area, 4 of them ahead, has count 12; with
    // weight 298 it reads entry (3576 + 16) >> 5 = 112.
    s.add(knight_mobility[slider_index(count, knight_square_weight[relative_square(c, sq)])]);
  }
  record_attacks(info, c, info.knight_attacks, attacks, zone_weight);
  return s.pair();
}

template <Colour c>
ScorePair bishop_terms(const Position& pos, EvalInfo& info) {
  constexpr Colour them = Colour(c ^ 1);
  PackedSum s;
  const Bitboard bishops = pos.pieces(make_piece(c, BISHOP));
  // Leaving before record_attacks is the same as recording an empty set with weight 0.
  if (!bishops) return {};
  const Square own_king = pos.king_square(c);
  const Bitboard own = pos.pieces_of(c);
  const Bitboard occ = pos.occupied();
  const Bitboard all_pawns = pos.pieces(W_PAWN) | pos.pieces(B_PAWN);

  const int ahead = c == WHITE ? own_king + 8 : own_king - 8;
  // The range test must come first: a king on its last rank gives a square off the board, such as
  // 63 + 8 = 71, and shifting by that is undefined.
  if (ahead >= 0 && ahead < 64 && (bishops & bit(ahead))) s.add(BISHOP_AHEAD_OF_KING);
  const int a_corner = c == WHITE ? 0 : 56, h_corner = c == WHITE ? 7 : 63;
  const int a_diag = c == WHITE ? 9 : 49, h_diag = c == WHITE ? 14 : 54;
  // A corner bishop has a single diagonal, so an own piece of any kind on its first square (b2 or
  // g2, b7 or g7 for black) shuts it in.
  if ((bishops & bit(a_corner)) && (own & bit(a_diag))) s.add(CORNER_BISHOP_BLOCKED);
  if ((bishops & bit(h_corner)) && (own & bit(h_diag))) s.add(CORNER_BISHOP_BLOCKED);

  const Bitboard their_bishops = pos.pieces(make_piece(them, BISHOP));
  const Bitboard their_knights = pos.pieces(make_piece(them, KNIGHT));
  const int* pawns_by_colour = info.pawns->pawns_by_square_colour[c];
  // With the pair against a side that cannot contest a colour, own pawns on that colour weigh double
  // for the bishop that stands on it.
  Bitboard pawns_weigh_double = 0;
  // Owning a light-squared bishop marks the dark squares, and the reverse below. The mark has an
  // effect only if another own bishop stands on the marked colour, which is how the test comes to
  // need both bishops.
  if ((bishops & ~DARK_SQUARES) && !(their_bishops & DARK_SQUARES)) pawns_weigh_double |= DARK_SQUARES;
  if ((bishops & DARK_SQUARES) && !(their_bishops & ~DARK_SQUARES)) pawns_weigh_double |= ~DARK_SQUARES;

  Bitboard attacks = 0;
  int zone_weight = 0;
  for (const Square* p = pos.squares_by_code[make_piece(c, BISHOP)]; *p != NO_SQUARE; ++p) {
    const Square sq = *p;
    // Only pawns, of both sides, block this count. Pieces in the way, pins and the mobility area
    // do not lower it.
    s.add(bishop_xray_mobility[slider_index(popcount(bishop_attacks(sq, all_pawns)),
                                            bishop_xray_square_weight[relative_square(c, sq)])]);
    // Pawns of either colour trap the bishop. A white bishop on a7 with a pawn on b6 gets -504 in
    // both halves; a further pawn on c7 makes that -1064 in its place, not on top.
    if (trapped_bishop_block[c][sq] & all_pawns)
      s.add(trapped_bishop_second[sq] & all_pawns ? BISHOP_TRAPPED_HARD : BISHOP_TRAPPED);

    const Bitboard att = bishop_attacks(sq, occ);
    if (att & info.king_zone[them]) zone_weight += SLIDER_ZONE_WEIGHT;
    attacks |= att;
    Bitboard m = att & info.mobility_area[c];
    // A pin narrows only the mobility count, to the squares between_mask gives for king and
    // bishop. The attack set and zone weight above keep the full reach.
    if (info.pinned[c] & bit(sq)) m &= between_mask[own_king][sq];
    s.add(bishop_mobility[slider_index(popcount(m), bishop_square_weight[relative_square(c, sq)])]);

    // dark is 1 on a dark square and picks the own-pawn count for that colour. With 5 pawns on the
    // bishop's colour the table gives -81 and -129, and the doubling below makes it -162 and -258;
    // with fewer than two pawns the value is a bonus, and that doubles too.
    const int dark = int((DARK_SQUARES >> sq) & 1);
    const int same = pawns_by_colour[dark], other = pawns_by_colour[dark ^ 1];
    s.add(bishop_pawns_same_colour[same]);
    s.add(bishop_pawns_other_colour[other]);
    if (pawns_weigh_double & bit(sq)) s.add(bishop_pawns_same_colour[same]);

    if (knight_three_ahead[c][sq] & their_knights) s.add(KNIGHT_THREE_AHEAD);
  }
  record_attacks(info, c, info.bishop_attacks, attacks, zone_weight);
  return s.pair();
}

template <Colour c>
ScorePair rook_terms(const Position& pos, EvalInfo& info) {
  constexpr Colour them = Colour(c ^ 1);
  PackedSum s;
  const Bitboard rooks = pos.pieces(make_piece(c, ROOK));
  if (!rooks) return {};
  const Square own_king = pos.king_square(c), their_king = pos.king_square(them);
  const Bitboard occ = pos.occupied();
  const Bitboard own_pawns = pos.pieces(make_piece(c, PAWN));
  const Bitboard their_pawns = pos.pieces(make_piece(them, PAWN));

  const Square f1 = relative_square(c, 5), g1 = relative_square(c, 6);
  const Bitboard shut_squares = bit(relative_square(c, 6)) | bit(relative_square(c, 7)) |
                                bit(relative_square(c, 14)) | bit(relative_square(c, 15));
  // Added once, however many rooks stand on g1, h1, g2 or h2 (g8, h8, g7 or h7 for black).
  if ((own_king == f1 || own_king == g1) && (rooks & shut_squares)) s.add(ROOK_SHUT_IN);

  const int seventh = c == WHITE ? 6 : 1, their_back = c == WHITE ? 7 : 0;
  Bitboard attacks = 0;
  int zone_weight = 0;
  for (const Square* p = pos.squares_by_code[make_piece(c, ROOK)]; *p != NO_SQUARE; ++p) {
    const Square sq = *p;
    const Bitboard att = rook_attacks(sq, occ);
    if (att & info.king_zone[them]) zone_weight += SLIDER_ZONE_WEIGHT;
    attacks |= att;
    Bitboard m = att & info.mobility_area[c];
    if (info.pinned[c] & bit(sq)) m &= between_mask[own_king][sq];
    s.add(rook_mobility[slider_index(popcount(m), rook_square_weight[relative_square(c, sq)])]);

    // Pieces between the rooks do not matter, as the empty-board lines are used. Each rook of the
    // pair scores, so two on one file give 76 and 22 together.
    if (empty_board_attacks[ROOK][sq] & rooks) s.add(ROOK_PAIR_LINE);
    if (rank_of(sq) == seventh && rank_of(their_king) == their_back) s.add(ROOK_ON_SEVENTH);
    // Only own pawns between rook and king cancel this; other pieces do not. It comes on top of
    // the zone weight, so such a rook can add 8 + 16 = 24.
    if (file_of(sq) == file_of(their_king) && !(between_mask[sq][their_king] & own_pawns))
      zone_weight += ROOK_KING_FILE_WEIGHT;

    const Bitboard file = file_mask[file_of(sq)];
    // An own pawn anywhere on the file, even behind the rook, rules out all three file bonuses.
    // One pawn-defended target is enough for the lower half-open value.
    if (!(own_pawns & file)) {
      const Bitboard targets = their_pawns & file;
      if (!targets) s.add(ROOK_OPEN_FILE);
      else if (targets & info.pawns->pawn_attacks[them]) s.add(ROOK_HALF_OPEN_DEFENDED);
      else s.add(ROOK_HALF_OPEN_WEAK);
    }
  }
  record_attacks(info, c, info.rook_attacks, attacks, zone_weight);
  return s.pair();
}

template <Colour c>
ScorePair queen_terms(const Position& pos, EvalInfo& info) {
  constexpr Colour them = Colour(c ^ 1);
  PackedSum s;
  if (!pos.count_by_code[make_piece(c, QUEEN)]) return {};
  const Square own_king = pos.king_square(c);
  const Bitboard occ = pos.occupied();
  // Queens use this set instead of mobility_area. It reads the other side's knight, bishop and
  // rook attacks, so those steps must have run for both colours before either queen step.
  const Bitboard barred = pos.pieces(make_piece(c, PAWN)) | pos.pieces(make_piece(c, KING)) |
                          info.pawns->pawn_attacks[them] | info.knight_attacks[them] | info.bishop_attacks[them] |
                          info.rook_attacks[them];
  Bitboard attacks = 0;
  // Having a queen counts 24 once, even if it touches no zone square; each queen that does touch
  // the zone adds 8.
  int zone_weight = QUEEN_PRESENT_WEIGHT;
  for (const Square* p = pos.squares_by_code[make_piece(c, QUEEN)]; *p != NO_SQUARE; ++p) {
    const Square sq = *p;
    const Bitboard att = rook_attacks(sq, occ) | bishop_attacks(sq, occ);
    if (att & info.king_zone[them]) zone_weight += SLIDER_ZONE_WEIGHT;
    attacks |= att;
    Bitboard m = att & ~barred;
    if (info.pinned[c] & bit(sq)) m &= between_mask[own_king][sq];
    // Centre squares count twice, so a queen on d4 can reach 27 + 11 = 38. Shifting by 6 instead
    // of 5 keeps that inside the 256 entries: with weight 249 it reads 148, where a shift by 5
    // would give 296. The queen curve's divisor is 4 to match.
    const int count = popcount(m) + popcount(m & QUEEN_CENTRE);
    s.add(queen_mobility[(uint32_t(count) * queen_square_weight[relative_square(c, sq)] + 32) >> 6]);
  }
  record_attacks(info, c, info.queen_attacks, attacks, zone_weight);
  return s.pair();
}

// Adds up attacker weights, weak squares round the king and available checks, then clamps the sum
// to a valid curve index. It needs the final attack sets of both sides, because the defender's
// sets decide which squares are weak.
template <Colour d>
int king_danger_index(const Position& pos, const EvalInfo& info) {
  constexpr Colour a = Colour(d ^ 1);
  const Square k = pos.king_square(d);
  const Bitboard occ = pos.occupied();
  const Bitboard zone = info.king_zone[d];
  const Bitboard wa = info.side_attacks[a] | info.king_zone[a];
  const Bitboard ad = info.side_attacks[d];
  const Bitboard by_a = pos.pieces_of(a);

  // A square the defender's pawns cover is no safe check, unless a defending piece stands there
  // (the checker would capture it).
  const Bitboard safe = ~by_a & (~info.pawns->pawn_attacks[d] | pos.pieces_of(d));
  const Bitboard rook_lines = rook_attacks(k, occ), bishop_lines = bishop_attacks(k, occ);
  // Check squares are found by looking outward from the king: a piece moving like a knight from
  // there reaches just the squares a knight would check from. Squares are counted, not pieces, so
  // two knights sharing one check square count once.
  const Bitboard knight_checks = info.knight_attacks[a] & step_attacks[make_piece(d, KNIGHT)][k] & safe;
  const Bitboard bishop_checks = info.bishop_attacks[a] & bishop_lines & safe;
  const Bitboard rook_checks = info.rook_attacks[a] & rook_lines & safe;
  Bitboard queen_checks = info.queen_attacks[a] & (rook_lines | bishop_lines) & safe;

  // A check from outside the zone is worth 16 + 8 = 24. One inside starts at 8 and gains 72 only
  // if the exchange on that square does not lose material, giving 80.
  int queen_part = 16 * popcount(queen_checks & ~zone) + 8 * popcount(queen_checks);
  Bitboard contact = queen_checks & zone;
  if (contact) {
    const Square queen = pos.squares_by_code[make_piece(a, QUEEN)][0];
    while (contact) {
      const Square to = pop_lsb(contact);
      if (pos.see_at_least(make_move_value(queen, to), 0)) queen_part += 72;
    }
  }
  // Three sound contact checks would give 240; the cap holds all queen checks together at 200.
  if (queen_part > QUEEN_CHECK_CAP) queen_part = QUEEN_CHECK_CAP;

  // The zone moved one rank toward the attacker: squares where its pieces gather for the attack.
  const Bitboard approach = a == WHITE ? zone >> 8 : zone << 8;
  // The pawn offset is subtracted, so a quiet position can fall below zero before the clamp. With
  // attack_count 64, offset 40, two weak zone squares, a blocker and one rook check the index is
  // 64 - 40 + 32 + 12 + 32 = 100. Blockers add a flat 12, whatever their number.
  int index = info.attack_count[a] - info.pawns->king_danger_offset[d] + 16 * popcount(zone & wa & ~ad) +
              (pos.state->king_blockers[d] ? 12 : 0) + 11 * popcount(approach & wa & ~by_a & ~ad & ~zone) +
              32 * popcount(knight_checks) + 24 * popcount(bishop_checks) + 32 * popcount(rook_checks) + queen_part;
  // The result indexes KingDangerCurve directly, so both bounds are needed.
  if (index > KING_DANGER_MAX) index = KING_DANGER_MAX;
  if (index < 0) index = 0;
  return index;
}

// The kinds must keep this order because the queen steps read what the earlier ones collected for
// the other side. Each side's terms come back as good for that side, so black's are subtracted to
// keep info.sum in white's view. info.pawns must already be set.
void evaluate_pieces(const Position& pos, EvalInfo& info) {
  auto add = [&](ScorePair v) { info.sum.mg += v.mg, info.sum.eg += v.eg; };
  auto sub = [&](ScorePair v) { info.sum.mg -= v.mg, info.sum.eg -= v.eg; };
  add(knight_terms<WHITE>(pos, info));
  sub(knight_terms<BLACK>(pos, info));
  add(bishop_terms<WHITE>(pos, info));
  sub(bishop_terms<BLACK>(pos, info));
  add(rook_terms<WHITE>(pos, info));
  sub(rook_terms<BLACK>(pos, info));
  add(queen_terms<WHITE>(pos, info));
  sub(queen_terms<BLACK>(pos, info));
}

void evaluate_king_danger(const Position& pos, EvalInfo& info) {
  // The curve value for the black king is credited to white, and the one for the white king is
  // taken away.
  info.sum.add(KingDangerCurve[king_danger_index<BLACK>(pos, info)]);
  info.sum.sub(KingDangerCurve[king_danger_index<WHITE>(pos, info)]);
}

// The template bodies are visible only in this source file, so other files can link to these steps
// only through the instantiations listed here.
template ScorePair knight_terms<WHITE>(const Position&, EvalInfo&);
template ScorePair knight_terms<BLACK>(const Position&, EvalInfo&);
template ScorePair bishop_terms<WHITE>(const Position&, EvalInfo&);
template ScorePair bishop_terms<BLACK>(const Position&, EvalInfo&);
template ScorePair rook_terms<WHITE>(const Position&, EvalInfo&);
template ScorePair rook_terms<BLACK>(const Position&, EvalInfo&);
template ScorePair queen_terms<WHITE>(const Position&, EvalInfo&);
template ScorePair queen_terms<BLACK>(const Position&, EvalInfo&);
template int king_danger_index<WHITE>(const Position&, const EvalInfo&);
template int king_danger_index<BLACK>(const Position&, const EvalInfo&);
