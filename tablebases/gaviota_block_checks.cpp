/*
 * Decodes the blocks of the selected tables on one background thread and keeps an atomic bitmap of
 * the tables that may not be probed yet. A start ends any earlier pass, sets the bits and only
 * then launches the thread. The thread clears a bit as soon as a linked copy passes, but holds it
 * until after the reopen when another copy had to be linked.
 */
#include "tablebases/gaviota_block_checks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "tablebases/gaviota_check.h"
#include "uci/output.h"

namespace fs = std::filesystem;

namespace {

// Material codes whose linked copy is still to pass; the probing threads read them.
std::atomic<uint64_t> unchecked_codes[MATERIAL_CODES / 64];

std::thread checker;
std::atomic<bool> stop{false};
std::mutex done_mutex;
std::condition_variable done_signal;
bool done = false;

// Code 130 is bit 2 of word 2. Clearing releases and blocks_checked acquires, so a thread that
// sees the bit gone also sees what the reopen did before it.
void mark(uint32_t code, bool unchecked) {
  const uint64_t bit = uint64_t(1) << (code % 64);
  if (unchecked)
    unchecked_codes[code / 64].fetch_or(bit, std::memory_order_relaxed);
  else
    unchecked_codes[code / 64].fetch_and(~bit, std::memory_order_release);
}

// A fresh link under a temporary name, then renamed over the old one.
bool relink(const GaviotaSelection& s, const GaviotaCopies& c, const std::string& path) {
  // A leftover temporary link would make create_symlink fail, so it is removed first. The old link
  // stays in place until the rename succeeds.
  const fs::path link = fs::path(s.folder) / c.name, fresh = fs::path(s.folder) / (c.name + ".next");
  std::error_code ec;
  fs::remove(fresh, ec);
  fs::create_symlink(path, fresh, ec);
  if (!ec) fs::rename(fresh, link, ec);
  return !ec;
}

void check_all(GaviotaSelection* s, void (*reopen)()) {
  std::vector<uint32_t> relinked;
  for (const GaviotaCopies& c : s->unchecked) {
    for (size_t i = 0; i < c.paths.size() && !stop.load(); ++i) {
      if (gaviota_blocks_decode(c.paths[i].c_str(), c.code, s->scheme, &stop)) {
        if (i == 0)
          mark(c.code, false);
        else if (relink(*s, c, c.paths[i]))
          relinked.push_back(c.code);
        break;
      }
      // Decoding also returns false when stopped, which says nothing about the file.
      if (!stop.load()) uci_print_line("info string " + printable(c.shown[i]) + " is damaged");
    }
  }
  if (!relinked.empty() && !stop.load()) {
    reopen();
    for (uint32_t code : relinked) mark(code, false);
  }
  std::lock_guard<std::mutex> guard(done_mutex);
  done = true;
  done_signal.notify_all();
}

}  // namespace

void start_block_checks(GaviotaSelection& selection, void (*reopen)(), int wait_ms) {
  // The old thread must be joined first, as it writes the bitmap and done, which are reset below
  // without the lock.
  stop_block_checks();
  for (std::atomic<uint64_t>& w : unchecked_codes) w.store(0, std::memory_order_relaxed);
  done = selection.unchecked.empty();
  if (done) return;
  for (const GaviotaCopies& c : selection.unchecked) mark(c.code, true);
  stop = false;
  checker = std::thread(check_all, &selection, reopen);
  std::unique_lock<std::mutex> guard(done_mutex);
  done_signal.wait_for(guard, std::chrono::milliseconds(wait_ms), [] { return done; });
}

bool block_checks_finished() {
  std::lock_guard<std::mutex> guard(done_mutex);
  return done;
}

void stop_block_checks() {
  stop = true;
  if (checker.joinable()) checker.join();
}

bool blocks_checked(uint32_t code) {
  return code >= uint32_t(MATERIAL_CODES) ||
         !(unchecked_codes[code / 64].load(std::memory_order_acquire) >> (code % 64) & 1);
}
