#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "search/move_selector.h"
#include "search_fixture.h"
#include "uci/text.h"

namespace {

struct HistoryEntry {
  PieceCode piece;
  const char* to;
  int in_check;
  int value;
};

struct SelectorCase {
  const char* name;
  const char* fen;
  const char* hash_move;  // "" for none
  const char* killers[2];
  const char* previous;  // the move that led to the node: "" none, "null" the null move
  const char* counter;   // the counter move stored for the previous move
  Depth depth;
  std::vector<HistoryEntry> history;
  std::vector<std::string> expected;  // the whole order
};

Square square_of(const char* s) { return Square((s[0] - 'a') + 8 * (s[1] - '1')); }

struct SelectorTest : testing::Test {
  void SetUp() override {
    ensure_search_setup();
    clear_search_state();
  }

  Position& prepare(const char* fen) {
    Position& pos = main_position(fen);
    PlyState* st = pos.state;
    for (int i = 1; i <= 4; ++i) (st - i)->cont_table = nullptr;
    st->cont_table = nullptr;
    (st - 1)->sel_end = pos.data->move_buffer;
    st->killers[0] = st->killers[1] = 0;
    return pos;
  }

  static Move parse(const Position& pos, const char* text) { return *text ? pos.parse_uci_move(text) : NO_MOVE; }

  static std::vector<std::string> drain(Position& pos) {
    std::vector<std::string> out;
    while (Move m = next_move(pos)) out.push_back(move_to_uci(m, pos));
    EXPECT_EQ(next_move(pos), NO_MOVE);  // stays exhausted
    return out;
  }
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& m : v) s += m + " ";
  return s;
}

// White to move: dxc5 wins the queen, Rxa5 loses the rook to the queen's guard.
const char* MAIN_FEN = "4k3/8/8/p1q5/3P4/8/8/R3K3 w - - 0 1";

std::vector<HistoryEntry> main_history() {
  return {{W_ROOK, "d1", 0, 60}, {W_KING, "d1", 0, 50}, {W_KING, "e2", 0, 40}, {W_ROOK, "a2", 0, 30},
          {W_ROOK, "a3", 0, 20}, {W_ROOK, "a4", 0, 10}, {W_ROOK, "c1", 0, 5},  {W_KING, "f2", 0, 1},
          {W_KING, "f1", 0, -10}, {W_PAWN, "d5", 0, 45}, {W_KING, "d2", 0, 70}, {W_ROOK, "b1", 0, 80}};
}

TEST_F(SelectorTest, MainSearchOrder) {
  const SelectorCase cases[] = {
      {"capture hash move first, killers, counter, sorted quiets, losing capture last", MAIN_FEN, "d4c5",
       {"e1d2", "a1b1"}, "e7e8", "d4d5", 32, main_history(),
       {"d4c5", "e1d2", "a1b1", "d4d5", "a1d1", "e1d1", "e1e2", "a1a2", "a1a3", "a1a4", "a1c1", "e1f2", "e1f1",
        "a1a5"}},
      {"hash move equal to killer 1 comes once", MAIN_FEN, "e1d2", {"e1d2", "a1b1"}, "e7e8", "d4d5", 32,
       main_history(),
       {"e1d2", "d4c5", "a1b1", "d4d5", "a1d1", "e1d1", "e1e2", "a1a2", "a1a3", "a1a4", "a1c1", "e1f2", "e1f1",
        "a1a5"}},
      {"after a null move there is no counter move", MAIN_FEN, "", {"", ""}, "null", "", 32, main_history(),
       {"d4c5", "a1b1", "e1d2", "a1d1", "e1d1", "d4d5", "e1e2", "a1a2", "a1a3", "a1a4", "a1c1", "e1f2", "e1f1",
        "a1a5"}},
      // Quiet generation order: d4d5, the rook to b1 c1 d1 a2 a3 a4, the king to d1 f1 d2 e2 f2.
      {"equal scores keep generation order; a late move that beats the first goes first", MAIN_FEN, "", {"", ""}, "",
       "", 32,
       {{W_KING, "f2", 0, 50}, {W_ROOK, "c1", 0, 10}, {W_ROOK, "a2", 0, 10}, {W_KING, "d1", 0, 10},
        {W_PAWN, "d5", 0, -5}, {W_KING, "e2", 0, -5}},
       {"d4c5", "e1f2", "a1c1", "a1a2", "e1d1", "a1b1", "a1d1", "a1a3", "a1a4", "e1f1", "e1d2", "d4d5", "e1e2",
        "a1a5"}},
      {"killers that are captures or impossible are not returned", MAIN_FEN, "", {"a1a5", "h1h8"}, "", "", 32,
       main_history(),
       {"d4c5", "a1b1", "e1d2", "a1d1", "e1d1", "d4d5", "e1e2", "a1a2", "a1a3", "a1a4", "a1c1", "e1f2", "e1f1",
        "a1a5"}},
  };
  for (const SelectorCase& c : cases) {
    Position& pos = prepare(c.fen);
    PlyState* st = pos.state;
    for (int i = 0; i < 2; ++i) st->killers[i] = parse(pos, c.killers[i]);
    if (std::string(c.previous) == "null") {
      st->move = NULL_MOVE;
    } else if (*c.previous) {
      // A stand-in previous move: the piece now on its destination keys the counter move.
      const Square to = square_of(c.previous + 2);
      st->move = make_move_value(square_of(c.previous), to);
      pos.data->counter_moves[pos.board[to]][to][0] = parse(pos, c.counter);
    }
    std::memset(pos.data->move_history, 0, sizeof(pos.data->move_history));
    for (const HistoryEntry& h : c.history) pos.data->move_history[h.in_check][h.piece][square_of(h.to)] = h.value;
    init_selector_main(pos, parse(pos, c.hash_move), c.depth);
    EXPECT_EQ(joined(drain(pos)), joined(c.expected)) << c.name;
    st->move = NO_MOVE;
  }
}

TEST_F(SelectorTest, ShallowNodesSortOnlyThePositiveQuiets) {
  Position& pos = prepare(MAIN_FEN);
  std::memset(pos.data->move_history, 0, sizeof(pos.data->move_history));
  const HistoryEntry h[] = {{W_ROOK, "d1", 0, 60}, {W_KING, "d1", 0, 50}, {W_ROOK, "a2", 0, 30},
                            {W_KING, "e2", 0, -5}, {W_KING, "f1", 0, -10}};
  for (const HistoryEntry& e : h) pos.data->move_history[0][e.piece][square_of(e.to)] = e.value;
  init_selector_main(pos, NO_MOVE, 16);
  std::vector<std::string> order = drain(pos);
  ASSERT_EQ(order.size(), 14u);
  EXPECT_EQ(order[0], "d4c5");
  EXPECT_EQ((std::vector<std::string>(order.begin() + 1, order.begin() + 4)),
            (std::vector<std::string>{"a1d1", "e1d1", "a1a2"}));
  EXPECT_EQ(order.back(), "a1a5");
  // The rest keep no sorted order; they are the other ten quiet moves.
  std::vector<std::string> rest(order.begin() + 4, order.end() - 1);
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(joined(rest), "a1a3 a1a4 a1b1 a1c1 d4d5 e1d2 e1e2 e1f1 e1f2 ");
}

TEST_F(SelectorTest, EvasionsCaptureCheapestFirstAndIgnoreKillers) {
  // The knight on f3 checks; three pieces can take it.
  Position& pos = prepare("6k1/8/8/8/8/5n2/6PP/3Q1RK1 w - - 0 1");
  pos.state->killers[0] = parse(pos, "g1h1");
  pos.data->move_history[1][W_KING][square_of("f2")] = 200;
  pos.data->move_history[1][W_KING][square_of("h1")] = 100;
  init_selector_main(pos, NO_MOVE, 40);
  const std::vector<std::string> order = drain(pos);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(joined({order.begin(), order.begin() + 5}), "g2f3 f1f3 d1f3 g1f2 g1h1 ");
}

TEST_F(SelectorTest, QuiescenceStagesByDepth) {
  // exf5 wins a knight, exd5 a pawn; Qa4+ and Qh5+ are the quiet checks.
  const char* fen = "4k3/8/8/3p1n2/4P3/8/3P4/3QK3 w - - 0 1";
  const struct {
    Depth depth;
    const char* hash_move;
    const char* recapture;
    const char* expected;
  } cases[] = {
      {0, "", "", "e4f5 e4d5 d1a4 d1h5 "},
      {0, "e4d5", "", "e4d5 e4f5 d1a4 d1h5 "},
      {-8, "", "", "e4f5 e4d5 "},
      {-32, "d1h5", "", "d1h5 e4f5 e4d5 "},
      {-40, "e4f5", "d5", "e4d5 "},
  };
  for (const auto& c : cases) {
    Position& pos = prepare(fen);
    init_selector_quiesce(pos, parse(pos, c.hash_move), c.depth, *c.recapture ? square_of(c.recapture) : NO_SQUARE);
    std::vector<std::string> order = drain(pos);
    // The quiet checks come in generation order.
    if (order.size() == 4) std::sort(order.begin() + 2, order.end());
    EXPECT_EQ(joined(order), c.expected) << c.depth << " " << c.hash_move;
  }
}

TEST_F(SelectorTest, ProbCutKeepsCapturesAboveTheThreshold) {
  const char* fen = "4k3/8/8/3p1n2/4P3/8/3P4/3QK3 w - - 0 1";
  const struct {
    const char* hash_move;
    int threshold;
    const char* expected;
  } cases[] = {
      {"", 0, "e4f5 e4d5 "},
      {"d1h5", 0, "e4f5 e4d5 "},  // a quiet hash move is not tried
      {"e4d5", 0, "e4d5 e4f5 "},
      {"e4d5", 150, "e4f5 "},  // pawn for pawn does not clear 151
  };
  for (const auto& c : cases) {
    Position& pos = prepare(fen);
    init_selector_probcut(pos, parse(pos, c.hash_move), c.threshold);
    EXPECT_EQ(joined(drain(pos)), c.expected) << c.hash_move << " " << c.threshold;
  }
}

TEST_F(SelectorTest, CaptureScores) {
  const struct {
    const char* fen;
    const char* move;
    int score;
  } cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 2521 - 800},   // pawn takes queen on the fifth rank
      {"4k3/8/8/8/8/3p4/8/3QK3 w - - 0 1", "d1d3", 198 - 400},     // queen takes pawn on the third rank
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -1000},        // en passant onto the sixth rank
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -1400},         // promotion without capture
      {"4k3/8/8/8/3p4/8/2Q5/4K3 b - - 0 1", "e8d8", 0 - 0},          // no victim, black's first rank
      {"4k3/8/2q5/8/3P4/8/8/4K3 b - - 0 1", "c6d5", 0 - 600},        // black's fourth rank, empty square
  };
  for (const auto& c : cases) {
    Position& pos = prepare(c.fen);
    ScoredMove m{parse(pos, c.move), 0};
    score_captures(pos, &m, &m + 1);
    EXPECT_EQ(m.score, c.score) << c.move;
  }
}

}  // namespace
