#include "uci/handlers.h"

#include "uci/log.h"

void on_option_uci_log_file(OptionRecord& record) { start_log_wrapper(option_current_text(record)); }
