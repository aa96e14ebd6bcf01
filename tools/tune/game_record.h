// Games read from PGN whose moves are written in UCI notation (the match runner's notation=uci).
#pragma once

#include <istream>
#include <string>
#include <vector>

struct GameRecord {
  std::string start_fen;           // the FEN tag, or the starting position
  std::vector<std::string> moves;  // UCI move texts in order
  double white_score = -1;         // 1, 0.5 or 0 from white's side; -1 for an unfinished game
};

// Reads the next game; false at the end of the stream. Comments, move numbers, NAGs and variations
// are skipped.
bool read_next_game(std::istream& in, GameRecord& game);

// True for about one game in every: chosen by the start position alone, so that every game of an
// opening falls on the same side of a split into fitted and held-out games.
bool is_held_out(const GameRecord& game, int every);
