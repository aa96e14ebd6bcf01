#include "eval/threats.h"

// Stand-ins: these terms are not built yet, so they add nothing.
void evaluate_threats(const Position&, EvalInfo&) {}
void evaluate_passed_pawns(const Position&, EvalInfo&) {}
void evaluate_space(const Position&, EvalInfo&) {}
