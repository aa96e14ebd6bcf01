#include <cstdio>
#include <iostream>

#include "eval/evaluate.h"
#include "uci/output.h"
#include "uci/text.h"

void print_evaluation(const Position& pos) {
  // The evaluation writes only the current ply record and the worker's caches.
  Score v = evaluate(const_cast<Position&>(pos), SCORE_NONE, SCORE_NONE);
  if (pos.side_to_move == BLACK) v = -v;
  char text[32];
  std::snprintf(text, sizeof text, "Evaluation: %+.2f", v / 200.0);
  output_lock(std::cout, IO_LOCK) << text << std::endl;
  output_lock(std::cout, IO_UNLOCK);
}
