// Counts the leaf nodes of the legal move tree: talvero-perft "<FEN>" <depth> [chess960]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/position.h"
#include "board/zobrist.h"
#include "tests/tools/detached_worker.h"
#include "tests/tools/perft_count.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: talvero-perft \"<FEN>\" <depth> [chess960]\n");
    return 2;
  }
  int depth = std::atoi(argv[2]);
  bool chess960 = argc > 3 && std::strcmp(argv[3], "chess960") == 0;
  // perft_count ends its recursion only at depth 1, so 0 or a negative depth would run past that
  // end; text that is not a number reads as 0 and is refused here too.
  if (depth < 1 || depth > 1000) {
    std::fprintf(stderr, "depth must be at least 1\n");
    return 2;
  }
  init_bitboards();
  init_zobrist_keys();

  auto owner = std::make_unique<DetachedWorker>();
  if (!owner->ready()) return 1;
  Position pos;
  pos.set_from_fen(argv[1], chess960, &owner->worker);
  // set_from_fen reports no fault here, so this check keeps the count from starting on a broken
  // board.
  std::string error = validate_position(pos);
  if (!error.empty()) {
    std::fprintf(stderr, "Invalid position: %s\n", error.c_str());
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(perft_count(pos, depth)));
  return 0;
}
