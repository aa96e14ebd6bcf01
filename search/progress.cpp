// First form: the clock check and the PV lines come with the search driver's time and limit rules.
#include "search/progress.h"

void check_time_and_report() {}

std::string format_pv_lines(const Position&, Score, Score, int) { return std::string(); }
