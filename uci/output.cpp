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
