// Talvero: start-up in a fixed order, the UCI loop, shutdown.
#include <iostream>

#include "search/hash_table.h"
#include "search/workers.h"
#include "uci/banner.h"
#include "uci/loop.h"
#include "uci/options.h"
#include "uci/startup.h"

int main(int argc, char* argv[]) {
  std::cout << engine_banner(false) << std::endl;
  build_option_table();
  init_engine_tables(true);

  init_worker_pool(worker_pool);
  // Both the KPK bitbase and the table's pages are finished while "uci" is answered (uci_loop).
  resize_hash(uint64_t(option_as_int("Hash")), true);

  uci_loop(argc, argv);

  shutdown_worker_pool(worker_pool);
  return 0;
}
