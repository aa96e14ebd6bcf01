#include "search/pages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "search/numa.h"
#include "uci/output.h"

int large_page_state = 0;
uint64_t large_page_size = 0;

namespace {

constexpr uint64_t PAGE_BYTES = 4096;
// Transparent huge pages need regions aligned to this size to take effect.
constexpr uint64_t THP_BYTES = uint64_t(2) << 20;

// munmap needs the length of a mapping; the allocator keeps it here rather than in the mapping
// itself, so that a huge-page request takes exactly its rounded size. The live regions are the
// hash table, the follow-up tables, one block per worker and the "lp" test's.
struct MappedRegion {
  void* start;
  uint64_t length;
};
constexpr int MAX_REGIONS = 512;
MappedRegion regions[MAX_REGIONS];
std::mutex regions_lock;

bool remember_region(void* start, uint64_t length) {
  std::lock_guard<std::mutex> guard(regions_lock);
  for (MappedRegion& r : regions)
    if (!r.start) {
      r = {start, length};
      return true;
    }
  return false;
}

uint64_t forget_region(void* start) {
  std::lock_guard<std::mutex> guard(regions_lock);
  for (MappedRegion& r : regions)
    if (r.start == start) {
      const uint64_t length = r.length;
      r = {nullptr, 0};
      return length;
    }
  return 0;
}

// v rounded up to a multiple of unit (a power of two); 0 when that does not fit in a mapping.
uint64_t round_up(uint64_t v, uint64_t unit) {
  if (v == 0) v = 1;
  if (v > uint64_t(SIZE_MAX) - (unit - 1)) return 0;
  return (v + unit - 1) & ~(unit - 1);
}

void* map_anonymous(uint64_t length, int extra_flags) {
  void* p = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

#if TALVERO_QUOREL
void* map_huge_pages(uint64_t size, uint64_t& length) {
  length = round_up(size, large_page_size);
  return length ? map_anonymous(length, MAP_HUGETLB) : nullptr;
}
#endif

// Normal pages. In the Quorel edition a region of 2 MB or more is placed on a 2 MB boundary and
// offered to the kernel for transparent huge pages: fewer TLB misses, invisible to the user.
void* map_normal_pages(uint64_t size, uint64_t& length) {
  length = round_up(size, PAGE_BYTES);
  if (!length) return nullptr;
  if (!TALVERO_QUOREL || length < THP_BYTES) return map_anonymous(length, 0);

  length = round_up(size, THP_BYTES);
  if (!length || length > uint64_t(SIZE_MAX) - THP_BYTES) return nullptr;
  char* base = static_cast<char*>(map_anonymous(length + THP_BYTES, 0));
  if (!base) return nullptr;
  char* start = reinterpret_cast<char*>(round_up(reinterpret_cast<uintptr_t>(base), THP_BYTES));
  if (start > base) munmap(base, size_t(start - base));
  if (base + THP_BYTES > start) munmap(start + length, size_t(base + THP_BYTES - start));
  madvise(start, size_t(length), MADV_HUGEPAGE);
  return start;
}

}  // namespace

bool enable_lock_memory_privilege() {
#if TALVERO_QUOREL
  // Linux has no lock-memory right to enable: huge pages are usable when a mapping of one succeeds.
  std::ifstream meminfo("/proc/meminfo");
  std::string word;
  uint64_t kb = 0;
  while (meminfo >> word)
    if (word == "Hugepagesize:") {
      meminfo >> kb;
      break;
    }
  large_page_size = kb * 1024;
  if (large_page_size == 0 || (large_page_size & (large_page_size - 1))) {
    large_page_size = 0;
    return false;
  }
  void* probe = map_anonymous(large_page_size, MAP_HUGETLB);
  if (!probe) return false;
  munmap(probe, size_t(large_page_size));
  return true;
#else
  return false;
#endif
}

void* alloc_pages(uint64_t size, bool* got_large_pages, bool fatal, int node) {
  if (large_page_state == 0) large_page_state = enable_lock_memory_privilege() ? 2 : 1;

  void* memory = nullptr;
  uint64_t length = 0;
  bool large = false;
#if TALVERO_QUOREL
  if (large_page_state == 2) {
    memory = map_huge_pages(size, length);
    large = memory != nullptr;
  }
#endif
  if (!memory) memory = map_normal_pages(size, length);
  if (memory && !remember_region(memory, length)) {
    munmap(memory, size_t(length));
    memory = nullptr;
    large = false;
  }
  // The pages are only reserved so far; binding them now makes the first touch fault them in on
  // the node.
  if (memory && node >= 0) place_on_node(memory, length, node);

  if (!memory && fatal) {
    uci_print_line("ERROR: Unable to allocate sufficient memory");
    std::exit(1);
  }
  if (got_large_pages) *got_large_pages = large;
  return memory;
}

void free_pages(void* memory) {
  if (!memory) return;
  const uint64_t length = forget_region(memory);
  if (length) munmap(memory, size_t(length));
}

void large_page_test() {
  const std::string rule(31, '=');
  uci_print_line("Large Page Test");
  uci_print_line(rule);
  for (uint64_t size = uint64_t(2) << 20;; size *= 2) {
    // The lock is held across the allocation so that no other line splits this one.
    std::ostream& out = output_lock(std::cout, IO_LOCK) << "Memory size " << (size >> 20) << " MB: ";
    bool large = false;
    void* memory = alloc_pages(size, &large, false, -1);
    out << (large ? "OK" : "failed") << std::endl;
    output_lock(std::cout, IO_UNLOCK);
    free_pages(memory);
    if (!large || size >= (uint64_t(1) << 62)) break;
  }
  uci_print_line(rule);
}
