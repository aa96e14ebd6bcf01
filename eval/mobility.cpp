#include "eval/mobility.h"

// Stand-ins: these terms are not built yet, so they add nothing and collect no attacks.
void evaluate_pieces(const Position&, EvalInfo&) {}
void evaluate_king_danger(const Position&, EvalInfo&) {}
