/*
 * Scores how well a king is covered by its own pawns and how far enemy pawns have come at it, from
 * that side's view. shelter_for rates the files around the king with zone_value, then corrects for
 * the king's rank and file. It writes its lookup key and the danger offset into the pawn record
 * but only returns the score; refresh_shelter stores that score and keeps the previous result as a
 * spare, so the record holds two results per side.
 */
#include "eval/shelter.h"

#include "board/bitboard.h"

namespace {

constexpr Bitboard FILE_A = 0x0101010101010101ull;

constexpr int SHELTER_DANGER_DIVISOR = 220;
constexpr PackedScore BACK_RANK_PENALTY = make_packed(100, 276);
constexpr PackedScore PAWN_BEHIND_KING_BONUS = make_packed(0, 43);

// The three files around a king, kept on the board for kings on an edge file.
constexpr int shelter_centre_file(int kf) { return kf < 1 ? 1 : kf > 6 ? 6 : kf; }
// Bit n stands for file n, so kings on a and b both give 0x07, and kings on g and h both give
// 0xE0.
constexpr uint8_t shelter_file_bits(int kf) { return uint8_t(7u << (shelter_centre_file(kf) - 1)); }
constexpr Bitboard shelter_files(int kf) { return (FILE_A * 7) << (shelter_centre_file(kf) - 1); }

// Squares on relative ranks r0 and above.
template <Colour Us> constexpr Bitboard ranks_from(int r0) {
  return Us == WHITE ? ~0ull << (8 * r0) : ~0ull >> (8 * r0);
}

template <Colour Us> inline int zone_value(const PawnRecord* rec, const Position& pos, int kf, int r0) {
  constexpr Colour Them = 1 - Us;
  const Bitboard zone = shelter_files(kf);
  const Bitboard ours = pos.pieces(make_piece(Us, PAWN)), theirs = pos.pieces(make_piece(Them, PAWN));
  const Bitboard shield = ours & zone & ranks_from<Us>(r0);
  int h = 0;
  // Pawns on the king's own file count twice.
  for (Bitboard b = shield; b; b &= b - 1) h += shelter_pawn_value[relative_rank(Us, __builtin_ctzll(b))];
  for (Bitboard b = shield & file_mask[kf]; b; b &= b - 1)
    h += shelter_pawn_value[relative_rank(Us, __builtin_ctzll(b))];
  // An enemy pawn's rank counts from its own side, so the weights grow as it nears our king.
  for (Bitboard b = theirs & zone; b; b &= b - 1) {
    const int s = __builtin_ctzll(b), q = relative_rank(Them, s);
    // Blocked means an own pawn anywhere ahead of the enemy pawn on its file, not just on the next
    // square.
    h += (ours & forward_file[Them][s]) ? storm_blocked[q] : storm_unblocked[q];
  }
  h += shelter_open_file[popcount(Bitboard(rec->semiopen_files[Them] & shelter_file_bits(kf)))];
  return h;
}

template <Colour Us> PackedScore shelter_for(PawnRecord* rec, const Position& pos) {
  constexpr Colour Them = 1 - Us;
  constexpr CastlingRights rights_mask = Us == WHITE ? 3 : 12;
  constexpr CastlingRights short_right = Us == WHITE ? WHITE_SHORT : BLACK_SHORT;
  const int k = pos.king_square(Us), kf = file_of(k), kr = relative_rank(Us, k);
  const Bitboard ours = pos.pieces(make_piece(Us, PAWN)), theirs = pos.pieces(make_piece(Them, PAWN));

  rec->shelter_king_square[Us] = Square(k);
  rec->shelter_castling[Us] = pos.state->castling & rights_mask;

  int h = zone_value<Us>(rec, pos, kf, kr);
  // The better of the present zone and the castled one counts. Long castling is not tried, so
  // shelter_fits can ignore that right.
  if (pos.state->castling & short_right) {
    const int castled = zone_value<Us>(rec, pos, 6, 0);
    if (castled > h) h = castled;
  }

  // Enemy pawns on our ranks 3 and 4 (indexes 2, 3) and rank 5 (index 4) in front of the king.
  const Bitboard storm = theirs & shelter_files(kf);
  const Bitboard near_ranks = Us == WHITE ? rank_mask[2] | rank_mask[3] : rank_mask[5] | rank_mask[4];
  const Bitboard far_rank = rank_mask[Us == WHITE ? 4 : 3];
  // The division comes first, so h acts in steps of 8: h = 500 gives 2 * 8 = 16, and one enemy
  // pawn on the near ranks brings that to 0.
  rec->king_danger_offset[Us] =
      (h / SHELTER_DANGER_DIVISOR) * 8 - 16 * popcount(storm & near_ranks) - 8 * popcount(storm & far_rank);

  int mg = 8 * h / 5, eg = 0;

  if (kr == 0) {
    const int front = Us == WHITE ? k + 8 : k - 8;
    Bitboard needed = Bitboard(1) << front;
    if (kf > 0) needed |= Bitboard(1) << (front - 1);
    if (kf < 7) needed |= Bitboard(1) << (front + 1);
    // Only a full row of own pawns, which leaves the king no square straight or diagonally
    // forward, is penalised; on an edge file two pawns suffice.
    if ((ours & needed) == needed) {
      mg -= packed_mg(BACK_RANK_PENALTY);
      eg -= packed_eg(BACK_RANK_PENALTY);
    }
  }
  if (kr > 0) {
    const int behind = Us == WHITE ? k - 8 : k + 8;
    if (theirs & (Bitboard(1) << behind)) {
      mg += packed_mg(PAWN_BEHIND_KING_BONUS);
      eg += packed_eg(PAWN_BEHIND_KING_BONUS);
    }
  }
  if (rec->pawn_count) {
    const int d = rec->average_file > kf ? rec->average_file - kf : kf - rec->average_file;
    // The cap of 16 bounds the table row, and d is a distance in files from 0 to 7.
    eg -= king_pawn_file_distance[rec->pawn_count < 16 ? rec->pawn_count : 16][d];
  }
  return make_packed(mg, eg);
}

}  // namespace

PackedScore shelter_white(PawnRecord* rec, const Position& pos) { return shelter_for<WHITE>(rec, pos); }
PackedScore shelter_black(PawnRecord* rec, const Position& pos) { return shelter_for<BLACK>(rec, pos); }

void refresh_shelter(PawnRecord* rec, const Position& pos, Colour c) {
  // The current one becomes the spare either way: a king stepping back and forth finds both.
  const PackedScore shelter = rec->shelter[c];
  // The old values are saved first because shelter_for itself overwrites the offset, king square
  // and castling bits in rec.
  const int32_t danger_offset = rec->king_danger_offset[c];
  const Square king_square = rec->shelter_king_square[c];
  const uint8_t castling = rec->shelter_castling[c];
  if (shelter_fits(rec->spare_king_square[c], rec->spare_castling[c], pos, c)) {
    rec->shelter[c] = rec->spare_shelter[c];
    rec->king_danger_offset[c] = rec->spare_danger_offset[c];
    rec->shelter_king_square[c] = rec->spare_king_square[c];
    rec->shelter_castling[c] = rec->spare_castling[c];
  } else {
    rec->shelter[c] = c == WHITE ? shelter_for<WHITE>(rec, pos) : shelter_for<BLACK>(rec, pos);
  }
  rec->spare_shelter[c] = shelter;
  rec->spare_danger_offset[c] = danger_offset;
  rec->spare_king_square[c] = king_square;
  rec->spare_castling[c] = castling;
}
