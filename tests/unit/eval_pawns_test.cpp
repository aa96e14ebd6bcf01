#include <gtest/gtest.h>

#include "eval/pawns.h"
#include "eval/shelter.h"
#include "eval_support.h"

namespace {

Bitboard squares(std::initializer_list<const char*> names) {
  Bitboard b = 0;
  for (const char* n : names) b |= Bitboard(1) << ((n[0] - 'a') + 8 * (n[1] - '1'));
  return b;
}

struct PawnCase {
  const char* what;
  const char* fen;
  int mg, eg;
  Bitboard passed_white;
  int drawish_structure;
};

TEST(EvalPawns, StructureScoresAndPassedSets) {
  EvalBoard board;
  const PawnCase cases[] = {
      {"no pawns", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, 0, 1},
      {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 1},
      // Two isolated passers attacking d5 twice: isolated c and e pawns, one centre bonus, two passers.
      {"c4 e4", "4k3/8/8/8/2P1P3/8/8/4K3 w - - 0 1", -259 - 259 + 65 + 52, -172 - 172 - 9 + 204,
       squares({"c4", "e4"}), 0},
      // b4 attacks a3: a2 pays the home-blocked penalty; both pawns isolated, neither passed.
      {"a2 against b4", "4k3/8/8/8/1p6/8/P7/4K3 w - - 0 1", -163 - 17 + 235, -158 - 19 + 176, 0, 0},
      // Tripled: a2 pays half the doubled penalty (front pawn two ranks up), a3 the whole; only a4 is passed.
      {"tripled a-pawns", "4k3/8/8/8/P7/P7/P7/4K3 w - - 0 1", -3 * 163 - 31 - 62, -3 * 158 - 82 - 164,
       squares({"a4"}), 0},
      // A connected passed phalanx earns both bonuses, loses the unsupported penalty, and one multi-passer.
      {"c4 d4 phalanx", "4k3/8/8/8/2PP4/8/8/4K3 w - - 0 1", 2 * (211 + 50 - 84) + 52, 2 * (102 + 75 - 27) + 204,
       squares({"c4", "d4"}), 0},
  };
  for (const PawnCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PawnRecord* rec = probe_pawns(board.set(c.fen));
    EXPECT_EQ(packed_mg(rec->score), c.mg);
    EXPECT_EQ(packed_eg(rec->score), c.eg);
    EXPECT_EQ(rec->passed[WHITE], c.passed_white);
    EXPECT_EQ(rec->drawish_structure, c.drawish_structure);
  }
}

TEST(EvalPawns, PawnlessRecordFields) {
  EvalBoard board;
  const PawnRecord* rec = probe_pawns(board.set("4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(rec->semiopen_files[WHITE], 0xFF);
  EXPECT_EQ(rec->semiopen_files[BLACK], 0xFF);
  EXPECT_EQ(rec->file_span[WHITE], 0);
  EXPECT_EQ(rec->pawn_count, 0);
  EXPECT_EQ(rec->shelter_king_square[WHITE], NO_SQUARE);
}

struct ShelterCase {
  const char* what;
  const char* fen;
  int mg, eg, danger_offset;
};

TEST(EvalShelter, WhiteKingShelterAndStorm) {
  EvalBoard board;
  const ShelterCase cases[] = {
      // h = 864, back-rank penalty, pawn file distance 19.
      {"castled h1", "4k3/5ppp/8/8/8/8/5PPP/7K w - - 0 1", 1282, -295, 24},
      // The storm pawn's rank counts from its own side (g4: index 4, -117); on our rank 4 it also lowers
      // the danger offset by 16: h = 432 - 117 - 32.
      {"storm on g4", "4k3/8/8/8/6p1/8/5P1P/6K1 w - - 0 1", 452, 0, -8},
      // With the king-side right the better g-file zone counts (816 against 168).
      {"e1 with the short right", "4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", 1305, -27, 24},
      {"e1 without rights", "4k3/8/8/8/8/8/5PPP/4K2R w - - 0 1", 268, -27, 0},
      // Pawns behind an advanced king give no shelter: only g4 counts (twice, on the king's file),
      // h = 160 - 48 for three files without an enemy pawn.
      {"king on g3", "4k3/8/8/8/6P1/6K1/5P1P/8 w - - 0 1", 179, 0, 0},
      // An a-file king keeps the zone on files a to c: h = 432 + 216 - 320 (blocked storm pawn on b3)
      // - 32, back-rank penalty, the storm pawn on our rank 3 lowers the offset by 16.
      {"corner a1", "4k3/8/8/8/8/1p6/PP6/K7 w - - 0 1", 373, -276, -8},
  };
  for (const ShelterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Position& pos = board.set(c.fen);
    PawnRecord* rec = probe_pawns(pos);
    const PackedScore s = shelter_white(rec, pos);
    EXPECT_EQ(packed_mg(s), c.mg);
    EXPECT_EQ(packed_eg(s), c.eg);
    EXPECT_EQ(rec->king_danger_offset[WHITE], c.danger_offset);
    EXPECT_EQ(rec->shelter_king_square[WHITE], pos.king_square(WHITE));
    EXPECT_EQ(rec->shelter_castling[WHITE], pos.state->castling & 3);
  }
}

// Kings walking over one pawn structure: the record's shelters, kept or taken from the spare, always
// equal a fresh computation; a change of the long-castling right alone must not matter.
TEST(EvalShelter, CachedSheltersFollowTheKings) {
  const char* a = "1k6/ppp3pp/8/8/8/8/PPP3PP/6K1 w - - 0 1", *b = "6k1/ppp3pp/8/8/8/8/PPP3PP/1K6 w - - 0 1";
  const char* short_rights = "4k2r/ppp3pp/8/8/8/8/PPP3PP/4K2R w Kk - 0 1";
  const char* no_rights = "4k2r/ppp3pp/8/8/8/8/PPP3PP/4K2R w - - 0 1";
  const char* long_rights = "r3k3/ppp3pp/8/8/8/8/PPP3PP/R3K3 w Qq - 0 1";
  const char* fens[] = {a, b, a, b, short_rights, no_rights, short_rights, long_rights, no_rights, a};
  EvalBoard board, fresh;
  const PawnRecord* first = nullptr;
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position& pos = board.set(fen);
    PawnRecord* rec = probe_pawns(pos);
    if (!first) first = rec;
    EXPECT_EQ(rec, first);
    update_shelters(rec, pos);
    Position& ref = fresh.set(fen);
    PawnRecord* ref_rec = probe_pawns(ref);
    EXPECT_EQ(rec->shelter[WHITE], shelter_white(ref_rec, ref));
    EXPECT_EQ(rec->king_danger_offset[WHITE], ref_rec->king_danger_offset[WHITE]);
    EXPECT_EQ(rec->shelter[BLACK], shelter_black(ref_rec, ref));
    EXPECT_EQ(rec->king_danger_offset[BLACK], ref_rec->king_danger_offset[BLACK]);
  }
}

TEST(EvalShelter, BlackIsTheMirrorOfWhite) {
  const char* fens[] = {"4k3/5ppp/8/8/8/8/5PPP/7K w - - 0 1", "4k3/8/8/8/6p1/8/5P1P/6K1 w - - 0 1",
                        "4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", "r3k3/pp6/2p5/8/1P6/8/P1P5/2K5 b q - 0 1"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    EvalBoard white_board, black_board;
    Position& w = white_board.set(fen);
    Position& b = black_board.set(mirror_fen(fen));
    PawnRecord* wr = probe_pawns(w);
    PawnRecord* br = probe_pawns(b);
    EXPECT_EQ(shelter_white(wr, w), shelter_black(br, b));
    EXPECT_EQ(shelter_black(wr, w), shelter_white(br, b));
    EXPECT_EQ(wr->king_danger_offset[WHITE], br->king_danger_offset[BLACK]);
  }
}

}  // namespace
