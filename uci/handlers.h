// Change handlers of the options: each turns an accepted value into an action at once.
#pragma once

#include <array>

#include "uci/options.h"

void on_option_hash(OptionRecord& record);
void on_option_clear_hash(OptionRecord& record);
void on_option_threads(OptionRecord& record);
void on_option_syzygy_path(OptionRecord& record);
void on_option_nalimov_path(OptionRecord& record);
void on_option_nalimov_cache(OptionRecord& record);
void on_option_numa_offset(OptionRecord& record);
void on_option_numa_enabled(OptionRecord& record);
void on_option_strength(OptionRecord& record);
void on_option_uci_elo(OptionRecord& record);
void on_option_fifty_move_distance(OptionRecord& record);
void on_option_uci_log_file(OptionRecord& record);
void on_option_save_hash_to_file(OptionRecord& record);
void on_option_load_hash_from_file(OptionRecord& record);

// Each stores its value into its own entry of tuning_values and rebuilds the computed tables.
// No option uses them; they are kept for tuning runs.
extern const std::array<OptionChangeFn, 20> tuning_setters;
