/*
 * Runs the table builders in order, optionally leaving the KPK bitbase to a thread that
 * finish_start_up joins before it readies the hash table.
 */
#include "uci/startup.h"

#include <thread>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "search/hash_table.h"
#include "search/search_tables.h"

namespace {

// Never destroyed, so that an exit during start-up does not meet a joinable thread.
std::thread* kpk_builder = nullptr;

}  // namespace

void init_engine_tables(bool kpk_beside) {
  empty_table_init();
  init_bitboards();
  init_zobrist_keys();
  init_search_tables();
  init_eval_tables();
  init_pawn_tables();
  if (kpk_beside)
    kpk_builder = new std::thread(init_kpk_bitbase);
  else
    init_kpk_bitbase();
  load_reduction_table();
  load_parameter_data();
}

// Clearing the pointer lets repeated calls skip the join; handle_uci_line calls this for every
// command but "uci".
void finish_start_up() {
  if (kpk_builder) {
    kpk_builder->join();
    delete kpk_builder;
    kpk_builder = nullptr;
  }
  ready_hash();
}
