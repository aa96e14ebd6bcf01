/*
 * Counts the leaf nodes of many positions and compares them with the numbers in the perft files.
 * Threads claim cases through a shared atomic index, and mismatches are gathered as text and
 * reported once all threads have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "board_fixture.h"
#include "tests/tools/perft_count.h"

namespace {

// Every line of a published perft file up to a node budget, spread over a few threads.
void run_perft_file(const std::string& path, bool chess960) {
  std::vector<PerftLine> lines = read_perft_file(path, chess960);
  ASSERT_FALSE(lines.empty()) << "no perft data in " << path;
  const uint64_t budget = uint64_t(2000000 * test_scale());
  std::vector<const PerftLine*> cases;
  for (const PerftLine& l : lines)
    if (l.count <= budget) cases.push_back(&l);
  ASSERT_FALSE(cases.empty());

  // One slot per case, written only by the thread that claimed it, so no lock is needed.
  std::vector<std::string> failures(cases.size());
  std::atomic<size_t> next{0};
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the number is unknown.
  n = n < 1 ? 1 : n > 8 ? 8 : n;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; t++)
    threads.emplace_back([&] {
      auto board = std::make_unique<TestBoard>();
      // Each fetch claims a different index; a thread ends when its index passes the last case.
      for (size_t i; (i = next++) < cases.size();) {
        const PerftLine& l = *cases[i];
        board->set(l.fen, l.chess960);
        std::string error = validate_position(board->pos);
        // A position that fails validation is not searched; it counts as 0 and its error text goes
        // into the failure message.
        uint64_t got = error.empty() ? perft_count(board->pos, l.depth) : 0;
        if (got != l.count)
          failures[i] = l.fen + " depth " + std::to_string(l.depth) + ": " + std::to_string(got) + " " + error;
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& f : failures) EXPECT_TRUE(f.empty()) << f;
}

TEST(PerftSuite, StandardPositions) { run_perft_file("tests/data/perft/standard.txt", false); }

TEST(PerftSuite, Chess960Positions) { run_perft_file("tests/data/perft/chess960.txt", true); }

}  // namespace
