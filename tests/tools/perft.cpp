// Counts the leaf nodes of the legal move tree: talvero-perft "<FEN>" <depth> [chess960]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/position.h"
#include "board/zobrist.h"
#include "search/workers.h"

namespace {

uint64_t perft(Position& pos, int depth) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* end = pos.generate_legal(list);
  if (depth == 1) return uint64_t(end - list);
  uint64_t nodes = 0;
  for (ScoredMove* m = list; m < end; m++) {
    pos.make_move(m->move);
    nodes += perft(pos, depth - 1);
    pos.unmake_move(m->move);
  }
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: talvero-perft \"<FEN>\" <depth> [chess960]\n");
    return 2;
  }
  int depth = std::atoi(argv[2]);
  bool chess960 = argc > 3 && std::strcmp(argv[3], "chess960") == 0;
  if (depth < 1 || depth > 1000) {
    std::fprintf(stderr, "depth must be at least 1\n");
    return 2;
  }
  init_bitboards();
  init_zobrist_keys();

  auto worker = std::make_unique<SearchWorker>();
  worker->data = static_cast<WorkerData*>(std::calloc(1, sizeof(WorkerData)));
  if (!worker->data) return 1;
  Position pos;
  pos.set_from_fen(argv[1], chess960, worker.get());
  std::string error = validate_position(pos);
  if (!error.empty()) {
    std::fprintf(stderr, "Invalid position: %s\n", error.c_str());
    std::free(worker->data);
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(perft(pos, depth)));
  std::free(worker->data);
  return 0;
}
