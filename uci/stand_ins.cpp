// TEMPORARY stand-ins so that the front end runs before the evaluation, the search, the pool, the
// hash table and the bench exist. Every owner deletes its part when the real one lands.
#include "uci/stand_ins.h"

#include <iostream>

#include "uci/handlers.h"
#include "uci/output.h"

// --- bench
void run_bench(Position&, std::istream&) {}

// --- option handlers of later parts
void on_option_syzygy_path(OptionRecord&) {}
void on_option_nalimov_path(OptionRecord&) {}
void on_option_nalimov_cache(OptionRecord&) {}
void on_option_strength(OptionRecord&) {}
void on_option_uci_elo(OptionRecord&) {}
void on_option_fifty_move_distance(OptionRecord&) {}
