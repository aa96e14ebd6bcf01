// Strength-limited play: the Elo conversions of the strength options and the noisy choice among
// the root lines that a weakened search has scored.
#pragma once

#include <cstdint>

struct MainWorker;

// State of the xorshift64* generator of the move noise; 0 until the first weakened choice seeds
// it from the clock. It carries over from one search to the next.
extern uint64_t weakening_seed;

// x is "UCI_Elo" - 200; the result is the strength 0..100 the search uses.
int elo_to_strength(int32_t x);
// The Elo of a strength, without the 200 offset.
int strength_to_elo(int strength);
// The largest noise (exclusive) added to a line's score at that strength.
int weakening_margin(int strength);

// Adds noise to the scores of the searched lines and moves the winner to the first place.
void pick_weakened_root_move(MainWorker& main);
