/*
 * Carries out what an option change asks for, taking the new value from the record or, for the
 * hash file, from another option. Some handlers pass the value on to the hash, the worker pool or
 * the parameter tables, while the strength handlers only print a converted figure.
 */
#include "uci/handlers.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "board/zobrist.h"
#include "eval/params.h"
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
  // The kept copy goes back only when the call reports a change; otherwise the position is still
  // in place.
  if (numa_offset_changed(worker_pool, option_as_int(record))) carry_current_position_over(kept);
}

void on_option_numa_enabled(OptionRecord& record) {
  const KeptPosition kept = keep_current_position();
  if (numa_enabled_changed(worker_pool, option_as_int(record) != 0)) carry_current_position_over(kept);
}

namespace {

// Read at the moment of saving or loading, so "Hash File" has to be set before either is
// triggered.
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
      // The assignment puts a newly made option into the record, so the old index is saved and
      // written back.
      const int32_t index = never_clear->index;
      option_record_assign(*never_clear, make_check_option(true, nullptr));
      never_clear->index = index;
    }
    uci_print_line(
        "info string Enabling Never Clear Hash option, please enable this option in the Talvero configuration");
  }
  // "Never Clear Hash" stays on even when this load fails.
  const bool loaded = load_hash_file(hash_file_option());
  uci_print_line(loaded ? "info string Hash Loaded from File" : "info string Failure to Load Hash from File");
}

void on_option_strength(OptionRecord& record) {
  const int s = std::clamp(option_as_int(record), 0, 100);
  if (s == 100) return;
  // Two straight lines that meet at Strength 50: the lower gives 200 + 800 + 1500 = 2500, and 51
  // gives 2514 on the upper. Strength 0 gives 1000.
  const int elo = 200 + (s > 50 ? 2300 + 14 * (s - 50) : 800 + 30 * s);
  uci_print_line("info string Strength " + std::to_string(s) + " corresponds to approximately " +
                 std::to_string(elo) + " Elo");
}

void on_option_uci_elo(OptionRecord& record) {
  // Below 1400 the message names 1400; the search still maps the real value.
  const int e = std::clamp(option_as_int(record), 1400, 3200);
  if (e == 3200) return;
  // Inverse of the Strength formula, cut to whole steps: 2500 gives 50, while 1400 gives 400 / 30
  // = 13, which converts back to 1390.
  const int s = e > 2500 ? (e - 2500) / 14 + 50 : (e - 1000) / 30;
  uci_print_line("info string UCI_Elo " + std::to_string(e) + " is translated to Strength " + std::to_string(s));
}

void on_option_fifty_move_distance(OptionRecord& record) { set_rule50_key_table(option_as_int(record)); }

namespace {
// A handler receives only the record, so the entry it writes is fixed as a template argument.
template <int I>
void tuning_setter(OptionRecord& record) {
  // Stored before the rebuild, so the tables are computed from the new value.
  tuning_values[I] = option_as_int(record);
  reinit_parameter_tables();
}

template <int... I>
constexpr std::array<OptionChangeFn, sizeof...(I)> setter_table(std::integer_sequence<int, I...>) {
  return {tuning_setter<I>...};
}
}  // namespace

// Entry i writes tuning_values[i]. The array size and the sequence length must agree, or this does
// not compile.
const std::array<OptionChangeFn, 20> tuning_setters = setter_table(std::make_integer_sequence<int, 20>());
