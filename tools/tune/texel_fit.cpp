/*
 * Fits table changes to game results by gradient descent on a linear model of the evaluation.
 * build_fit_set lists which parameters each position reads, and linearise records its evaluation
 * and how strongly each half of the positional sum moves it. find_scale then gives the k that
 * turns evaluations into expected results, and fit_tables alternates between descending on the
 * model and measuring the real evaluation again. The installed tables are shared state: linearise
 * measures whatever is installed, so new values must be installed before it runs. The Position
 * passed along is scratch space and is overwritten.
 */
#include "tools/tune/texel_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "eval/eval_info.h"
#include "eval/material.h"
#include "eval/mobility.h"
#include "eval/pawns.h"

namespace {

// A pawn in eighths: large enough to read the slope through the evaluation's truncations, small
// enough to keep the strong side and the scale cases as they are.
constexpr int SLOPE_PROBE = 1600;
// The range is symmetric, so a value negated for black still fits in 16 bits.
constexpr int VALUE_LIMIT = 32767;

int table_block(int kind, int half) { return (kind - 1) * 2 + half; }
// The largest number is 11 * 64 + 63 = 767, just below the first king-danger knot.
int square_param(int kind, int half, int sq) { return table_block(kind, half) * 64 + sq; }
// Uses 12 numbers per block, so this mode fills only 0 to 143 of the piece-square range; the rest
// stay without features.
int rank_param(int kind, int half, int sq) { return table_block(kind, half) * LINE_PARAMS + sq / 8; }
int file_param(int kind, int half, int sq) {
  // Files e to h fold onto d to a: file 6 (g) becomes 1 and shares its parameter with b.
  const int file = sq % 8;
  return table_block(kind, half) * LINE_PARAMS + 8 + (file < 4 ? file : 7 - file);
}

// Splits one curve reading between its two neighbouring knots. Index 250 gives knot 2 and t = 0.5,
// so knots 2 and 3 each get half the sign. An index exactly on a knot adds only that knot, which
// keeps the last index from reaching past its half's knots.
void add_danger_features(int index, float sign, std::vector<FitFeature>& out) {
  const int knot = index / DANGER_STEP;
  const float t = float(index % DANGER_STEP) / DANGER_STEP;
  for (int half = 0; half < 2; ++half) {
    const int base = PIECE_SQUARE_PARAMS + half * DANGER_KNOTS;
    out.push_back({uint16_t(base + knot), uint16_t(half), sign * (1 - t)});
    if (t > 0) out.push_back({uint16_t(base + knot + 1), uint16_t(half), sign * t});
  }
}

// The king-danger index of each king, read the way the evaluation reads it.
void danger_indexes(Position& pos, int& white, int& black) {
  static_eval(pos);  // fills the pawn record's shelter for these king squares
  EvalInfo info;
  info.material = probe_material(pos);
  info.pawns = probe_pawns(pos);
  prepare_eval_info(pos, info);
  evaluate_pieces(pos, info);
  white = king_danger_index<WHITE>(pos, info);
  black = king_danger_index<BLACK>(pos, info);
}

// static_eval scores for the side to move, so the sign is turned when black is to move.
float white_eval(Position& pos) {
  const int v = static_eval(pos);
  return float(pos.side_to_move == WHITE ? v : -v);
}

// White's evaluation with the positional sum moved by (mg, eg) eighths.
float shifted_eval(Position& pos, int mg, int eg) {
  // The sum is changed in place and put back before returning, so each probe starts from the true
  // position.
  const PackedScore saved = pos.state->square_score;
  pos.state->square_score = saved + make_packed(mg, eg);
  const float v = white_eval(pos);
  pos.state->square_score = saved;
  return v;
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

int clamp_value(long v) { return int(std::clamp(v, long(-VALUE_LIMIT), long(VALUE_LIMIT))); }

// Adds the rounded changes to the tables; the curve keeps its first entry and never decreases.
void apply_changes(const std::vector<double>& delta, bool by_square, TableValues& values) {
  for (int kind = KING; kind <= QUEEN; ++kind)
    for (int half = 0; half < 2; ++half)
      for (int sq = 0; sq < 64; ++sq) {
        // In line mode a square moves by its rank's change plus its file pair's: 3.4 and -1.2 make
        // 2.2, which rounds to 2.
        const double d = by_square ? delta[square_param(kind, half, sq)]
                                   : delta[rank_param(kind, half, sq)] + delta[file_param(kind, half, sq)];
        int& v = values.piece_square[kind - 1][half][sq];
        v = clamp_value(v + std::lround(d));
      }
  for (int half = 0; half < 2; ++half) {
    const double* knots = &delta[PIECE_SQUARE_PARAMS + half * DANGER_KNOTS];
    for (int i = 1; i <= KING_DANGER_MAX; ++i) {
      const int k = i / DANGER_STEP;
      const double t = double(i % DANGER_STEP) / DANGER_STEP;
      // Must weight the knots exactly as add_danger_features does, or the fit would optimise a
      // different curve from the one stored. At the last index t is 0 and the knot beyond the end
      // is not read.
      const double d = (1 - t) * knots[k] + (t > 0 ? t * knots[k + 1] : 0);
      int& v = values.king_danger[i][half];
      v = clamp_value(v + std::lround(d));
      // The entry before is already final, so this carries a running maximum: after 40, a fitted
      // 38 is stored as 40.
      v = std::max(v, values.king_danger[i - 1][half]);
    }
  }
}

}  // namespace

FitSet build_fit_set(const std::vector<LabelledPosition>& positions, bool by_square, Position& pos,
                     SearchWorker* owner) {
  FitSet set;
  set.by_square = by_square;
  // Position i owns the features from first_feature[i] up to first_feature[i + 1]; the leading 0
  // makes this hold for the first position too.
  set.first_feature.push_back(0);
  for (const LabelledPosition& lp : positions) {
    pos.set_from_fen(lp.fen, false, owner);
    set.fens.push_back(lp.fen);
    set.results.push_back(float(lp.white_score));
    for (Square sq = 0; sq < 64; ++sq) {
      const PieceCode pc = pos.board[sq];
      if (!pc) continue;
      const Colour c = piece_colour(pc);
      const int kind = piece_kind(pc);
      // Flipping the rank lets black share white's parameters: a black piece on e7 (52) reads 52 ^
      // 56 = 12, which is e2.
      const int own = c == WHITE ? sq : sq ^ 56;
      const float sign = c == WHITE ? 1.0f : -1.0f;
      for (uint16_t half = 0; half < 2; ++half) {
        if (by_square) {
          set.features.push_back({uint16_t(square_param(kind, half, own)), half, sign});
        } else {
          set.features.push_back({uint16_t(rank_param(kind, half, own)), half, sign});
          set.features.push_back({uint16_t(file_param(kind, half, own)), half, sign});
        }
      }
    }
    int white = 0, black = 0;
    // The indexes are read once, here; later calls of linearise refresh evaluations and slopes but
    // leave the feature list alone.
    danger_indexes(pos, white, black);
    // The black king's entry is added, the white king's subtracted; equal indexes cancel.
    if (white != black) {
      add_danger_features(black, 1, set.features);
      add_danger_features(white, -1, set.features);
    }
    set.first_feature.push_back(uint32_t(set.features.size()));
  }
  linearise(set, pos, owner);
  return set;
}

void linearise(FitSet& set, Position& pos, SearchWorker* owner) {
  const size_t n = set.fens.size();
  set.eval_white.resize(n);
  for (int half = 0; half < 2; ++half) set.slope[half].resize(n);
  for (size_t i = 0; i < n; ++i) {
    pos.set_from_fen(set.fens[i], false, owner);
    set.eval_white[i] = white_eval(pos);
    // A central difference over 3200 eighths. If the two probes give 300 and -100, the slope is
    // 400 / 3200 = 0.125, the full effect of an eighth of a Score unit.
    set.slope[0][i] = (shifted_eval(pos, SLOPE_PROBE, 0) - shifted_eval(pos, -SLOPE_PROBE, 0)) / (2 * SLOPE_PROBE);
    set.slope[1][i] = (shifted_eval(pos, 0, SLOPE_PROBE) - shifted_eval(pos, 0, -SLOPE_PROBE)) / (2 * SLOPE_PROBE);
  }
}

// A position evaluated at 0 predicts 0.5, so a white win there adds 0.25. An empty set gives 0.
double mean_error(const FitSet& set, double k) {
  double sum = 0;
  for (size_t i = 0; i < set.results.size(); ++i) {
    const double e = set.results[i] - sigmoid(k * set.eval_white[i]);
    sum += e * e;
  }
  return set.results.empty() ? 0 : sum / set.results.size();
}

double find_scale(const FitSet& set) {
  // Golden-section search: the error is unimodal in k over any sensible range.
  double lo = 1e-5, hi = 0.05;
  // With this ratio, about 0.618, one inner point of the old interval is also an inner point of
  // the new one, so each step needs only one new pass over the set.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = mean_error(set, a), fb = mean_error(set, b);
  for (int step = 0; step < 60; ++step) {
    if (fa < fb) {
      // The order matters: hi takes the old b before b takes the old a.
      hi = b, b = a, fb = fa;
      a = hi - g * (hi - lo), fa = mean_error(set, a);
    } else {
      lo = a, a = b, fa = fb;
      b = lo + g * (hi - lo), fb = mean_error(set, b);
    }
  }
  return (lo + hi) / 2;
}

void fit_tables(FitSet& set, TableValues& values, double k, const FitOptions& options, Position& pos,
                SearchWorker* owner, bool verbose) {
  const size_t n = set.results.size();
  // The averages below divide by n, so an empty set leaves the values as they were given.
  if (!n) return;
  // Adam's moment decay rates and guard.
  const double beta1 = 0.9, beta2 = 0.999, guard = 1e-12;
  // The ridge pulls toward the starting tables, not toward each round's start.
  std::vector<double> earlier(FIT_PARAMS, 0);
  for (int round = 0; round < options.rounds; ++round) {
    install_tables(values);
    linearise(set, pos, owner);
    // Changes restart at zero because the last round's are already in values. The moments restart
    // too, matching the epoch count in their correction.
    std::vector<double> delta(FIT_PARAMS, 0), m1(FIT_PARAMS, 0), m2(FIT_PARAMS, 0), grad(FIT_PARAMS);
    for (int epoch = 1; epoch <= options.epochs; ++epoch) {
      std::fill(grad.begin(), grad.end(), 0.0);
      double loss = 0;
      for (size_t i = 0; i < n; ++i) {
        const FitFeature* f = &set.features[set.first_feature[i]];
        // Built by pointer arithmetic because the last position's end equals the feature count,
        // which is not a valid index.
        const FitFeature* end = &set.features[0] + set.first_feature[i + 1];
        const double s_mg = set.slope[0][i], s_eg = set.slope[1][i];
        double pred = set.eval_white[i];
        for (const FitFeature* p = f; p != end; ++p)
          pred += p->weight * delta[p->param] * (p->half ? s_eg : s_mg);
        const double s = sigmoid(k * pred);
        const double e = s - set.results[i];
        loss += e * e;
        // Derivative of the mean squared error by the predicted evaluation; each feature adds its
        // own weight and slope below. With s = 0.5 and a result of 1 it is -0.25 * k / n.
        const double g = 2 * e * s * (1 - s) * k / n;
        for (const FitFeature* p = f; p != end; ++p)
          grad[p->param] += g * p->weight * (p->half ? s_eg : s_mg);
      }
      for (int p = 0; p < FIT_PARAMS; ++p) {
        // The curve's first knot is fixed: a shift of the whole curve cancels between the kings.
        if (p == PIECE_SQUARE_PARAMS || p == PIECE_SQUARE_PARAMS + DANGER_KNOTS) continue;
        const double gp = grad[p] + 2 * options.ridge * (earlier[p] + delta[p]);
        m1[p] = beta1 * m1[p] + (1 - beta1) * gp;
        m2[p] = beta2 * m2[p] + (1 - beta2) * gp * gp;
        // Undoes the bias from starting at zero: in epoch 1, m1 is 0.1 * gp and is divided by 0.1,
        // so the first step is about the full rate whatever the gradient's size.
        const double mh = m1[p] / (1 - std::pow(beta1, epoch)), vh = m2[p] / (1 - std::pow(beta2, epoch));
        // A parameter that no position reads has zero moments; the guard makes its step 0 instead
        // of 0 / 0.
        delta[p] -= options.rate * mh / (std::sqrt(vh) + guard);
      }
      // The loss was summed before this epoch's step, so it describes the changes as they stood at
      // the epoch's start.
      if (verbose && (epoch % 50 == 0 || epoch == options.epochs))
        std::fprintf(stderr, "round %d epoch %d: linearised error %.6f\n", round + 1, epoch, loss / n);
    }
    apply_changes(delta, set.by_square, values);
    // Sums the unrounded changes, so the ridge measures the fitted distance, not the rounded and
    // clamped one.
    for (int p = 0; p < FIT_PARAMS; ++p) earlier[p] += delta[p];
    // Rounding, clamping and the rising curve make the stored tables differ from the model, so the
    // error below is measured on what was really installed.
    install_tables(values);
    linearise(set, pos, owner);
    if (verbose) std::fprintf(stderr, "round %d: error %.6f with the real evaluation\n", round + 1, mean_error(set, k));
  }
}
