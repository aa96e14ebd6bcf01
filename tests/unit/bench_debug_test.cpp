/*
 * Feeds known samples to the debug counters and compares the printed report with the exact text
 * expected. The counters are global arrays, so each test clears them first, and the report is
 * caught by pointing std::cerr at a string for the length of the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>

#include "uci/bench.h"

namespace {

std::string printed_stats() {
  std::ostringstream text;
  std::streambuf* old = std::cerr.rdbuf(text.rdbuf());
  print_debug_stats();
  std::cerr.rdbuf(old);
  return text.str();
}

void clear_debug_tables() {
  std::memset(debug_hits, 0, sizeof(debug_hits));
  std::memset(debug_means, 0, sizeof(debug_means));
  std::memset(debug_square_means, 0, sizeof(debug_square_means));
  std::memset(debug_counts, 0, sizeof(debug_counts));
  debug_count_total = 0;
}

TEST(BenchDebugStats, EmptyTablesPrintNothing) {
  clear_debug_tables();
  EXPECT_EQ(printed_stats(), "");
}

TEST(BenchDebugStats, SlotsInUseAndTheirFormat) {
  clear_debug_tables();
  debug_hit(3, true);
  debug_hit(3, false);
  debug_hit(32, true);  // slots outside 0..31 are not counted
  debug_hit(-1, true);
  debug_hit_if(false, 3, true);
  debug_hit_if(true, 4, false);
  debug_mean(5, 3);
  debug_mean(5, 4);
  // The squares 9 and 16 average 12.5, and the root of that prints as 3.5.
  debug_square_mean(7, 3);
  debug_square_mean(7, 4);
  debug_square_mean(9, 70000);  // the square is a 32-bit product: 605032704
  debug_count(2);
  debug_count(2);
  // Slot 2 then holds 2 of the 3 counts in the total, hence 66.7 %.
  debug_count(50);  // counts toward the total only
  EXPECT_EQ(printed_stats(),
            "Trace  3 Total          2 Hits          1 hit rate  50.0 %\n"
            "Trace  4 Total          1 Hits          0 hit rate   0.0 %\n"
            "Trace 5 Total 2 Mean 3.5\n"
            "Trace 7 Total 2 Average Square 3.5\n"
            "Trace 9 Total 1 Average Square 24597.4\n"
            "Trace  2 Hits          2 hit rate  66.7 %\n");
  clear_debug_tables();
}

}  // namespace
