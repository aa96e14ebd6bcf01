#include "tools/tune/game_record.h"

#include <cctype>
#include <cstdint>

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The quoted value of a tag line such as [FEN "..."].
std::string tag_value(const std::string& line) {
  const size_t open = line.find('"');
  const size_t close = line.rfind('"');
  if (open == std::string::npos || close <= open) return "";
  return line.substr(open + 1, close - open - 1);
}

double score_of_result(const std::string& r) {
  if (r == "1-0") return 1;
  if (r == "0-1") return 0;
  if (r == "1/2-1/2") return 0.5;
  return -1;
}

bool is_move_number(const std::string& t) {
  for (char ch : t)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// Adds the move tokens of one line of movetext; depth carries open comments and variations over lines.
void read_movetext(const std::string& line, GameRecord& game, int& comment, int& variation) {
  std::string token;
  auto flush = [&] {
    if (!token.empty() && !is_move_number(token) && token[0] != '$' && score_of_result(token) < 0 && token != "*")
      game.moves.push_back(token);
    token.clear();
  };
  for (char ch : line) {
    if (comment) {
      if (ch == '}') comment = 0;
      continue;
    }
    if (ch == '{') {
      flush();
      comment = 1;
    } else if (ch == '(') {
      flush();
      ++variation;
    } else if (ch == ')') {
      flush();
      if (variation) --variation;
    } else if (std::isspace(static_cast<unsigned char>(ch))) {
      flush();
    } else if (!variation) {
      // UCI moves hold no dots: a dot ends a move number ("12.", "12...", "12.e2e4").
      if (ch == '.') {
        token.clear();
        continue;
      }
      token += ch;
    }
  }
  flush();
}

}  // namespace

bool read_next_game(std::istream& in, GameRecord& game) {
  game = GameRecord();
  game.start_fen = START_FEN;
  bool seen_tag = false, seen_moves = false;
  int comment = 0, variation = 0;
  std::string line;
  while (true) {
    const std::streampos at = in.tellg();
    if (!std::getline(in, line)) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!comment && !line.empty() && line[0] == '[') {
      if (seen_moves) {
        // The next game's tags: leave them for the next call.
        in.clear();
        in.seekg(at);
        return true;
      }
      seen_tag = true;
      if (line.rfind("[FEN ", 0) == 0) game.start_fen = tag_value(line);
      if (line.rfind("[Result ", 0) == 0) game.white_score = score_of_result(tag_value(line));
      continue;
    }
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    if (blank && !comment) continue;
    seen_moves = true;
    read_movetext(line, game, comment, variation);
  }
  return seen_tag || seen_moves;
}

bool is_held_out(const GameRecord& game, int every) {
  // FNV-1a: the same split on every machine and build. Its low bits follow the last characters too
  // closely (every FEN ends alike), so the split reads the high half.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : game.start_fen) h = (h ^ ch) * 1099511628211ull;
  return every > 0 && (h >> 32) % uint64_t(every) == 0;
}
