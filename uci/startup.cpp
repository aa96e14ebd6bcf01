#include "uci/startup.h"

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/kpk.h"
#include "eval/params.h"
#include "eval/pawns.h"
#include "search/search_tables.h"

void init_engine_tables() {
  empty_table_init();
  init_bitboards();
  init_zobrist_keys();
  init_search_tables();
  init_eval_tables();
  init_pawn_tables();
  init_kpk_bitbase();
  load_reduction_table();
  load_parameter_data();
}
