// The UCI log: a copy of the whole dialogue, lines read marked ">> " and lines written "<< ".
#pragma once

#include <streambuf>
#include <string>

// Wraps a console buffer and copies every character that passes through it into the log.
// It has no buffer of its own, so every character goes through the virtual operations.
struct LogTee : std::streambuf {
  std::streambuf* source = nullptr;  // the console buffer that is wrapped
  const char* prefix = "";           // ">> " or "<< "
  std::string line;                  // this direction's line so far, written to the log whole

 protected:
  int sync() override;
  int_type underflow() override;
  int_type uflow() override;
  int_type overflow(int_type c) override;
};

// Non-empty path: opens the log (ignored while one is open) and switches the console streams to
// the tees; a file that cannot be used (a FIFO without a reader among them) is named on one
// "info string" line with the reason, and the dialogue goes on as it was. Empty path: stops the log.
// A log whose write fails (its FIFO's reader left, a full disk) is closed and named the same way,
// once; the tees then pass everything through until a new log is opened.
void set_log_file(const std::string& path);
void start_log_wrapper(const std::string& path);

// Run at exit once the log exists: gives the console streams their buffers back, closes the file.
void close_log_at_exit();

// Adds one character to the tee's line; a complete line goes to the log behind the tee's prefix.
// Returns the character.
int log_put_with_prefix(LogTee& tee, int c);
