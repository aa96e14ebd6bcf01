// The output lock and the UCI log tees, with several writer threads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "uci/banner.h"
#include "uci/log.h"
#include "uci/output.h"

namespace {

// The line a writer thread prints, long enough that a torn line would show.
std::string writer_line(int thread, int n) {
  return "info thread " + std::to_string(thread) + " line " + std::to_string(n) + " " + std::string(200, char('a' + thread));
}

void write_lines(int thread, int count) {
  for (int n = 0; n < count; ++n) {
    if (n % 2) {
      uci_print_line(writer_line(thread, n));
    } else {
      // Written in pieces, with the lock taken again inside: it must still come out whole.
      std::string line = writer_line(thread, n);
      output_lock(std::cout, IO_LOCK) << line.substr(0, 20);
      output_lock(std::cout, IO_LOCK) << line.substr(20) << std::endl;
      output_lock(std::cout, IO_UNLOCK);
      output_lock(std::cout, IO_UNLOCK);
    }
  }
}

// Every line of the text is a whole writer line, each exactly once.
void expect_whole_lines(const std::string& text, const std::string& prefix, int threads, int count) {
  std::map<std::string, int> seen;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) seen[line]++;
  for (int t = 0; t < threads; ++t)
    for (int n = 0; n < count; ++n) EXPECT_EQ(seen[prefix + writer_line(t, n)], 1) << t << " " << n;
  EXPECT_EQ(seen.size(), size_t(threads * count));
}

TEST(ConcurrencyOutput, LinesFromManyThreadsStayWhole) {
  std::ostringstream captured;
  std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
  const int threads = 8, count = 300;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(write_lines, t, count);
  for (std::thread& th : pool) th.join();
  std::cout.rdbuf(old);
  expect_whole_lines(captured.str(), "", threads, count);
}

// The log objects wrap the console buffers they find on their first use; the tests give them
// string buffers, installed once for the whole process.
std::stringstream fake_input;
std::stringstream fake_output;
std::streambuf* real_cin = nullptr;
std::streambuf* real_cout = nullptr;

void use_fake_console(const std::string& input) {
  static bool installed = false;
  real_cin = std::cin.rdbuf(fake_input.rdbuf());
  real_cout = std::cout.rdbuf(fake_output.rdbuf());
  if (!installed) {
    installed = true;
    set_log_file("");  // creates the log objects around the fake buffers
  }
  fake_input.clear();
  fake_input.str(input);
  fake_output.str("");
  std::cin.clear();
}

void restore_console() {
  std::cin.rdbuf(real_cin);
  std::cout.rdbuf(real_cout);
  std::cin.clear();
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

// A new FIFO at path with a reader that never reads (closing it makes the log's writes fail);
// the reader's descriptor, or -1.
int fifo_with_reader(const std::string& path) {
  std::remove(path.c_str());
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
}

TEST(UciLog, EachDirectionKeepsItsOwnLinesAndEndOfInputPassesThrough) {
  const std::string path = temp_path("talvero_log_directions.txt");
  use_fake_console("isready\nstop\n");
  set_log_file(path);
  // Half an input line is read when an output line is written: neither glues into the other.
  EXPECT_EQ(std::cin.get(), 'i');
  EXPECT_EQ(std::cin.get(), 's');
  uci_print_line("info depth 1");
  std::string line;
  ASSERT_TRUE(std::getline(std::cin, line));
  EXPECT_EQ(line, "ready");
  ASSERT_TRUE(std::getline(std::cin, line));
  EXPECT_EQ(line, "stop");
  EXPECT_FALSE(std::getline(std::cin, line));  // end of input is not a character
  uci_print_line("bestmove 0000");
  set_log_file("");
  restore_console();

  EXPECT_EQ(fake_output.str(), "info depth 1\nbestmove 0000\n");
  EXPECT_EQ(read_file(path), "<< info depth 1\n>> isready\n>> stop\n<< bestmove 0000\n");
  std::remove(path.c_str());
}

TEST(UciLog, UnopenedLogPassesEverythingThrough) {
  use_fake_console("uci\nisready\n");
  set_log_file(temp_path("no-such-folder/x/log.txt"));
  std::string a, b, c;
  EXPECT_TRUE(std::getline(std::cin, a));
  EXPECT_TRUE(std::getline(std::cin, b));
  EXPECT_FALSE(std::getline(std::cin, c));
  uci_print_line("readyok");
  restore_console();
  EXPECT_EQ(a, "uci");
  EXPECT_EQ(b, "isready");
  EXPECT_EQ(fake_output.str(), "info string Cannot log to " + temp_path("no-such-folder/x/log.txt") +
                                  ": No such file or directory\nreadyok\n");
}

TEST(UciLog, LogWhoseReaderLeavesIsDroppedWhileALineIsWritten) {
  // Written under the output lock, the failed line names the log from inside the output tee.
  const std::string fifo = temp_path("talvero_log_fifo"), path = temp_path("talvero_log_after.txt");
  const int reader = fifo_with_reader(fifo);
  ASSERT_GE(reader, 0);
  use_fake_console("isready\n");
  set_log_file(fifo);
  uci_print_line("info depth 1");
  ::close(reader);
  uci_print_line("bestmove 0000");
  uci_print_line("info depth 2");
  // The tees stayed in place: a new log takes the dialogue from here.
  set_log_file(path);
  std::string line;
  EXPECT_TRUE(std::getline(std::cin, line));
  uci_print_line("readyok");
  set_log_file("");
  restore_console();

  EXPECT_EQ(fake_output.str(), "info depth 1\nbestmove 0000\ninfo string Cannot log to " + fifo +
                                  ": Broken pipe\ninfo depth 2\nreadyok\n");
  EXPECT_EQ(read_file(path), ">> isready\n<< readyok\n");
  std::remove(fifo.c_str());
  std::remove(path.c_str());
}

// A log that fails while the other direction holds half a line: that half never reaches a log
// opened later, glued to the next line of its direction.
TEST(UciLog, HalfLinesOfADroppedLogStayOutOfTheNextLog) {
  const std::string fifo = temp_path("talvero_log_half_fifo"), path = temp_path("talvero_log_half.txt");
  for (const bool input_half : {true, false}) {
    SCOPED_TRACE(input_half ? "half an input line" : "half an output line");
    const int reader = fifo_with_reader(fifo);
    ASSERT_GE(reader, 0);
    use_fake_console("isready\nfoo\n");
    set_log_file(fifo);
    std::string line;
    if (input_half) {
      EXPECT_EQ(std::cin.get(), 'i');
      EXPECT_EQ(std::cin.get(), 's');
      ::close(reader);
      uci_print_line("info depth 1");  // fails: the log closes
      EXPECT_TRUE(std::getline(std::cin, line));
    } else {
      std::cout << "info";
      ::close(reader);
      EXPECT_TRUE(std::getline(std::cin, line));  // fails: the log closes
      std::cout << " depth 1" << std::endl;
    }
    set_log_file(path);
    EXPECT_TRUE(std::getline(std::cin, line));
    EXPECT_EQ(line, "foo");
    uci_print_line("readyok");
    set_log_file("");
    restore_console();
    EXPECT_EQ(read_file(path), ">> foo\n<< readyok\n");
    std::remove(path.c_str());
  }
  std::remove(fifo.c_str());
}

TEST(ConcurrencyOutput, LogTeeKeepsLinesWholeWhileInputIsRead) {
  const std::string path = temp_path("talvero_log_threads.txt");
  std::string input;
  for (int n = 0; n < 200; ++n) input += "position startpos moves e2e4 e7e5 " + std::to_string(n) + "\n";
  use_fake_console(input);
  set_log_file(path);
  const int threads = 4, count = 200;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(write_lines, t, count);
  std::string line;
  int read = 0;
  while (std::getline(std::cin, line)) ++read;
  for (std::thread& th : pool) th.join();
  set_log_file("");
  restore_console();

  EXPECT_EQ(read, 200);
  expect_whole_lines(fake_output.str(), "", threads, count);
  std::string log = read_file(path), out_lines;
  std::istringstream lines(log);
  int in_lines = 0;
  while (std::getline(lines, line)) {
    if (line.rfind(">> position startpos moves e2e4 e7e5 ", 0) == 0)
      ++in_lines;
    else
      out_lines += line + "\n";
  }
  EXPECT_EQ(in_lines, 200);
  expect_whole_lines(out_lines, "<< ", threads, count);
  std::remove(path.c_str());
}

TEST(Banner, BothFormsNameTheBuild) {
  std::string id = engine_banner(true), banner = engine_banner(false);
  std::string first = product_line() + "\n";
  EXPECT_EQ(id.substr(0, first.size()), first);
  EXPECT_EQ(banner.substr(0, first.size()), first);
  EXPECT_EQ(id.substr(first.size()), "id author The Talvero developers\n");
  EXPECT_EQ(banner.substr(first.size()), "Copyright (C) 2016 The Talvero developers\n");
}

}  // namespace
