#include "uci/log.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include "tablebases/regular_file.h"
#include "uci/output.h"

namespace {

// The tees are made with the first log and never destroyed: a thread may still be inside one
// (the input thread blocked in a read) when the exit handlers run.
LogTee* input_tee = nullptr;
LogTee* output_tee = nullptr;
// The open log, -1 while there is none, and the name it was opened by, for the message when a
// write to it fails.
int log_fd = -1;
std::string log_path;
// Serialises the two directions' writes into the file, their line buffers, log_fd and log_path.
std::mutex log_mutex;

std::string cannot_log(const std::string& path, const std::string& why) {
  return "info string Cannot log to " + printable(path) + ": " + why;
}

// Returns 0, or the error that stopped the write. A FIFO whose reader left must not end the
// engine as a closed standard output does: SIGPIPE is held back in this thread for the write,
// and one it raised is taken off before the old mask comes back.
int write_all(int fd, const std::string& text) {
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  int error = 0;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (error == EPIPE) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return error;
}

int write_line_locked(LogTee& tee) {
  const int error = log_fd >= 0 ? write_all(log_fd, tee.prefix + tee.line) : 0;
  tee.line.clear();
  return error;
}

bool log_is_open() {
  std::lock_guard<std::mutex> guard(log_mutex);
  return log_fd >= 0;
}

// Opened before the output lock is taken, and without waiting: a FIFO is taken only while its
// reader is there. A file that cannot be used is named with the reason.
int open_log(const std::string& path) {
  int fd;
  const StreamFileResult opened = open_stream_file(path.c_str(), true, fd);
  std::string why;
  // A device (a terminal, /dev/null) is written as it is: there is nothing to empty.
  if (opened == STREAM_FIFO || opened == STREAM_DEVICE) return fd;
  if (opened == STREAM_REGULAR_FILE) {
    if (::ftruncate(fd, 0) == 0) return fd;
    why = std::strerror(errno);
    ::close(fd);
  } else if (opened == STREAM_NO_READER) {
    why = "a FIFO without a reader";
  } else if (opened == STREAM_REFUSED) {
    why = "not a regular file or FIFO";
  } else {
    why = std::strerror(errno);
  }
  uci_print_line(cannot_log(path, why));
  return -1;
}

}  // namespace

int log_put_with_prefix(LogTee& tee, int c) {
  std::string message;
  {
    std::lock_guard<std::mutex> guard(log_mutex);
    if (log_fd < 0) return c;
    tee.line.push_back(char(c));
    if (c != '\n') return c;
    const int error = write_line_locked(tee);
    if (error == 0) return c;
    // The log is dropped whole; the tees stay in place and pass everything through.
    ::close(log_fd);
    log_fd = -1;
    input_tee->line.clear();
    output_tee->line.clear();
    message = cannot_log(log_path, std::strerror(error));
  }
  // Outside log_mutex: the message itself passes through the output tee.
  uci_print_line(message);
  return c;
}

int LogTee::sync() { return source->pubsync(); }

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

// Called on the input thread only (the option handler, and the exit handler after the loop), so
// no log is opened elsewhere between the test and the switch below; a failed write on another
// thread may close it at any time.
void set_log_file(const std::string& path) {
  if (!path.empty()) {
    if (log_is_open()) return;
    const int fd = open_log(path);
    if (fd < 0) return;
    // Held while the console buffers are switched, so no line is cut between two buffers.
    output_lock(std::cout, IO_LOCK);
    if (!input_tee) {
      input_tee = new LogTee;
      input_tee->source = std::cin.rdbuf();
      input_tee->prefix = ">> ";
      output_tee = new LogTee;
      output_tee->source = std::cout.rdbuf();
      output_tee->prefix = "<< ";
      std::atexit(close_log_at_exit);
    }
    {
      std::lock_guard<std::mutex> guard(log_mutex);
      log_fd = fd;
      log_path = path;
    }
    std::cin.rdbuf(input_tee);
    std::cout.rdbuf(output_tee);
    output_lock(std::cout, IO_UNLOCK);
  } else if (log_is_open()) {
    output_lock(std::cout, IO_LOCK);
    std::cout.flush();
    std::cout.rdbuf(output_tee->source);
    std::cin.rdbuf(input_tee->source);
    {
      std::lock_guard<std::mutex> guard(log_mutex);
      for (LogTee* tee : {input_tee, output_tee})
        if (!tee->line.empty()) {
          tee->line.push_back('\n');
          write_line_locked(*tee);
        }
      // Being closed anyway, the log takes no notice of a last write that fails.
      if (log_fd >= 0) ::close(log_fd);
      log_fd = -1;
    }
    output_lock(std::cout, IO_UNLOCK);
  }
}

void start_log_wrapper(const std::string& path) { set_log_file(path); }

void close_log_at_exit() { set_log_file(std::string()); }
