#include "uci/log.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "uci/output.h"

namespace {

// Created on the first set_log_file and never destroyed: a thread may still be inside a tee
// (the input thread blocked in a read) when the exit handlers run.
std::ofstream* log_file = nullptr;
LogTee* input_tee = nullptr;
LogTee* output_tee = nullptr;
// Serialises the two directions' writes into the file and their line buffers.
std::mutex log_mutex;

void write_line_locked(LogTee& tee) {
  if (log_file->is_open()) {
    *log_file << tee.prefix << tee.line;
    log_file->flush();
  }
  tee.line.clear();
}

}  // namespace

int log_put_with_prefix(LogTee& tee, int c) {
  std::lock_guard<std::mutex> guard(log_mutex);
  if (!log_file->is_open()) return c;
  tee.line.push_back(char(c));
  if (c == '\n') write_line_locked(tee);
  return c;
}

int LogTee::sync() {
  {
    std::lock_guard<std::mutex> guard(log_mutex);
    log_file->flush();
  }
  return source->pubsync();
}

LogTee::int_type LogTee::underflow() { return source->sgetc(); }

LogTee::int_type LogTee::uflow() {
  int_type c = source->sbumpc();
  // End of input is passed on as it is and never reaches the log as a byte.
  if (!traits_type::eq_int_type(c, traits_type::eof())) log_put_with_prefix(*this, c);
  return c;
}

LogTee::int_type LogTee::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  int_type r = source->sputc(traits_type::to_char_type(c));
  if (!traits_type::eq_int_type(r, traits_type::eof())) log_put_with_prefix(*this, r);
  return r;
}

void set_log_file(const std::string& path) {
  // Held while the console buffers are switched, so no line is cut between two buffers.
  output_lock(std::cout, IO_LOCK);
  if (!log_file) {
    log_file = new std::ofstream;
    input_tee = new LogTee;
    input_tee->source = std::cin.rdbuf();
    input_tee->prefix = ">> ";
    output_tee = new LogTee;
    output_tee->source = std::cout.rdbuf();
    output_tee->prefix = "<< ";
    std::atexit(close_log_at_exit);
  }
  if (!path.empty()) {
    if (!log_file->is_open()) {
      {
        std::lock_guard<std::mutex> guard(log_mutex);
        log_file->clear();
        log_file->open(path, std::ios::out | std::ios::trunc);
      }
      std::cin.rdbuf(input_tee);
      std::cout.rdbuf(output_tee);
    }
  } else if (log_file->is_open()) {
    std::cout.flush();
    std::cout.rdbuf(output_tee->source);
    std::cin.rdbuf(input_tee->source);
    std::lock_guard<std::mutex> guard(log_mutex);
    for (LogTee* tee : {input_tee, output_tee})
      if (!tee->line.empty()) {
        tee->line.push_back('\n');
        write_line_locked(*tee);
      }
    log_file->close();
  }
  output_lock(std::cout, IO_UNLOCK);
}

void start_log_wrapper(const std::string& path) { set_log_file(path); }

void close_log_at_exit() {
  if (log_file) set_log_file(std::string());
}
