// Talvero: start-up in a fixed order, the UCI loop, shutdown.
#include <iostream>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "search/hash_table.h"
#include "search/search_tables.h"
#include "search/workers.h"
#include "uci/banner.h"
#include "uci/loop.h"
#include "uci/options.h"

int main(int argc, char* argv[]) {
  std::cout << engine_banner(false) << std::endl;
  build_option_table();

  empty_table_init();
  init_bitboards();
  init_zobrist_keys();
  init_search_tables();
  init_eval_tables();
  init_pawn_tables();
  init_kpk_bitbase();
  load_reduction_table();
  load_parameter_data();

  init_worker_pool(worker_pool);
  resize_hash(uint64_t(option_as_int("Hash")));

  uci_loop(argc, argv);

  shutdown_worker_pool(worker_pool);
  return 0;
}
