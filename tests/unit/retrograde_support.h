// King and queen or rook against king solved backwards from the mates, without any table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

constexpr int UNKNOWN = 0, DRAW = 1000;

struct Endgame {
  bool queen;
  // value by [black to move][white king][piece][black king]: DTZ as the probes give it, DRAW, or
  // UNKNOWN for an illegal position. White to move: plies to mate; black to move: minus the plies
  // until it is mated, -1 when it is mated already.
  std::vector<int> value = std::vector<int>(2 * 64 * 64 * 64, UNKNOWN);

  static int at(int btm, int wk, int x, int bk) { return ((btm * 64 + wk) * 64 + x) * 64 + bk; }
  static bool near(int a, int b) { return std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1; }

  // Squares the piece on x reaches, the kings blocking it.
  template <typename F>
  void piece_moves(int x, int wk, int bk, F f) const {
    static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < (queen ? 8 : 4); ++d)
      for (int file = x % 8 + dirs[d][0], rank = x / 8 + dirs[d][1]; file >= 0 && file < 8 && rank >= 0 && rank < 8;
           file += dirs[d][0], rank += dirs[d][1]) {
        const int s = 8 * rank + file;
        if (s == wk || s == bk) break;
        f(s);
      }
  }
  // Squares the piece attacks as the black king sees them: only the white king blocks.
  std::vector<uint64_t> attacks = std::vector<uint64_t>(64 * 64, 0);
  bool attacked_by_piece(int s, int x, int wk) const { return attacks[wk * 64 + x] >> s & 1; }
  uint64_t king_steps[64] = {};
  template <typename F>
  void king_moves(int k, F f) const {
    for (uint64_t b = king_steps[k]; b; b &= b - 1) f(__builtin_ctzll(b));
  }

  void solve() {
    for (int k = 0; k < 64; ++k)
      for (int t = 0; t < 64; ++t)
        if (t != k && near(t, k)) king_steps[k] |= uint64_t(1) << t;
    for (int wk = 0; wk < 64; ++wk)
      for (int x = 0; x < 64; ++x) piece_moves(x, wk, 64, [&](int t) { attacks[wk * 64 + x] |= uint64_t(1) << t; });
    // Legal positions: distinct squares, kings apart, the side not to move not in check.
    for (int wk = 0; wk < 64; ++wk)
      for (int x = 0; x < 64; ++x)
        for (int bk = 0; bk < 64; ++bk) {
          if (wk == x || x == bk || wk == bk || near(wk, bk)) continue;
          if (!attacked_by_piece(bk, x, wk)) value[at(0, wk, x, bk)] = -1;  // marks legal
          value[at(1, wk, x, bk)] = -1;
        }
    for (int& v : value) v = v == -1 ? DRAW : UNKNOWN;
    // Each pass decides the white positions with a move to a lost black one (the first found is
    // the shortest, as losses are decided shortest first) and the black positions whose every
    // move reaches a decided white win.
    for (int changed = 1; changed;) {
      changed = 0;
      std::vector<int> next = value;
      for (int wk = 0; wk < 64; ++wk)
        for (int x = 0; x < 64; ++x)
          for (int bk = 0; bk < 64; ++bk) {
            if (value[at(1, wk, x, bk)] == DRAW) {
              // Black to move: lost once every king move leads to a decided white win.
              bool any = false, all_won = true;
              int longest = 0;
              king_moves(bk, [&](int t) {
                if (near(t, wk)) return;
                if (t == x) {  // takes the piece unless the white king guards it
                  if (!near(t, wk)) all_won = false, any = true;
                  return;
                }
                if (attacked_by_piece(t, x, wk)) return;
                any = true;
                const int v = value[at(0, wk, x, t)];
                if (v == DRAW || v <= 0) all_won = false;
                else longest = std::max(longest, v);
              });
              const bool check = attacked_by_piece(bk, x, wk);
              if (!any && check) next[at(1, wk, x, bk)] = -1;
              else if (any && all_won) next[at(1, wk, x, bk)] = -(longest + 1);
            }
            if (value[at(0, wk, x, bk)] == DRAW) {
              int best = 0;
              const auto consider = [&](int nwk, int nx) {
                const int v = value[at(1, nwk, nx, bk)];
                if (v == DRAW || v >= 0) return;
                const int d = v == -1 ? 1 : 1 - v;  // a mate counts one ply
                if (!best || d < best) best = d;
              };
              king_moves(wk, [&](int t) {
                if (t != x && !near(t, bk)) consider(t, x);
              });
              piece_moves(x, wk, bk, [&](int t) { consider(wk, t); });
              if (best) next[at(0, wk, x, bk)] = best;
            }
          }
      for (size_t i = 0; i < value.size(); ++i) changed += next[i] != value[i];
      value.swap(next);
    }
  }
};
