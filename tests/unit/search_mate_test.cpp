/*
 * Checks search results against a plain brute-force mate solver and the legal move generator. The
 * solver is two functions calling each other, one for the attacker's moves and one for the
 * defender's replies, and the mate table is first proved with it before searches are judged by it.
 * The other tests cover repeatable node counts, long game records, roots without a legal move,
 * several workers and stopping in mid-search. All share the global worker_pool, so each test
 * leaves it with one worker.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "search/history.h"
#include "search_fixture.h"

namespace {

// Independent check of a mate: can the side to move force mate within `moves` moves?
bool forced_mate(Position& pos, int moves);

// Defender's half of the solver, with `moves` being what the attacker has left. The test for no
// legal reply comes before the test for moves == 0, so a mate given by the attacker's last move
// still counts. Without a reply, checkers tell mate from stalemate, and stalemate is no success.
bool every_reply_mated(Position& pos, int moves) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  if (end == list) return pos.state->checkers != 0;
  if (moves == 0) return false;
  for (ScoredMove* p = list; p < end; ++p) {
    pos.make_move(p->move);
    const bool mated = forced_mate(pos, moves);
    pos.unmake_move(p->move);
    if (!mated) return false;
  }
  return true;
}

// Attacker's half: one move that leaves every reply mated is enough. `moves` must be at least 1,
// because the recursion stops at exactly 0 after the decrement. With moves = 1, each move is
// followed by every_reply_mated(pos, 0), which is true only for checkmate.
bool forced_mate(Position& pos, int moves) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  for (ScoredMove* p = list; p < end; ++p) {
    pos.make_move(p->move);
    const bool mates = every_reply_mated(pos, moves - 1);
    pos.unmake_move(p->move);
    if (mates) return true;
  }
  return false;
}

bool is_legal_root_move(Position& pos, Move m) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  for (ScoredMove* p = list; p < end; ++p)
    if (p->move == m) return true;
  return false;
}

// `moves` is the length of the shortest mate, counted in moves of the side to move, not in plies.
struct MateCase {
  const char* fen;
  int moves;
};

const MateCase MATES[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
    {"7k/8/8/8/8/8/R7/K5R1 w - - 0 1", 1},
    {"r5k1/5ppp/8/8/8/8/1R3PPP/1R4K1 w - - 0 1", 2},
    {"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 2},
    {"2k5/8/3K4/8/8/8/8/7R w - - 0 1", 2},
    {"3k4/8/8/3K4/8/8/8/7R w - - 0 1", 3},
    {"k7/8/8/2K5/8/8/8/1R6 w - - 0 1", 3},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3},
};

struct SearchMateTest : testing::Test {
  void SetUp() override {
    ensure_search_setup();
    set_worker_count(worker_pool, 1);
  }
  void TearDown() override { set_worker_count(worker_pool, 1); }
};

TEST_F(SearchMateTest, TableHoldsTrueMates) {
  for (const MateCase& c : MATES) {
    Position& pos = main_position(c.fen);
    EXPECT_TRUE(forced_mate(pos, c.moves)) << c.fen;
    // Proves that no shorter mate exists. Mates in one are left out because forced_mate cannot be
    // asked about 0 moves.
    if (c.moves > 1) {
      EXPECT_FALSE(forced_mate(pos, c.moves - 1)) << c.fen;
    }
  }
}

// The search must see a mate; it may find a longer one than the shortest (pruning is not exact
// near mate scores), but never claim one shorter than possible, and its move must force the mate
// it claims.
void expect_mates_found(int depth_extra) {
  for (const MateCase& c : MATES) {
    // Clears what earlier searches learned, so each mate has to be found from scratch.
    clear_search_state();
    Position& pos = main_position(c.fen);
    MainWorker* main = search_to_depth(pos, 2 * c.moves + depth_extra);
    const RootLine& line = main->root.lines[0];
    ASSERT_GT(line.score, MATE_RANGE) << c.fen;
    // A mate in n moves scores MATE_SCORE - 2 * n, so a higher score would claim a mate shorter
    // than the proven one. Mates in one or two must be found at their exact length.
    EXPECT_LE(line.score, MATE_SCORE - 2 * c.moves) << c.fen;
    if (c.moves <= 2) {
      EXPECT_EQ(line.score, MATE_SCORE - 2 * c.moves) << c.fen;
    }
    // Turns the score back into moves: MATE_SCORE - 6 claims a mate in 3. After the first move of
    // the line is made, the solver must confirm the mate with the remaining 2.
    const int claimed = (MATE_SCORE - line.score) / 2;
    // Has to stop the test here on failure, as the next line makes this move on the board.
    ASSERT_TRUE(is_legal_root_move(pos, line.pv[0])) << c.fen;
    pos.make_move(line.pv[0]);
    EXPECT_TRUE(every_reply_mated(pos, claimed - 1)) << c.fen;
    pos.unmake_move(line.pv[0]);
  }
}

TEST_F(SearchMateTest, FixedDepthFindsTheMateWithOneWorker) { expect_mates_found(1); }

TEST_F(SearchMateTest, NodeCountsRepeatWithOneWorker) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  for (const char* fen : fens) {
    uint64_t nodes[2];
    Move best[2];
    for (int run = 0; run < 2; ++run) {
      // Both runs must start from the same state; entries left by the first would change the node
      // count of the second.
      clear_search_state();
      Position& pos = main_position(fen);
      MainWorker* main = search_to_depth(pos, 6);
      nodes[run] = main->position->nodes;
      best[run] = main->root.lines[0].pv[0];
    }
    EXPECT_EQ(nodes[0], nodes[1]) << fen;
    EXPECT_EQ(best[0], best[1]) << fen;
    // Keeps the equality checks from passing on two searches that hardly ran.
    EXPECT_GT(nodes[0], 1000u);
  }
}

TEST_F(SearchMateTest, BestMoveIsAlwaysLegal) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
      "8/8/8/4k3/8/8/3q4/4K3 w - - 0 1",  // one legal move... or few
  };
  for (const char* fen : fens) {
    clear_search_state();
    Position& pos = main_position(fen);
    MainWorker* main = search_to_depth(pos, 5);
    EXPECT_TRUE(is_legal_root_move(pos, main->root.lines[0].pv[0])) << fen;
  }
}

TEST_F(SearchMateTest, LongGameHistoryNeverOverrunsTheRecordStack) {
  // Knight shuffles fill the stack below the root; the search must stay within what is left.
  for (int played : {STACK_RECORDS - 140, STACK_RECORDS - 60, STACK_RECORDS - 4}) {
    clear_search_state();
    Position& pos = main_position("r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2");
    const char* cycle[] = {"f3g1", "c6b8", "g1f3", "b8c6"};
    // Four plies bring both knights back to where they started, so the moves can be repeated for
    // as long as the stack needs filling.
    for (int i = 0; i < played; ++i) pos.make_move(pos.parse_uci_move(cycle[i % 4]));
    // The root itself must still lie inside the stack before the search is asked to go deeper.
    ASSERT_LT(pos.state, pos.data->stack + STACK_RECORDS);
    MainWorker* main = search_to_depth(pos, 4);
    EXPECT_TRUE(is_legal_root_move(pos, main->root.lines[0].pv[0])) << played;
  }
}

TEST_F(SearchMateTest, NoLegalMoveGivesMateOrStalemateScore) {
  const struct {
    const char* fen;
    Score score;
  } cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", -MATE_SCORE},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
  };
  for (const auto& c : cases) {
    Position& pos = main_position(c.fen);
    MainWorker* main = search_to_depth(pos, 3);
    EXPECT_EQ(main->root.count, 1);
    // A root without legal moves still gets one line, holding NO_MOVE. Its score alone tells the
    // two cases apart: -MATE_SCORE when in check, 0 for stalemate.
    EXPECT_EQ(main->root.lines[0].pv[0], NO_MOVE);
    EXPECT_EQ(main->root.lines[0].score, c.score);
  }
}

// Does not use the fixture, so it does the setup itself and puts the worker count back at the end.
TEST(ConcurrencySearch, SeveralWorkersFindTheMate) {
  ensure_search_setup();
  set_worker_count(worker_pool, 4);
  expect_mates_found(2);
  // Repeated short searches exercise wake-up, root hand-over and stop.
  for (int i = 0; i < 6; ++i) {
    Position& pos = main_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // The depth runs through 4, 5 and 6 twice, so the searches differ in length.
    MainWorker* main = search_to_depth(pos, 4 + i % 3);
    EXPECT_TRUE(is_legal_root_move(pos, main->root.lines[0].pv[0]));
  }
  set_worker_count(worker_pool, 1);
}

}  // namespace

namespace {

// Tactical Mode adds the root extensions and the climb of forcing root moves; a stop that comes in
// the middle of a climb must still leave the root position as it was.
TEST(ConcurrencySearch, TacticalModeStopLeavesTheRootIntact) {
  ensure_search_setup();
  OptionRecord* tactical = find_option("Tactical Mode");
  ASSERT_NE(tactical, nullptr);
  option_assign(*tactical, "true");
  for (int workers : {1, 3}) {
    set_worker_count(worker_pool, workers);
    for (int delay_ms : {150, 400, 900}) {
      clear_search_state();
      Position& pos = main_position("r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - - 0 10");
      const uint64_t key = pos.state->key;
      // The address is kept as well as the key: after the stop the main worker must stand on this
      // very record, with every move of the search taken back.
      PlyState* const root = pos.state;
      SearchLimits limits{};
      limits.start_ms = steady_ms();
      // Deep enough that the stop, and not the depth limit, is meant to end the search.
      limits.depth = 60;
      start_search(worker_pool, pos, limits);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      // The order matters: the flag is set before the wake-up, so a woken worker finds it, and the
      // worker must be idle before its position and lines are read.
      stop_flag.store(1);
      wake_worker(worker_pool.workers[0], false);
      wait_until_idle(worker_pool.workers[0]);
      MainWorker* main = static_cast<MainWorker*>(worker_pool.workers[0]);
      EXPECT_EQ(main->position->state, root) << workers << " " << delay_ms;
      EXPECT_EQ(root->key, key);
      EXPECT_TRUE(is_legal_root_move(pos, main->root.lines[0].pv[0]));
    }
  }
  // The option is global, so it is switched off again for the tests that follow.
  option_assign(*tactical, "false");
  set_worker_count(worker_pool, 1);
}

}  // namespace
