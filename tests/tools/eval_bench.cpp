// Evaluation speed: full evaluations of every child of a fixed set of positions, repeated.
// Build: g++ -O3 -std=c++20 -I. tests/tools/eval_bench.cpp build/libtalvero_core.a -lpthread
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "eval/endgames.h"
#include "eval/evaluate.h"
#include "search/workers.h"
#include "tests/tools/detached_worker.h"
#include "uci/startup.h"

int main(int argc, char* argv[]) {
  // Text that is not a number reads as 0, and the timed loop then runs no round.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  init_engine_tables();
  register_endgames(worker_pool.endgames);

  // set_from_fen ties the position to this worker, so the worker has to outlive the use of pos;
  // ready() is false when one of its two allocations failed.
  DetachedWorker owner;
  if (!owner.ready()) return 1;
  Position pos;
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r2q1rk1/pp2bppp/2n1bn2/3p4/3P4/2NBBN2/PP3PPP/R2Q1RK1 b - - 3 11",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "2kr3r/ppp2ppp/2n5/3q4/1b1P4/2N2N2/PPQ2PPP/R3KB1R w KQ - 0 12",
      "8/5pk1/6p1/8/2b5/8/P4PPP/2B3K1 b - - 0 35",
      "3r2k1/1p3ppp/p7/8/8/P7/1P3PPP/3R2K1 w - - 0 30",
      "8/2p5/8/1P6/8/8/4k3/K7 w - - 0 1",
  };
  long long evaluations = 0, checksum = 0;
  ScoredMove moves[MAX_MOVES];
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (const char* fen : fens) {
      // Reading the text and generating the moves fall inside the timed span, so the printed rate
      // is lower than that of evaluate() alone.
      pos.set_from_fen(fen, false, &owner.worker);
      ScoredMove* end = pos.generate_legal(moves);
      for (ScoredMove* m = moves; m != end; ++m) {
        pos.make_move(m->move);
        // The sum is printed at the end, which keeps the scores in use, and two builds that
        // evaluate alike print the same sum for the same number of rounds.
        checksum += evaluate(pos, SCORE_NONE, SCORE_NONE);
        ++evaluations;
        pos.unmake_move(m->move);
      }
    }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld evaluations in %.3f s: %.0f per second (checksum %lld)\n", evaluations, seconds,
              evaluations / seconds, checksum);
  return 0;
}
