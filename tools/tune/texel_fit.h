// Texel's method over the piece-square values and the king-danger curve: a logistic fit of game
// results to the engine's own evaluation.
#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "tools/tune/quiet_positions.h"
#include "tools/tune/table_files.h"

// Free parameters: changes to white's piece-square values, then changes to the king-danger curve as
// knots every DANGER_STEP indexes per half, read between knots by linear interpolation. The
// piece-square changes are either one per square or, with far fewer parameters for the few thousand
// games a run affords, one per rank plus one per file pair (a and h, b and g, ...) of each kind and half.
constexpr int PIECE_SQUARE_PARAMS = 6 * 2 * 64;
constexpr int LINE_PARAMS = 8 + 4;
constexpr int DANGER_STEP = 100;
constexpr int DANGER_KNOTS = KING_DANGER_MAX / DANGER_STEP + 1;
constexpr int FIT_PARAMS = PIECE_SQUARE_PARAMS + 2 * DANGER_KNOTS;

struct FitFeature {
  uint16_t param;
  uint16_t half;  // 0 midgame, 1 endgame
  float weight;  // how many times the parameter counts for white (black's pieces count negative)
};

// The positions with the parameters each one reads, and the evaluation linearised around the
// installed tables: white's score moves by slope[half] per eighth added to that half of the sum.
struct FitSet {
  bool by_square = false;
  std::vector<std::string> fens;
  std::vector<float> results;
  std::vector<uint32_t> first_feature;  // one more entry than positions
  std::vector<FitFeature> features;
  std::vector<float> eval_white;
  std::vector<float> slope[2];
};

struct FitOptions {
  int rounds = 3;          // relinearisations around the real evaluation
  int epochs = 300;        // gradient steps per round
  double rate = 12;        // step size in eighths of a Score unit
  double ridge = 1e-10;    // pull of each change toward zero, per eighth squared
};

// Reads the parameters of every position and linearises it around the installed tables.
FitSet build_fit_set(const std::vector<LabelledPosition>& positions, bool by_square, Position& pos,
                     SearchWorker* owner);
// Re-evaluates every position with the installed tables (the real evaluation) and refreshes the slopes.
void linearise(FitSet& set, Position& pos, SearchWorker* owner);

// Mean squared error of the results against the sigmoid of k times white's evaluation.
double mean_error(const FitSet& set, double k);
// The k that minimises mean_error over the installed tables' evaluations.
double find_scale(const FitSet& set);

// Fits the tables to the positions, starting from and returning through values, which are
// installed on return. Values stay within 16 bits and the curve never decreases.
void fit_tables(FitSet& set, TableValues& values, double k, const FitOptions& options, Position& pos,
                SearchWorker* owner, bool verbose);
