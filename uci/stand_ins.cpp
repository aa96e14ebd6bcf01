// TEMPORARY stand-ins so that the front end runs before the large-page test and the memory and
// hash-file handlers exist. Every owner deletes its part when the real one lands.
#include "uci/stand_ins.h"

#include <iostream>

#include "uci/handlers.h"
#include "uci/output.h"

// --- large pages
void large_page_test() {
  const std::string rule(31, '=');
  uci_print_line("Large Page Test");
  uci_print_line(rule);
  uci_print_line("Memory size 2 MB: failed");
  uci_print_line(rule);
}

// --- option handlers of later parts
void on_option_numa_offset(OptionRecord&) {}
void on_option_numa_enabled(OptionRecord&) {}
void on_option_save_hash_to_file(OptionRecord&) {}
void on_option_load_hash_from_file(OptionRecord&) {}
