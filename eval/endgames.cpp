/*
 * Builds and searches the catalog that maps a material key to an endgame function. Registration
 * turns each signature into two keys, one for each strong side, and appends the matching
 * functions; lookups return an index into the function arrays, or -1. The piece keys must be drawn
 * before registration, since with zero keys all signatures would collapse onto the same entry.
 */
#include "eval/endgames.h"

#include "board/zobrist.h"
#include "eval/endgame_values.h"
#include "eval/scaling.h"

// Tables below are written rank 1 first (a1 = index 0), files a to h.
const int push_to_edge[64] = {
    80, 72, 64, 56, 56, 64, 72, 80,  //
    72, 56, 48, 40, 40, 48, 56, 72,  //
    64, 48, 32, 24, 24, 32, 48, 64,  //
    56, 40, 24, 16, 16, 24, 40, 56,  //
    56, 40, 24, 16, 16, 24, 40, 56,  //
    64, 48, 32, 24, 24, 32, 48, 64,  //
    72, 56, 48, 40, 40, 48, 56, 72,  //
    80, 72, 64, 56, 56, 64, 72, 80,
};

// Highest in the dark corners a1 and h8.
const int push_to_corner[64] = {
    80, 72, 64, 56, 48, 40, 32, 24,  //
    72, 64, 56, 48, 40, 32, 24, 32,  //
    64, 56, 44, 32, 32, 20, 32, 40,  //
    56, 48, 32, 16, 8,  32, 40, 48,  //
    48, 40, 32, 8,  16, 32, 48, 56,  //
    40, 32, 20, 32, 32, 44, 56, 64,  //
    32, 24, 32, 40, 48, 56, 64, 72,  //
    24, 32, 40, 48, 56, 64, 72, 80,
};

// Indexed by the distance between the kings. Legal kings are never closer than 2, so the bonus
// peaks there at 80 and falls to 8 at distance 7.
const int push_close[8] = {0, 0, 80, 64, 48, 32, 16, 8};

// Emptying value_map is what lets register_endgames run again; that function restarts the counters
// itself.
void init_endgame_catalog(EndgameCatalog& catalog) {
  catalog.value_map.clear();
  catalog.scaling_map.clear();
}

// Characters 1 to 6 of each half are counts from king to queen; character 0 and the separator are
// skipped. "0110000 0100000" for WHITE combines a white king, a white pawn and a black king, and
// for BLACK the colours swap.
uint64_t signature_key(Colour side, const std::string& signature) {
  uint64_t key = 0;
  for (int half = 0; half < 2; ++half) {
    Colour c = half == 0 ? side : 1 - side;
    for (int kind = KING; kind <= QUEEN; ++kind) {
      int count = signature[size_t(8 * half + kind)] - '0';
      // Each further copy of a piece uses the next table entry, as two XORs with the same entry
      // would cancel out.
      for (int k = 0; k < count; ++k) key ^= zobrist_piece[make_piece(c, kind)][k];
    }
  }
  return key;
}

// Both halves of the signature must differ, or the second key would overwrite the first.
// White-strong functions land on even indices, black-strong ones on the odd index after.
void add_value_pair(EndgameCatalog& catalog, const std::string& signature, EndgameValueFn white_strong,
                    EndgameValueFn black_strong) {
  catalog.value_map[signature_key(WHITE, signature)] = catalog.value_count;
  catalog.value_fns[catalog.value_count++] = white_strong;
  catalog.value_map[signature_key(BLACK, signature)] = catalog.value_count;
  catalog.value_fns[catalog.value_count++] = black_strong;
}

void add_scaling_pair(EndgameCatalog& catalog, const std::string& signature, EndgameScalingFn white_strong,
                      EndgameScalingFn black_strong) {
  catalog.scaling_map[signature_key(WHITE, signature)] = catalog.scaling_count;
  catalog.scaling_fns[catalog.scaling_count++] = white_strong;
  // The tag marks the black-strong entry, so the lookup can tell the strong side from the key that
  // matched.
  catalog.scaling_map[signature_key(BLACK, signature) ^ BLACK_STRONG_SCALING_TAG] = catalog.scaling_count;
  catalog.scaling_fns[catalog.scaling_count++] = black_strong;
}

int find_value_function(const EndgameCatalog& catalog, uint64_t material_key) {
  auto it = catalog.value_map.find(material_key);
  return it == catalog.value_map.end() ? -1 : it->second;
}

// The plain key is tried before the tagged one. side is written only on a hit, so it means nothing
// when the result is -1.
int find_damping_function(const EndgameCatalog& catalog, uint64_t material_key, int& side) {
  auto it = catalog.scaling_map.find(material_key);
  if (it != catalog.scaling_map.end()) {
    side = 0;
    return it->second;
  }
  it = catalog.scaling_map.find(material_key ^ BLACK_STRONG_SCALING_TAG);
  if (it != catalog.scaling_map.end()) {
    side = 1;
    return it->second;
  }
  return -1;
}

#define PAIR(fn) fn<WHITE>, fn<BLACK>

void register_endgames(EndgameCatalog& catalog) {
  if (!catalog.value_map.empty()) return;

  // Chosen from piece counts by the material table, so they stay out of the maps.
  catalog.value_count = 2;
  catalog.value_fns[0] = mating_material_eval<WHITE>;
  catalog.value_fns[1] = mating_material_eval<BLACK>;
  catalog.scaling_count = 8;
  // These take slots 0 to 7 in white and black pairs, and the keyed scalers follow from slot 8.
  EndgameScalingFn generic[8] = {PAIR(bishop_pawns_scale), PAIR(kqkrp_scale), PAIR(rook_file_pawns_scale),
                                 PAIR(kpkp_scale)};
  for (int i = 0; i < 8; ++i) catalog.scaling_fns[i] = generic[i];

  // Four pairs bring value_count from 2 to 10, out of 16 slots.
  add_value_pair(catalog, "0110000 0100000", PAIR(kpk_eval));
  add_value_pair(catalog, "0102000 0100000", PAIR(knn_eval));
  add_value_pair(catalog, "0101100 0100000", PAIR(kbn_eval));
  add_value_pair(catalog, "0100001 0100010", PAIR(kqkr_eval));

  // Ten pairs bring scaling_count from 8 to 28. The array holds 32, so it must grow before a third
  // further pair is added.
  add_scaling_pair(catalog, "0100001 0110000", PAIR(kqkp_scale));
  add_scaling_pair(catalog, "0100010 0110000", PAIR(krkp_scale));
  add_scaling_pair(catalog, "0110010 0100010", PAIR(krpkr_scale));
  add_scaling_pair(catalog, "0120010 0110010", PAIR(krppkrp_scale));
  add_scaling_pair(catalog, "0110100 0100100", PAIR(kbpkb_scale));
  add_scaling_pair(catalog, "0120100 0100100", PAIR(kbppkb_scale));
  add_scaling_pair(catalog, "0111000 0100000", PAIR(knpk_scale));
  add_scaling_pair(catalog, "0111000 0100100", PAIR(knpkb_scale));
  add_scaling_pair(catalog, "0110100 0101000", PAIR(kbpkn_scale));
  add_scaling_pair(catalog, "0110010 0100100", PAIR(krpkb_scale));
}

#undef PAIR
