// The option table: look-ups, the assignment rules and the listing.
#include <gtest/gtest.h>

#include <sstream>

#include "board/types.h"
#include "uci/options.h"

namespace {

// Global because the handler is handed nothing but the option record.
int handler_calls = 0;
void count_calls(OptionRecord&) { ++handler_calls; }

// The option table and its index counter are global, so each test rebuilds them. The index must
// return to 0 along with the clearing, or the new records would be numbered on from the old ones.
// The call counter is zeroed last, so nothing done while building is counted.
class OptionTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    option_table.clear();
    next_option_index = 0;
    build_option_table();
    handler_calls = 0;
  }
};

TEST_F(OptionTableTest, NamesAreFoundInAnyCaseAndLookupsCreateNothing) {
  size_t size = option_table.size();
  ASSERT_NE(find_option("hAsH"), nullptr);
  EXPECT_EQ(find_option("hAsH"), find_option("Hash"));
  EXPECT_EQ(find_option("uci log file"), find_option("UCI Log File"));
  EXPECT_EQ(find_option("Foo"), nullptr);
  // The start of a longer name, here "Clear Hash", is not a match.
  EXPECT_EQ(find_option("Clear"), nullptr);
  // An unknown name reads as 0, and the size check after it shows that asking did not insert a
  // record.
  EXPECT_EQ(option_as_int("Foo"), 0);
  EXPECT_EQ(option_table.size(), size);
}

TEST_F(OptionTableTest, NameOrderTreatsBytesAsUnsigned) {
  // A byte above 127 sorts after every ASCII letter and is never fed to tolower as a negative value.
  EXPECT_TRUE(option_name_less("a", "\xC3\xA9"));
  EXPECT_FALSE(option_name_less("\xC3\xA9", "a"));
  EXPECT_TRUE(option_name_less("Hash", "hash file"));
  // Names that differ only in case are less in neither direction, which makes them one key in the
  // ordered table.
  EXPECT_FALSE(option_name_less("HASH", "hash"));
  EXPECT_FALSE(option_name_less("hash", "HASH"));
}

TEST_F(OptionTableTest, AssignmentRules) {
  struct Case {
    const char* option;
    const char* value;
    const char* stored;  // current value afterwards
    int as_int;
  };
  // Accepted text is stored as typed and converted on reading: "64MB" stays "64MB" and reads as
  // 64. A value out of range is refused, not clamped, so "129" leaves Threads at 1.
  const Case cases[] = {
      {"Threads", "0", "1", 1},
      {"Threads", "129", "1", 1},
      {"Threads", "4", "4", 4},
      {"Threads", "", "1", 1},
      {"Ponder", "TRUE", "TRUE", 1},
      {"Ponder", "True", "True", 1},
      {"Ponder", "tru", "false", 0},
      {"Ponder", "truex", "false", 0},
      {"EGTB Fifty Move Rule", "FALSE", "FALSE", 0},
      {"Ponder", "yes", "yes", 1},
      {"Ponder", "1", "1", 1},
      {"Ponder", "on", "false", 0},
      {"EGTB Fifty Move Rule", "no", "no", 0},
      {"EGTB Fifty Move Rule", "0", "0", 0},
      {"Hash", "abc", "128", 128},
      {"Hash", "64MB", "64MB", 64},
      {"Hash", "+32", "+32", 32},
      {"Hash", "-", "128", 128},
      {"Hash", "99999999999", "128", 128},
      {"Contempt", "-10", "-10", -10},
      {"Contempt", "-11", "0", 0},
      {"Contempt", "10x", "10x", 10},
      {"SyzygyPath", "", "<empty>", 0},
      {"SyzygyPath", "/tb", "/tb", 0},
      {"UCI_Elo", "999", "3200", 3200},
      {"UCI_Elo", "1000", "1000", 1000},
  };
  for (const Case& c : cases) {
    // A fresh table for each row makes a refused value show the default, not the result of the row
    // before.
    SetUp();
    OptionRecord* r = find_option(c.option);
    ASSERT_NE(r, nullptr) << c.option;
    option_assign(*r, c.value);
    EXPECT_EQ(r->current_value, c.stored) << c.option << " = '" << c.value << "'";
    EXPECT_EQ(option_as_int(*r), c.as_int) << c.option << " = '" << c.value << "'";
  }
}

TEST_F(OptionTableTest, SpinValuesMustFitIn32Bits) {
  OptionRecord r = make_spin_option(0, INT32_MIN, INT32_MAX, nullptr);
  // The rows share one record and depend on their order: each value one past a limit is refused
  // and leaves the limit stored by the row before it.
  const std::pair<const char*, const char*> cases[] = {{"2147483647", "2147483647"},
                                                       {"2147483648", "2147483647"},
                                                       {"-2147483648", "-2147483648"},
                                                       {"-2147483649", "-2147483648"},
                                                       {"  -7", "  -7"}};
  for (const auto& [value, stored] : cases) {
    option_assign(r, value);
    EXPECT_EQ(r.current_value, stored) << value;
  }
}

TEST_F(OptionTableTest, HandlersRunOnlyForAcceptedValuesAndButtonsAlways) {
  OptionRecord spin = make_spin_option(5, 1, 9, count_calls);
  option_assign(spin, "10");
  option_assign(spin, "x");
  EXPECT_EQ(handler_calls, 0);
  option_assign(spin, "5");  // the same value is still an assignment
  EXPECT_EQ(handler_calls, 1);

  OptionRecord button = make_button_option(count_calls);
  option_assign(button, "");
  option_assign(button, "anything");
  // One call from the accepted spin value plus two from the button, whose text is ignored and not
  // stored.
  EXPECT_EQ(handler_calls, 3);
  EXPECT_EQ(button.current_value, "");
}

TEST_F(OptionTableTest, EmptyMarkerReadsAsNoPath) {
  // The record holds "<empty>", but readers of the text get an empty string.
  EXPECT_EQ(option_current_text(*find_option("SyzygyPath")), "");
  option_assign(*find_option("Hash File"), "/tmp/h.dat");
  EXPECT_EQ(option_current_text(*find_option("Hash File")), "/tmp/h.dat");
}

TEST_F(OptionTableTest, ListingShowsDefaultsInInsertionOrderOnce) {
  // Moves the current value away from 128, so the listing can show which of the two it prints.
  option_assign(*find_option("Hash"), "64");
  std::ostringstream os;
  print_option_list(os, option_table);
  std::istringstream lines(os.str());
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);

  // The number of options depends on the build switches; adding or removing an option means
  // changing these figures.
  const size_t expected = TALVERO_QUOREL ? (TALVERO_64BIT ? 27 : 25) : 23;
  ASSERT_EQ(all.size(), expected);
  ASSERT_EQ(option_table.size(), expected);
  EXPECT_EQ(all.front(), "option name Tactical Mode type check default false");
  // The 35 characters end inside "max", so the upper limit is not fixed by this test.
  EXPECT_EQ(all[1].substr(0, 35), "option name Hash type spin min 1 ma");
  EXPECT_NE(all[1].find(" default 128"), std::string::npos);  // the default, not the current value
  EXPECT_EQ(all[2], "option name Clear Hash type button");
  EXPECT_EQ(all.back(), "option name UCI Log File type string default ");
  // The cast turns a negative index into a huge number, so this one comparison checks both ends of
  // the range.
  for (const auto& [name, record] : option_table) EXPECT_LT(size_t(record.index), expected) << name;
}

}  // namespace
