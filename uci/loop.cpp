#include "uci/loop.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <iostream>
#include <sstream>

#include "search/driver.h"
#include "search/history.h"
#include "search/pages.h"
#include "search/workers.h"
#include "uci/banner.h"
#include "uci/bench.h"
#include "uci/options.h"
#include "uci/output.h"
#include "uci/search_limits.h"
#include "uci/startup.h"
#include "uci/text.h"

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Position current_position;

namespace {

// Game records may fill the ply-record stack only up to here; the rest is the search's.
constexpr int GAME_RECORD_LIMIT = STACK_RECORDS - 256;
// Records kept when the game records are moved down: more than the 100 plies a repetition test
// can look back (the fifty-move rule decides every longer stretch without capture or pawn move).
constexpr int KEPT_GAME_RECORDS = 128;

SearchWorker* main_worker() { return worker_pool.workers[0]; }

// Set once "stop" has been read (or "ponderhit" acting as it): a GUI writes its next "position"
// and "go" right behind it, and those wait for the stopped search's "bestmove" instead of being
// refused.
bool stop_read = false;

// A long move list would run past the stack: move the records that the repetition test can still
// reach down to its start and drop the older ones.
void keep_stack_room(Position& pos) {
  PlyState* first = pos.data->stack;
  if (pos.state - first < GAME_RECORD_LIMIT - 1) return;
  std::memmove(static_cast<void*>(first), pos.state - (KEPT_GAME_RECORDS - 1), KEPT_GAME_RECORDS * sizeof(PlyState));
  pos.state = first + KEPT_GAME_RECORDS - 1;
}

// Reads a decimal number at the start of the word (an optional sign, then digits); false when
// there is none or it does not fit in [lo, hi].
bool read_number(const std::string& word, int64_t lo, uint64_t hi, uint64_t& magnitude, bool& negative) {
  size_t i = 0;
  negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  if (i >= word.size() || word[i] < '0' || word[i] > '9') return false;
  uint64_t v = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(word[i] - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (negative ? v > uint64_t(-lo) : v > hi) return false;
  magnitude = v;
  return true;
}

bool read_int32(std::istream& words, int32_t& field) {
  std::string w;
  uint64_t v;
  bool negative;
  if (!(words >> w) || !read_number(w, INT32_MIN, INT32_MAX, v, negative)) {
    field = 0;
    return false;
  }
  field = negative ? int32_t(-int64_t(v)) : int32_t(v);
  return true;
}

bool read_uint64(std::istream& words, uint64_t& field) {
  std::string w;
  uint64_t v;
  bool negative;
  if (!(words >> w) || !read_number(w, 0, UINT64_MAX, v, negative)) {
    field = 0;
    return false;
  }
  field = v;
  return true;
}

void go_command(std::istringstream& words) {
  SearchLimits limits;
  std::memset(&limits, 0, sizeof(limits));
  limits.start_ns = steady_ns();
  limits.start_ms = limits.start_ns / 1000000;

  std::string w;
  bool reading = true;
  bool clock_given[2] = {false, false};
  while (reading && words >> w) {
    if (w == "wtime") reading = clock_given[WHITE] = read_int32(words, limits.time[WHITE]);
    else if (w == "btime") reading = clock_given[BLACK] = read_int32(words, limits.time[BLACK]);
    else if (w == "winc") reading = read_int32(words, limits.inc[WHITE]);
    else if (w == "binc") reading = read_int32(words, limits.inc[BLACK]);
    else if (w == "movestogo") reading = read_int32(words, limits.movestogo);
    else if (w == "depth") reading = read_int32(words, limits.depth);
    else if (w == "movetime") reading = read_int32(words, limits.movetime);
    else if (w == "mate") reading = read_int32(words, limits.mate);
    else if (w == "nodes") reading = read_uint64(words, limits.nodes);
    else if (w == "infinite") limits.infinite = 1;
    else if (w == "ponder") limits.ponder = 1;
    else if (w == "searchmoves") {
      while (words >> w)
        if (limits.searchmoves_count < MAX_SEARCH_MOVES)
          limits.searchmoves[limits.searchmoves_count++] = current_position.parse_uci_move(w);
    }
  }

  // A clock given as 0 is a clock: match runners send it after an overrun within their margin, and
  // waiting for "stop" there loses the game. Only a search without one of its own is infinite.
  const Colour stm = current_position.side_to_move;
  if (!clock_given[stm] && !limits.movestogo && !limits.depth && !limits.nodes &&
      !limits.movetime && !limits.mate)
    limits.infinite = 1;

  if (limits.ponder) {
    OptionRecord* ponder = find_option("Ponder");
    if (ponder && option_as_int(*ponder) == 0) option_assign(*ponder, "true");
  }

  start_search(worker_pool, current_position, limits);
}

void position_command(std::istringstream& words) {
  std::string w, fen;
  if (!(words >> w)) return;
  if (w == "startpos") {
    fen = START_FEN;
    words >> w;  // stands where "moves" belongs, whatever it says
  } else if (w == "fen") {
    while (words >> w && w != "moves") fen += w + " ";
  } else {
    return;
  }

  bool chess960 = option_as_int("UCI_Chess960") != 0;
  current_position.set_from_fen(fen, chess960, main_worker());
  std::string broken = validate_position(current_position);
  if (!broken.empty()) {
    output_lock(std::cout, IO_LOCK) << "Invalid position: " << broken << std::endl
                                    << "Reverting to starting position" << std::endl;
    output_lock(std::cout, IO_UNLOCK);
    current_position.set_from_fen(START_FEN, chess960, main_worker());
  }

  while (words >> w) {
    Move m = current_position.parse_uci_move(w);
    if (m == NO_MOVE) break;
    keep_stack_room(current_position);
    current_position.make_move(m);
    current_position.plies_played++;
  }
}

void assign_by_name(const std::string& name, const std::string& value) {
  if (OptionRecord* r = find_option(name))
    option_assign(*r, value);
  else
    uci_print_line("info string Unknown UCI option \"" + printable(name) + "\"");
}

void setoption_command(std::istringstream& words) {
  std::string w, name, value;
  words >> w;  // stands where "name" belongs
  while (words >> w && w != "value") name += (name.empty() ? "" : " ") + w;
  while (words >> w) value += (value.empty() ? "" : " ") + w;
  assign_by_name(name, value);
}

void set_command(std::istringstream& words) {
  std::string name, value;
  words >> name >> value;
  assign_by_name(name, value);
}

void uci_command() {
  output_lock(std::cout, IO_LOCK) << "id name " << engine_banner(true);
  print_option_list(std::cout, option_table) << "uciok" << std::endl;
  output_lock(std::cout, IO_UNLOCK);
}

// A pointer into the old block or table moves to the same offset in the new one; any other
// (search scratch left behind, already stale) is cleared.
template <typename T>
void rebase(T*& p, uintptr_t old_base, uint64_t length, const void* new_base) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (p && new_base && a >= old_base && a - old_base < length)
    p = reinterpret_cast<T*>(const_cast<char*>(static_cast<const char*>(new_base)) + (a - old_base));
  else
    p = nullptr;
}

// The commands carried out whether or not a search runs, besides "quit" and "stop"; false for any
// other command.
bool run_always_accepted(const std::string& cmd) {
  if (cmd == "ponderhit") {
    if (handle_ponderhit()) stop_read = true;
  } else if (cmd == "uci") {
    uci_command();
  } else if (cmd == "ucinewgame") {
    release_search();
    wait_until_idle(main_worker());
    clear_search_state();
  } else if (cmd == "isready") {
    uci_print_line("readyok");
  } else {
    return false;
  }
  return true;
}

}  // namespace

KeptPosition keep_current_position() {
  KeptPosition kept;
  std::memcpy(static_cast<void*>(&kept.board), &current_position, sizeof(Position));
  WorkerData* block = current_position.data;
  if (!block) return kept;
  const PlyState* first = &block->spare[0];
  kept.records.resize(size_t(current_position.state - first + 1));
  std::memcpy(static_cast<void*>(kept.records.data()), first, kept.records.size() * sizeof(PlyState));
  kept.old_block = reinterpret_cast<uintptr_t>(block);
  kept.old_table = reinterpret_cast<uintptr_t>(current_position.cont_table);
  return kept;
}

void carry_current_position_over(const KeptPosition& kept) {
  SearchWorker* owner = main_worker();
  WorkerData* block = owner->data;
  std::memcpy(static_cast<void*>(&current_position), &kept.board, sizeof(Position));
  current_position.worker = owner;
  current_position.data = block;
  current_position.cont_table = owner->cont_table ? &(*owner->cont_table)[0][0][0][0] : nullptr;
  if (kept.records.empty()) return;
  PlyState* first = &block->spare[0];
  std::memcpy(static_cast<void*>(first), kept.records.data(), kept.records.size() * sizeof(PlyState));
  for (size_t i = 0; i < kept.records.size(); ++i) {
    PlyState& st = first[i];
    rebase(st.cont_table, kept.old_table, FOLLOWUP_TABLE_BYTES, current_position.cont_table);
    rebase(st.pv, kept.old_block, sizeof(WorkerData), block);
    rebase(st.sel_current, kept.old_block, sizeof(WorkerData), block);
    rebase(st.sel_end, kept.old_block, sizeof(WorkerData), block);
    rebase(st.sel_bad_end, kept.old_block, sizeof(WorkerData), block);
  }
  current_position.state = first + (kept.records.size() - 1);
}

std::string trim_blanks(const std::string& text, const char* set) {
  size_t first = text.find_first_not_of(set);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(set) - first + 1);
}

bool handle_uci_line(const std::string& raw_line) {
  std::string line = trim_blanks(raw_line, " \t");
  if (line.empty()) return true;
  std::istringstream words(line);
  std::string cmd;
  words >> cmd;

  // "uci" is answered while start-up finishes; every other command finds it done.
  if (cmd != "uci") finish_start_up();
  if (cmd == "quit" || cmd == "stop") {
    release_search();
    stop_read = true;
    return cmd != "quit";
  }
  if (run_always_accepted(cmd)) return true;
  if (stop_read) {
    wait_until_idle(main_worker());
    stop_read = false;
  } else if (search_running.load()) {
    uci_print_line("info string Search running, command ignored");
    return true;
  }
  if (cmd == "go") {
    go_command(words);
  } else if (cmd == "position") {
    position_command(words);
  } else if (cmd == "setoption") {
    setoption_command(words);
  } else if (cmd == "set") {
    set_command(words);
  } else if (cmd == "bench" || cmd == "b") {
    run_bench(current_position, words);
  } else if (cmd == "e") {
    print_evaluation(current_position);
#if TALVERO_QUOREL
  } else if (cmd == "lp") {
    large_page_test();
#endif
  } else {
    uci_print_line("info string Unknown UCI command \"" + printable(line) + "\"");
  }
  return true;
}

void uci_loop(int argc, char* argv[]) {
  current_position.set_from_fen(START_FEN, false, main_worker());
  clear_search_state();

  if (argc > 1) {
    std::string text;
    for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + " ";
    handle_uci_line(text);
  } else {
    std::string line;
    bool running = true;
    while (running) {
      if (!std::getline(std::cin, line)) line = "quit";
      // Lines from Windows-style senders end in a carriage return. One inside a line stays there:
      // the words part at it as at a blank, and an echo shows it escaped.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      running = handle_uci_line(line);
    }
  }
  wait_until_idle(main_worker());
}
