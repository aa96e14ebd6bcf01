// Change handlers of the options that size or clear the search's tables and set the thread count.
#include "search/hash_table.h"
#include "search/history.h"
#include "search/workers.h"
#include "uci/handlers.h"
#include "uci/output.h"

void on_option_clear_hash(OptionRecord&) {
  clear_search_state();
  uci_print_line("info string Hash cleared");
}

void on_option_threads(OptionRecord&) { set_worker_count(worker_pool); }
