/*
 * Keeps console output of different threads apart: line writers hold one recursive mutex for a
 * single write, while output_lock leaves it held between two calls so a longer reply stays whole.
 */
#include "uci/output.h"

#include <iostream>
#include <mutex>

namespace {

// Made on first use and never destroyed: writer threads may still print while exit handlers run.
std::recursive_mutex& the_output_lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

}  // namespace

// Each IO_LOCK needs an IO_UNLOCK from the same thread, or other writers block.
std::ostream& output_lock(std::ostream& os, int operation) {
  if (operation == IO_LOCK)
    the_output_lock().lock();
  else if (operation == IO_UNLOCK)
    the_output_lock().unlock();
  return os;
}

void uci_print_line(const std::string& line) {
  std::lock_guard<std::recursive_mutex> guard(the_output_lock());
  std::cout << line << std::endl;
}

void print_whole(std::ostream& os, const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(the_output_lock());
  os << text << std::flush;
}

std::string printable(const std::string& text) {
  static const char HEX[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes are negative and would fail the 0x20 test below.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c != 0x7f) {
      shown += ch;
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      // High nibble first: byte 0x1b appends 1, then b.
      shown += HEX[c >> 4];
      shown += HEX[c & 15];
    }
  }
  return shown;
}
