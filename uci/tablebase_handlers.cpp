// Change handlers of the tablebase options.
#include "tablebases/nalimov.h"
#include "tablebases/tb_scores.h"
#include "uci/handlers.h"
#include "uci/options.h"

// option_assign has already stored the accepted value, so these handlers read it back from the
// record; an "<empty>" path is passed on as empty text.
void on_option_syzygy_path(OptionRecord& record) { syzygy_path_changed(option_current_text(record)); }
void on_option_nalimov_path(OptionRecord& record) { nalimov_path_changed(option_current_text(record)); }
void on_option_nalimov_cache(OptionRecord& record) { nalimov_set_cache(option_as_int(record), true); }
