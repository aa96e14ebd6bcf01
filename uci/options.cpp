/*
 * Keeps the engine's settings as text records in a map ordered by name. build_option_table fills
 * the map at start-up; later a command finds a record with find_option and hands it to
 * option_assign, which checks the text, stores it and calls the record's handler. Readers parse
 * the stored text anew on each call. Because the map sorts by name, a running index preserves the
 * registration order for the listing.
 */
#include "uci/options.h"

#include <cctype>
#include <climits>
#include <vector>

#include "board/types.h"
#include "uci/handlers.h"

OptionTable option_table;
int32_t next_option_index = 0;
int32_t tuning_values[20];

// Compares in lower case, and where one name is the start of the other the shorter sorts first:
// "MultiPV" comes before "MultiPV_cp". "hash" and "Hash" are less in neither direction, which the
// map takes as the same key.
bool option_name_less(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

OptionRecord make_check_option(bool default_value, OptionChangeFn handler) {
  OptionRecord r;
  r.type = "check";
  r.default_value = r.current_value = default_value ? "true" : "false";
  r.on_change = handler;
  return r;
}

OptionRecord make_spin_option(int32_t default_value, int32_t min, int32_t max, OptionChangeFn handler) {
  OptionRecord r;
  r.type = "spin";
  r.default_value = r.current_value = std::to_string(default_value);
  r.min = min;
  r.max = max;
  r.on_change = handler;
  return r;
}

OptionRecord make_string_option(const std::string& text, OptionChangeFn handler) {
  OptionRecord r;
  r.type = "string";
  r.default_value = r.current_value = text;
  r.on_change = handler;
  return r;
}

OptionRecord make_button_option(OptionChangeFn handler) {
  OptionRecord r;
  r.type = "button";
  r.on_change = handler;
  return r;
}

void option_record_assign(OptionRecord& to, const OptionRecord& from) { to = from; }

// The index is set after the copy because the copy overwrites the whole record, index included.
// Registering a name twice would replace its record but still use up an index, leaving indices
// beyond the table's size that print_option_list skips.
void assign_option_index(const std::string& name, const OptionRecord& record) {
  OptionRecord& entry = option_table[name];
  option_record_assign(entry, record);
  entry.index = next_option_index++;
}

// The order of these calls is the order of the listing. Defaults are only stored and no handler
// runs, so main has to pass the Hash value to resize_hash itself.
void build_option_table() {
  // Without 64 bits the limit is 1024 whatever the other switch says; with them TALVERO_QUOREL
  // picks 131072 over 4096.
  constexpr int32_t hash_max = !TALVERO_64BIT ? 1024 : TALVERO_QUOREL ? 131072 : 4096;
  constexpr int32_t threads_max = TALVERO_QUOREL ? 128 : 6;

  assign_option_index("Tactical Mode", make_check_option(false, nullptr));
  assign_option_index("Hash", make_spin_option(128, 1, hash_max, on_option_hash));
  assign_option_index("Clear Hash", make_button_option(on_option_clear_hash));
  assign_option_index("Threads", make_spin_option(1, 1, threads_max, on_option_threads));
  assign_option_index("Ponder", make_check_option(false, nullptr));
  assign_option_index("Contempt", make_spin_option(0, -10, 10, nullptr));
  assign_option_index("Analysis Contempt", make_check_option(false, nullptr));
  assign_option_index("MultiPV", make_spin_option(1, 1, 220, nullptr));
  assign_option_index("MultiPV_cp", make_spin_option(0, 0, 999, nullptr));
  assign_option_index("SyzygyPath", make_string_option("<empty>", on_option_syzygy_path));
  assign_option_index("EGTB Probe Depth", make_spin_option(5, -10, 99, nullptr));
  assign_option_index("EGTB Fifty Move Rule", make_check_option(true, nullptr));
#if TALVERO_QUOREL
  assign_option_index("NalimovPath", make_string_option("<empty>", on_option_nalimov_path));
  assign_option_index("NalimovCache", make_spin_option(32, 4, 1024, on_option_nalimov_cache));
#if TALVERO_64BIT
  assign_option_index("NUMA Offset", make_spin_option(0, 0, 15, on_option_numa_offset));
  assign_option_index("NUMA Enabled", make_check_option(true, on_option_numa_enabled));
#endif
#endif
  assign_option_index("Strength", make_spin_option(100, 0, 100, on_option_strength));
  assign_option_index("UCI_LimitStrength", make_check_option(false, nullptr));
  assign_option_index("UCI_Elo", make_spin_option(3200, 1000, 3200, on_option_uci_elo));
  assign_option_index("UCI_Chess960", make_check_option(false, nullptr));
  assign_option_index("Never Clear Hash", make_check_option(false, nullptr));
  assign_option_index("Hash File", make_string_option("<empty>", nullptr));
  assign_option_index("Save Hash to File", make_button_option(on_option_save_hash_to_file));
  assign_option_index("Load Hash from File", make_button_option(on_option_load_hash_from_file));
  assign_option_index("FiftyMoveDistance", make_spin_option(50, 5, 50, on_option_fifty_move_distance));
  assign_option_index("Move Overhead", make_spin_option(0, 0, 5000, nullptr));
  assign_option_index("UCI Log File", make_string_option("", on_option_uci_log_file));

  for (int32_t& v : tuning_values) v = 256;
}

// Uses find because operator[] would add a record for an unknown name. The pointer stays valid
// while the entry exists, as map nodes do not move.
OptionRecord* find_option(const std::string& name) {
  auto it = option_table.find(name);
  return it == option_table.end() ? nullptr : &it->second;
}

namespace {

// Reads a decimal integer as the spin options do: leading white space, an optional sign, digits;
// anything after the digits is ignored. False when no digit comes first or the number overflows.
bool read_decimal(const std::string& text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Testing after each digit stops long input before int64_t can overflow. 2147483648 passes
    // here because "-2147483648" is valid; without the minus sign the range check below refuses
    // it.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// "true" and "false" count in any letter case ("TRUE" from a GUI means on); the other check
// words only as written.
bool is_any_case(const std::string& text, const char* word) {
  // Only the text is lowered, so the word must be given in lower case. "TRUE" matches "true";
  // "tru" fails inside the loop and "trues" at the length check.
  size_t i = 0;
  for (; word[i]; ++i)
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return i == text.size();
}

}  // namespace

int32_t option_as_int(const OptionRecord& record) {
  if (record.type == "spin") {
    int32_t v = 0;
    return read_decimal(record.current_value, v) ? v : 0;
  }
  const std::string& t = record.current_value;
  return is_any_case(t, "true") || t == "yes" || t == "1";
}

int32_t option_as_int(const std::string& name) {
  const OptionRecord* r = find_option(name);
  return r ? option_as_int(*r) : 0;
}

std::string option_current_text(const OptionRecord& record) {
  // GUIs send the listed default "<empty>" back; it means no path, never a file of that name.
  if (record.type == "string" && record.current_value == "<empty>") return std::string();
  return record.current_value;
}

// Each refusal returns before the store and the handler, so the old value stays in force.
// Assigning the value already held still runs the handler.
void option_assign(OptionRecord& record, const std::string& value) {
  if (record.type != "button") {
    if (value.empty()) return;
    if (record.type == "check" && !is_any_case(value, "true") && !is_any_case(value, "false") && value != "yes" &&
        value != "no" && value != "1" && value != "0")
      return;
    // Both bounds are allowed: Threads takes "1" and refuses "0". The text is stored as sent, so
    // "12abc" stays as it is and option_as_int reads 12 from it.
    if (record.type == "spin") {
      int32_t v = 0;
      if (!read_decimal(value, v) || v < record.min || v > record.max) return;
    }
    record.current_value = value;
  }
  if (record.on_change) record.on_change(record);
}

std::ostream& print_option_list(std::ostream& os, const OptionTable& table) {
  // One slot per index, filled from the name-ordered map, turns the listing back into registration
  // order. The pointers refer into the table, which must not change meanwhile.
  std::vector<std::pair<const std::string*, const OptionRecord*>> by_index(table.size(), {nullptr, nullptr});
  for (const auto& [name, record] : table)
    if (record.index >= 0 && size_t(record.index) < by_index.size()) by_index[record.index] = {&name, &record};
  for (const auto& [name, r] : by_index) {
    if (!r) continue;
    os << "option name " << *name << " type " << r->type;
    if (r->type == "spin") os << " min " << r->min << " max " << r->max;
    if (r->type != "button") os << " default " << r->default_value;
    os << std::endl;
  }
  return os;
}
