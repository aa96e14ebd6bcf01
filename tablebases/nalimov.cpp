/*
 * Turns a position into a table request and the table's answer into an engine score, and switches
 * this probing on and off. A new path registers the tables, attaches the block cache and only then
 * installs the probe hook; switching off drops the cache, clears the hook and sets the piece limit
 * to zero. While probing is off, a new cache size is only remembered.
 */
#include "tablebases/nalimov.h"

#include <cstdio>

#include "search/tablebase_hooks.h"
#include "tablebases/nalimov_access.h"
#include "uci/output.h"

bool nalimov_enabled = false;
int32_t nalimov_cache_mb = 32;
bool nalimov_cache = false;

void collect_piece_squares(int32_t counts[], int i, uint8_t squares[], int k, Bitboard bb) {
  int n = 0;
  for (; bb && n < 3; ++n) squares[3 * k + n] = uint8_t(pop_lsb(bb));
  counts[i] = n;
}

Score nalimov_probe(Position& pos, int, int) {
  if (pos.occupied() == (pos.pieces(W_KING) | pos.pieces(B_KING))) return 0;
  static const int kinds[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  int32_t counts[10];
  // Each list has three slots for each of the five kinds, 0 to 14, and the king in slot 15.
  uint8_t lists[2][16] = {};
  for (Colour c = WHITE; c <= BLACK; ++c) {
    for (int k = 0; k < 5; ++k) {
      const Bitboard bb = pos.pieces(make_piece(c, kinds[k]));
      // Three slots per kind: a fourth piece of a kind cannot be described.
      if (popcount(bb) > 3) return SCORE_NONE;
      collect_piece_squares(counts, 5 * c + k, lists[c], k, bb);
    }
    lists[c][15] = pos.king_square(c);
  }
  int id = nalimov_table_id(counts);
  if (id == 0) return SCORE_NONE;
  int side = pos.side_to_move;
  const uint8_t* first = lists[WHITE];
  const uint8_t* second = lists[BLACK];
  bool swapped = false;
  // A negative id names a table that holds this material with the colours exchanged, so the side
  // to move and the lists change places; swapped makes the index function flip the squares to
  // match.
  if (id < 0) {
    id = -id;
    side = 1 - side;
    first = lists[BLACK];
    second = lists[WHITE];
    swapped = true;
  }
  if (!nalimov_registered(id, side)) return SCORE_NONE;
  const Square ep = pos.state->ep_square;
  const uint64_t index = nalimov_index(id, side)(first, second, ep == NO_SQUARE ? 127 : ep, swapped);
  const int v = nalimov_value(id, side, index);
  if (v == 32767) return SCORE_NONE;
  count_tb_hit(pos);
  const int ply = pos.state->ply;
  // Mate in one arrives as 32766 and becomes 32699 - ply; being mated already arrives as -32766
  // and becomes -32700 + ply. Each further move costs two, so nearer mates score higher.
  if (v > 0) return 2 * v - 32833 - ply;
  if (v < 0) return 2 * v + 32832 + ply;
  return 0;
}

static void free_cache() {
  if (nalimov_cache) nalimov_detach_cache();
  nalimov_cache = false;
}

static void announce() {
  uci_print_line("info string Nalimov " + std::to_string(nalimov_max_men) + " men EGTB available - " +
                 std::to_string(nalimov_cache_mb) + " MB cache");
}

void nalimov_set_cache(int mb, bool report) {
  if (!nalimov_enabled) {
    nalimov_cache_mb = mb;
    return;
  }
  if (nalimov_cache) {
    // An equal size is skipped only while a cache exists; after a failed attach the same size is
    // tried again.
    if (mb == nalimov_cache_mb) return;
    free_cache();
  }
  nalimov_cache_mb = mb;
  // The library allocates the cache itself; when it cannot, the tables are read without one.
  nalimov_cache = nalimov_attach_cache(size_t(mb) << 20);
  if (report) announce();
}

static void switch_nalimov_off() {
  nalimov_enabled = false;
  free_cache();
  nalimov_probe_fn = nullptr;
  nalimov_max_men = 0;
  uci_print_line("info string Nalimov EGTB not available");
}

void nalimov_path_changed(const std::string& text) {
  if (text.empty() || text == "<empty>") {
    // Probing can be on without a cache (the library could not have one).
    if (nalimov_enabled || nalimov_cache) switch_nalimov_off();
    return;
  }
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%.1023s", text.c_str());
  nalimov_max_men = nalimov_init(buffer);
  if (nalimov_max_men > 0) {
    // Must be set before the next call, which would otherwise store the size and attach nothing.
    nalimov_enabled = true;
    nalimov_set_cache(nalimov_cache_mb, false);
    nalimov_probe_fn = nalimov_probe;
    announce();
  } else {
    switch_nalimov_off();
  }
}
