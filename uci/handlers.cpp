#include "uci/handlers.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "board/zobrist.h"
#include "eval/params.h"
#include "search/hash_table.h"
#include "uci/log.h"
#include "uci/output.h"

void on_option_uci_log_file(OptionRecord& record) { start_log_wrapper(option_current_text(record)); }

void on_option_hash(OptionRecord& record) { resize_hash(uint64_t(option_as_int(record))); }

void on_option_strength(OptionRecord& record) {
  const int s = std::clamp(option_as_int(record), 0, 100);
  if (s == 100) return;
  const int elo = 200 + (s > 50 ? 2300 + 14 * (s - 50) : 800 + 30 * s);
  uci_print_line("info string Strength " + std::to_string(s) + " corresponds to approximately " +
                 std::to_string(elo) + " Elo");
}

void on_option_uci_elo(OptionRecord& record) {
  // Below 1400 the message names 1400; the search still maps the real value.
  const int e = std::clamp(option_as_int(record), 1400, 3200);
  if (e == 3200) return;
  const int s = e > 2500 ? (e - 2500) / 14 + 50 : (e - 1000) / 30;
  uci_print_line("info string UCI_Elo " + std::to_string(e) + " is translated to Strength " + std::to_string(s));
}

void on_option_fifty_move_distance(OptionRecord& record) { set_rule50_key_table(option_as_int(record)); }

namespace {
template <int I>
void tuning_setter(OptionRecord& record) {
  tuning_values[I] = option_as_int(record);
  reinit_parameter_tables();
}

template <int... I>
constexpr std::array<OptionChangeFn, sizeof...(I)> setter_table(std::integer_sequence<int, I...>) {
  return {tuning_setter<I>...};
}
}  // namespace

const std::array<OptionChangeFn, 20> tuning_setters = setter_table(std::make_integer_sequence<int, 20>());
