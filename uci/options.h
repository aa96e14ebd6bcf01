// The UCI option table: records, defaults per build, validated assignment and the listing.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

struct OptionRecord;
using OptionChangeFn = void (*)(OptionRecord&);

struct OptionRecord {
  int32_t min = 0;
  int32_t max = 0;
  int32_t index = 0;
  std::string default_value;
  std::string current_value;
  std::string type;  // "check", "spin", "button" or "string"
  OptionChangeFn on_change = nullptr;
};

// Orders names without regard to letter case, so "hash" finds "Hash".
bool option_name_less(const std::string& a, const std::string& b);

struct OptionNameLess {
  bool operator()(const std::string& a, const std::string& b) const { return option_name_less(a, b); }
};

using OptionTable = std::map<std::string, OptionRecord, OptionNameLess>;

extern OptionTable option_table;
extern int32_t next_option_index;
extern int32_t tuning_values[20];

OptionRecord make_check_option(bool default_value, OptionChangeFn handler);
OptionRecord make_spin_option(int32_t default_value, int32_t min, int32_t max, OptionChangeFn handler);
OptionRecord make_string_option(const std::string& text, OptionChangeFn handler);
OptionRecord make_button_option(OptionChangeFn handler);

// Copies the record into the table's entry for the name and gives it the next listing index.
void assign_option_index(const std::string& name, const OptionRecord& record);
void option_record_assign(OptionRecord& to, const OptionRecord& from);

// Fills option_table with every option of this build at its default; called once at start-up.
void build_option_table();

// The record of that name (any letter case), or null. Never creates a record.
OptionRecord* find_option(const std::string& name);

// Spin: the current value as a decimal number; other types: 1 for "true" (any letter case), "yes"
// or "1", else 0.
int32_t option_as_int(const OptionRecord& record);
// The same by name; 0 for a name that this build does not have.
int32_t option_as_int(const std::string& name);

// The current value; a path option left at "<empty>" reads as the empty text.
std::string option_current_text(const OptionRecord& record);

// The only way an option changes: refused values are ignored silently, accepted ones are stored
// and the change handler runs (a button runs it on every assignment).
void option_assign(OptionRecord& record, const std::string& value);

// The "option name ..." lines of the "uci" reply, in insertion order.
std::ostream& print_option_list(std::ostream& os, const OptionTable& table);
