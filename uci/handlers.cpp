#include "uci/handlers.h"

#include "search/hash_table.h"
#include "uci/log.h"

void on_option_uci_log_file(OptionRecord& record) { start_log_wrapper(option_current_text(record)); }

void on_option_hash(OptionRecord& record) { resize_hash(uint64_t(option_as_int(record))); }
