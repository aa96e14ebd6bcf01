#include "uci/bench.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "search/history.h"
#include "search/workers.h"
#include "tablebases/regular_file.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/search_limits.h"

DebugHitSlot debug_hits[32];
DebugMeanSlot debug_means[32];
DebugMeanSlot debug_square_means[32];
int64_t debug_counts[32];
int64_t debug_count_total;

void debug_hit(int slot, bool hit) {
  if (unsigned(slot) >= 32) return;
  debug_hits[slot].total += 1;
  if (hit) debug_hits[slot].hits += 1;
}

void debug_hit_if(bool condition, int slot, bool hit) {
  if (condition) debug_hit(slot, hit);
}

void debug_mean(int slot, int value) {
  if (unsigned(slot) >= 32) return;
  debug_means[slot].count += 1;
  debug_means[slot].sum += value;
}

void debug_square_mean(int slot, int value) {
  if (unsigned(slot) >= 32) return;
  debug_square_means[slot].count += 1;
  debug_square_means[slot].sum += int64_t(int32_t(uint32_t(value) * uint32_t(value)));
}

void debug_count(int slot) {
  debug_count_total += 1;
  if (unsigned(slot) < 32) debug_counts[slot] += 1;
}

void print_debug_stats() {
  std::ostringstream e;
  e << std::fixed << std::setprecision(1);
  for (int i = 0; i < 32; ++i)
    if (debug_hits[i].total)
      e << "Trace " << std::setw(2) << i << " Total " << std::setw(10) << debug_hits[i].total << " Hits "
        << std::setw(10) << debug_hits[i].hits << " hit rate " << std::setw(5)
        << 100.0 * double(debug_hits[i].hits) / double(debug_hits[i].total) << " %" << std::endl;
  for (int i = 0; i < 32; ++i)
    if (debug_means[i].count)
      e << "Trace " << i << " Total " << debug_means[i].count << " Mean "
        << double(debug_means[i].sum) / double(debug_means[i].count) << std::endl;
  for (int i = 0; i < 32; ++i)
    if (debug_square_means[i].count)
      e << "Trace " << i << " Total " << debug_square_means[i].count << " Average Square "
        << std::sqrt(double(debug_square_means[i].sum) / double(debug_square_means[i].count)) << std::endl;
  if (debug_count_total)
    for (int i = 0; i < 32; ++i)
      if (debug_counts[i])
        e << "Trace " << std::setw(2) << i << " Hits " << std::setw(10) << debug_counts[i] << " hit rate "
          << std::setw(5) << 100.0 * double(debug_counts[i]) / double(debug_count_total) << " %" << std::endl;
  if (!e.str().empty()) print_whole(std::cerr, e.str());
}

namespace {

// The limit word as a spin option would read it; a word that is no number keeps the default.
int32_t read_limit(const std::string& word) {
  size_t i = word[0] == '+' || word[0] == '-' ? 1 : 0;
  if (i >= word.size() || word[i] < '0' || word[i] > '9') return 12;
  OptionRecord number;
  number.type = "spin";
  number.current_value = word;
  return option_as_int(number);
}

// Lines of a file written elsewhere may end in a carriage return, or hold only blanks.
std::string trim_line(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Reads the whole file; false with the reason when it cannot be used. A FIFO is read only while
// a writer holds it, so it never waits for one to come.
bool read_positions_file(const std::string& path, std::string& text, std::string& why) {
  int fd;
  const StreamFileResult opened = open_stream_file(path.c_str(), false, fd);
  if (opened == STREAM_REFUSED) why = "not a regular file or FIFO";
  if (opened == STREAM_CANNOT_OPEN) why = std::strerror(errno);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof(buffer))) != 0) {
    if (n > 0) {
      text.append(buffer, size_t(n));
    } else if (errno != EINTR) {
      why = std::strerror(errno);
      break;
    }
  }
  ::close(fd);
  if (why.empty() && opened == STREAM_FIFO && text.empty()) why = "a FIFO without a writer";
  return why.empty();
}

// "default" is looked up in the working folder first, then, when there is none there, beside the
// program (the build puts a copy there), so "bench" runs from the project root and from the build
// folder alike. A named file is read from the working folder only.
bool read_bench_file(const std::string& word, const std::string& name, std::string& text, std::string& why) {
  std::error_code error;
  if (read_positions_file(name, text, why) || word != "default" || std::filesystem::exists(name, error))
    return why.empty();
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return false;
  why.clear();
  return read_positions_file((program.parent_path() / name).string(), text, why);
}

}  // namespace

void run_bench(Position& current, std::istream& words) {
  const char* defaults[5] = {"16", "1", "12", "default", "depth"};
  std::string word[5];
  bool reading = true;
  for (int i = 0; i < 5; ++i) {
    reading = reading && bool(words >> word[i]);
    if (!reading) word[i] = defaults[i];
  }

  if (OptionRecord* hash = find_option("Hash")) option_assign(*hash, word[0]);
  if (OptionRecord* threads = find_option("Threads")) option_assign(*threads, word[1]);
  clear_search_state();

  SearchLimits limits{};
  const int32_t value = read_limit(word[2]);
  if (word[4] == "time") limits.movetime = value;
  else if (word[4] == "nodes") limits.nodes = uint64_t(int64_t(value));
  else if (word[4] == "mate") limits.mate = value;
  else limits.depth = value;

  std::vector<std::string> fens;
  if (word[3] == "current") {
    fens.push_back(position_to_fen(current));
  } else {
    const std::string name = word[3] == "default" ? "benchpos.txt" : word[3];
    std::string text, why;
    if (!read_bench_file(word[3], name, text, why)) {
      print_whole(std::cerr, "Unable to open file " + printable(name) + "\n");
      uci_print_line("info string Cannot read bench positions from " + printable(name) + ": " + why);
      return;
    }
    std::istringstream file(text);
    std::string line;
    while (std::getline(file, line)) {
      line = trim_line(line);
      if (!line.empty()) fens.push_back(line);
    }
  }

  // The bench positions share the main worker's record stack with the loop's position: keep its
  // records (the game history included) and put them back afterwards.
  SearchWorker* main = worker_pool.workers[0];
  PlyState* first = current.data->stack;
  const std::vector<PlyState> kept(first, current.state + 1);

  const int64_t start = steady_ms();
  print_whole(std::cerr, std::to_string(fens.size()) + " bench positions\n");
  const bool chess960 = option_as_int("UCI_Chess960") != 0;
  uint64_t nodes = 0;
  // Static: the pool keeps pointing at the last root after the bench.
  static Position pos;
  for (size_t i = 0; i < fens.size(); ++i) {
    pos.set_from_fen(fens[i], chess960, main);
    // Under the lock: the last search's "bestmove" may still be going out.
    output_lock(std::cerr, IO_LOCK) << (i % 10 == 9 ? "o" : ".") << std::flush;
    std::cout << std::endl;
    output_lock(std::cerr, IO_UNLOCK);
    // A broken line would send the search into a position it cannot handle.
    const std::string broken = validate_position(pos);
    if (!broken.empty()) {
      print_whole(std::cerr, "Invalid position: " + broken + "\n");
      continue;
    }
    limits.start_ms = steady_ms();
    start_search(worker_pool, pos, limits);
    wait_until_idle(main);
    nodes += total_nodes(worker_pool);
  }

  std::copy(kept.begin(), kept.end(), first);
  current.state = first + (kept.size() - 1);

  int64_t elapsed = steady_ms() - start;
  if (elapsed <= 0) elapsed = 1;
  print_debug_stats();
  print_whole(std::cerr, "\n===========================\nTotal time (ms) : " + std::to_string(elapsed) +
                             "\nNodes searched  : " + std::to_string(nodes) +
                             "\nNodes/second    : " + std::to_string(nodes / uint64_t(elapsed) * 1000) + "\n");
}
