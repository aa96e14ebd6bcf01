#include "uci/handlers.h"

#include "search/hash_file.h"
#include "search/hash_table.h"
#include "search/numa.h"
#include "search/workers.h"
#include "uci/log.h"
#include "uci/loop.h"
#include "uci/output.h"

void on_option_uci_log_file(OptionRecord& record) { start_log_wrapper(option_current_text(record)); }

void on_option_hash(OptionRecord& record) { resize_hash(uint64_t(option_as_int(record))); }

// A rebuild frees the main worker's block, where the loop's position keeps its records.
void on_option_numa_offset(OptionRecord& record) {
  const KeptPosition kept = keep_current_position();
  if (numa_offset_changed(worker_pool, option_as_int(record))) carry_current_position_over(kept);
}

void on_option_numa_enabled(OptionRecord& record) {
  const KeptPosition kept = keep_current_position();
  if (numa_enabled_changed(worker_pool, option_as_int(record) != 0)) carry_current_position_over(kept);
}

namespace {

std::string hash_file_option() {
  const OptionRecord* r = find_option("Hash File");
  return r ? option_current_text(*r) : std::string();
}

}  // namespace

void on_option_save_hash_to_file(OptionRecord&) {
  const bool saved = save_hash_file(hash_file_option());
  uci_print_line(saved ? "info string Hash Saved to File" : "info string Failure to Save Hash to File");
}

void on_option_load_hash_from_file(OptionRecord&) {
  // The loaded table must survive the next "ucinewgame", so "Never Clear Hash" is forced on, and
  // its listing shows it on from now.
  if (option_as_int("Never Clear Hash") == 0) {
    if (OptionRecord* never_clear = find_option("Never Clear Hash")) {
      const int32_t index = never_clear->index;
      option_record_assign(*never_clear, make_check_option(true, nullptr));
      never_clear->index = index;
    }
    uci_print_line(
        "info string Enabling Never Clear Hash option, please enable this option in the Talvero configuration");
  }
  const bool loaded = load_hash_file(hash_file_option());
  uci_print_line(loaded ? "info string Hash Loaded from File" : "info string Failure to Load Hash from File");
}
