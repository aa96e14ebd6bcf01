/*
 * Checks that page allocations come back zeroed, aligned to 4096 bytes and writable, that
 * impossible requests fail as asked, and that the large page report has the right form. Results
 * that depend on large pages are checked against large_page_state, so the tests run with or
 * without them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "search/pages.h"
#include "search_fixture.h"

namespace {

// Samples every 509th byte and then the last one, which is quick on large regions. It needs n of
// at least 1, since n - 1 would wrap at 0.
bool all_zero(const unsigned char* p, uint64_t n) {
  for (uint64_t i = 0; i < n; i += 509)
    if (p[i]) return false;
  return p[n - 1] == 0;
}

TEST(MemoryPages, ZeroedAlignedWritableAndReleased) {
  ensure_search_setup();
  const uint64_t sizes[] = {1, 4095, 4097, 3 << 20, (2 << 20) + 1, sizeof(WorkerData)};
  for (int round = 0; round < 2; ++round) {
    // The second round gets the released regions' address space back and must see zeros again.
    for (uint64_t size : sizes) {
      // Starts as true so that the check below proves the call wrote false.
      bool large = true;
      auto* p = static_cast<unsigned char*>(alloc_pages(size, &large, false, -1));
      ASSERT_NE(p, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << size;
      if (large_page_state != 2) {
        EXPECT_FALSE(large);
      }
      EXPECT_TRUE(all_zero(p, size)) << size;
      // Dirties the whole region, so memory handed out again without clearing would fail the zero
      // check in a later pass.
      std::memset(p, 0xA5, size_t(size));
      free_pages(p);
    }
  }
  free_pages(nullptr);
}

TEST(MemoryPages, NodeRequestAndManyLiveRegions) {
  ensure_search_setup();
  std::vector<void*> regions;
  for (int i = 0; i < 300; ++i) {
    void* p = alloc_pages(8192, nullptr, false, i % 2 ? 0 : -1);
    ASSERT_NE(p, nullptr) << i;
    static_cast<char*>(p)[8191] = 1;
    regions.push_back(p);
  }
  for (void* p : regions) free_pages(p);
}

TEST(MemoryPages, UnobtainableRequestReturnsNullWhenNotFatal) {
  ensure_search_setup();
  bool large = true;
  // Rounding this size up to a multiple of 4096 would wrap to 0 in 64 bits; the 2^62 request below
  // does not wrap but is still far too big.
  EXPECT_EQ(alloc_pages(UINT64_MAX - 100, &large, false, -1), nullptr);
  EXPECT_FALSE(large);
  EXPECT_EQ(alloc_pages(uint64_t(1) << 62, nullptr, false, -1), nullptr);
}

TEST(MemoryPagesDeathTest, UnobtainableFatalRequestEndsTheProcess) {
  // The setup has started worker threads, and this style runs the death test in a freshly executed
  // process instead of a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ensure_search_setup();
  EXPECT_EXIT(alloc_pages(UINT64_MAX - 100, nullptr, true, -1), testing::ExitedWithCode(1), "");
}

TEST(MemoryPages, LargePageTestDoublesUntilAFailure) {
  ensure_search_setup();
  testing::internal::CaptureStdout();
  large_page_test();
  std::istringstream out(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  const std::string rule(31, '=');
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Large Page Test");
  EXPECT_EQ(lines[1], rule);
  EXPECT_EQ(lines.back(), rule);
  uint64_t mb = 2;
  for (size_t i = 2; i + 1 < lines.size(); ++i, mb *= 2) {
    // The last size line stands just before the closing rule. With 4 lines, i = 2 is already the
    // last, so the only size line must be "Memory size 2 MB: failed".
    const bool last = i + 2 == lines.size();
    EXPECT_EQ(lines[i], "Memory size " + std::to_string(mb) + " MB: " + (last ? "failed" : "OK"));
  }
  if (large_page_state != 2) {
    EXPECT_EQ(lines.size(), 4u);
  }
}

}  // namespace
