// FEN text of a few pieces placed on squares, for tests and tools that walk endgame placements.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

// Places the pieces ("Kwhite" upper case, black lower case) on squares and writes a FEN.
inline std::string fen_of(const char* pieces, const uint8_t* squares, int n, Colour stm, int ep = -1) {
  char board[64];
  for (char& c : board) c = 0;
  for (int i = 0; i < n; ++i) board[squares[i]] = pieces[i];
  std::string fen;
  for (int r = 7; r >= 0; --r) {
    int empty = 0;
    for (int f = 0; f < 8; ++f) {
      const char c = board[8 * r + f];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (r) fen += '/';
  }
  fen += stm == WHITE ? " w - " : " b - ";
  fen += ep < 0 ? std::string("-") : std::string{char('a' + ep % 8), char('1' + ep / 8)};
  return fen + " 0 1";
}
