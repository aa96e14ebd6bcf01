// Registry of endgame value and scaling functions, keyed by material key.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "board/types.h"

struct Position;

// Exact value for the side to move.
using EndgameValueFn = Score (*)(const Position&);
// Scale 0..200 for the strong side (100 = unchanged, 0 = draw), or SCALE_NO_OPINION.
using EndgameScalingFn = int (*)(const Position&);

constexpr int SCALE_NO_OPINION = 255;
// Tag XORed into the material key of black-strong scaling entries.
constexpr uint64_t BLACK_STRONG_SCALING_TAG = 0xA4489C56;

struct EndgameCatalog {
  int32_t value_count = 0;
  int32_t scaling_count = 0;
  std::map<uint64_t, int32_t> value_map;
  std::map<uint64_t, int32_t> scaling_map;
  EndgameValueFn value_fns[16] = {};
  EndgameScalingFn scaling_fns[32] = {};
};

void init_endgame_catalog(EndgameCatalog& catalog);
// Fills the catalog once; a second call leaves it as it is.
void register_endgames(EndgameCatalog& catalog);

// Material key of a 15-character signature, its first half belonging to colour side.
uint64_t signature_key(Colour side, const std::string& signature);
void add_value_pair(EndgameCatalog& catalog, const std::string& signature, EndgameValueFn white_strong,
                    EndgameValueFn black_strong);
void add_scaling_pair(EndgameCatalog& catalog, const std::string& signature, EndgameScalingFn white_strong,
                      EndgameScalingFn black_strong);

int find_value_function(const EndgameCatalog& catalog, uint64_t material_key);
// Index of the scaling function for the key and the strong side it was registered for, or -1.
int find_damping_function(const EndgameCatalog& catalog, uint64_t material_key, int& side);

// Tables shared by the endgame functions.
extern const int push_to_edge[64];
extern const int push_to_corner[64];
extern const int push_close[8];
