/*
 * Solves king and pawn against king for each placement and packs the wins into one bit per
 * position. Positions that can be judged alone are labelled first, then the unknown ones are
 * derived from their successors until a pass changes nothing. White owns the pawn, which stands on
 * files a to d, so callers must mirror other positions. init_kpk_bitbase must run before
 * kpk_probe, which would otherwise report no wins.
 */
#include "eval/kpk.h"

#include <cstddef>
#include <vector>

#include "board/bitboard.h"

uint32_t kpk_bitbase[KPK_POSITIONS / 32];

namespace {

enum KpkResult : uint8_t { KPK_INVALID, KPK_UNKNOWN, KPK_DRAW, KPK_WIN };

// Fields of a bitbase index; the pawn rank is 1..6 (ranks 2 to 7), its file 0..3.
struct KpkFields {
  int wk, bk, stm, pawn;
};

// The rank is stored reversed, so a pawn push leads to a lower index and its result is already
// updated within the same pass.
int kpk_index(int wk, int bk, int stm, int pawn) {
  return wk | (bk << 6) | (stm << 12) | (file_of(pawn) << 13) | ((6 - rank_of(pawn)) << 15);
}

KpkFields kpk_fields(int i) {
  int file = (i >> 13) & 3, rank = 6 - (i >> 15);
  return {i & 63, (i >> 6) & 63, (i >> 12) & 1, file + 8 * rank};
}

bool pawn_attacks(int pawn, int sq) { return (step_attacks[W_PAWN][pawn] >> sq) & 1; }

KpkResult initial_result(const KpkFields& p) {
  if (distance[p.wk][p.bk] <= 1 || p.wk == p.pawn || p.bk == p.pawn) return KPK_INVALID;
  // Black cannot be in check when white is to move.
  if (p.stm == 0 && pawn_attacks(p.pawn, p.bk)) return KPK_INVALID;
  if (p.stm == 0) {
    int front = p.pawn + 8;
    // The pawn promotes and survives if the black king is not next to the promotion square or the
    // white king guards it. A black king on that square beside the white king was already rejected
    // as adjacent kings.
    if (rank_of(p.pawn) == 6 && front != p.wk && (distance[p.bk][front] > 1 || distance[p.wk][front] == 1))
      return KPK_WIN;
    return KPK_UNKNOWN;
  }
  bool boxed = true;
  for (Bitboard b = step_attacks[B_KING][p.bk]; b; b &= b - 1) {
    int sq = __builtin_ctzll(b);
    if (distance[sq][p.wk] > 1 && !pawn_attacks(p.pawn, sq)) boxed = false;
  }
  // With no square to go to, black is stalemated.
  if (boxed) return KPK_DRAW;
  // Black takes the unguarded pawn, leaving bare kings.
  if (distance[p.bk][p.pawn] == 1 && distance[p.pawn][p.wk] > 1) return KPK_DRAW;
  return KPK_UNKNOWN;
}

// Combines the successors' results; invalid successors contribute nothing.
KpkResult classify(const std::vector<uint8_t>& db, const KpkFields& p) {
  bool any_unknown = false;
  // White needs a single winning successor, and a draw is certain only once no successor is
  // unknown.
  if (p.stm == 0) {
    bool any_win = false;
    auto look = [&](int wk, int pawn) {
      uint8_t r = db[size_t(kpk_index(wk, p.bk, 1, pawn))];
      any_win |= r == KPK_WIN;
      any_unknown |= r == KPK_UNKNOWN;
    };
    for (Bitboard b = step_attacks[W_KING][p.wk]; b; b &= b - 1) look(__builtin_ctzll(b), p.pawn);
    if (rank_of(p.pawn) < 6) {
      int front = p.pawn + 8;
      look(p.wk, front);
      // A king on the target square makes the successor invalid by itself, but one on the square
      // jumped over must be excluded here.
      if (rank_of(p.pawn) == 1 && front != p.wk && front != p.bk) look(p.wk, p.pawn + 16);
    }
    return any_win ? KPK_WIN : any_unknown ? KPK_UNKNOWN : KPK_DRAW;
  }
  bool any_draw = false;
  for (Bitboard b = step_attacks[B_KING][p.bk]; b; b &= b - 1) {
    uint8_t r = db[size_t(kpk_index(p.wk, __builtin_ctzll(b), 0, p.pawn))];
    any_draw |= r == KPK_DRAW;
    any_unknown |= r == KPK_UNKNOWN;
  }
  // Black loses only when no successor draws or is unknown. Positions without a king move were
  // labelled draws beforehand, so they never reach this point.
  return any_draw ? KPK_DRAW : any_unknown ? KPK_UNKNOWN : KPK_WIN;
}

}  // namespace

void init_kpk_bitbase() {
  std::vector<uint8_t> db(KPK_POSITIONS);
  for (int i = 0; i < KPK_POSITIONS; ++i) db[size_t(i)] = initial_result(kpk_fields(i));

  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < KPK_POSITIONS; ++i) {
      if (db[size_t(i)] != KPK_UNKNOWN) continue;
      KpkResult r = classify(db, kpk_fields(i));
      if (r != KPK_UNKNOWN) {
        db[size_t(i)] = r;
        changed = true;
      }
    }
  }

  for (uint32_t& word : kpk_bitbase) word = 0;
  // Positions still unknown after the last pass cannot be forced, so their bit stays 0 like that
  // of a draw.
  for (int i = 0; i < KPK_POSITIONS; ++i)
    if (db[size_t(i)] == KPK_WIN) kpk_bitbase[i >> 5] |= 1u << (i & 31);
}

// Index 70, for example, is bit 6 of word 2. The pawn must be on ranks 2 to 7, and side_to_move is
// 0 for the pawn's side.
bool kpk_probe(Square white_king, Square pawn, Square black_king, int side_to_move) {
  int i = kpk_index(white_king, black_king, side_to_move, pawn);
  return (kpk_bitbase[i >> 5] >> (i & 31)) & 1;
}
