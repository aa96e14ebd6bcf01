// Quiet positions of played games, labelled with the game's result.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "tools/tune/game_record.h"

struct LabelledPosition {
  std::string fen;
  double white_score;  // the game's result from white's side
};

// Full static evaluation of the side to move.
Score static_eval(Position& pos);

// Not in check, no value function of the material decides it (the tables play no part there), and
// a capture search from here returns the static evaluation.
bool is_quiet(Position& pos);

// Replays the game on pos and appends its quiet positions, skipping the first skip_plies plies
// after the start position. Stops at the first move that is not legal; unfinished games add nothing.
void collect_quiet_positions(const GameRecord& game, Position& pos, SearchWorker* owner, int skip_plies,
                             std::vector<LabelledPosition>& out);
