#include "search/pages.h"

#include <sys/mman.h>

#include <cstdlib>

#include "uci/output.h"

namespace {

// Every region remembers its mapped length in a header page so that free_pages needs only the
// pointer. The header is one page, which keeps the memory handed out page-aligned.
constexpr uint64_t PAGE_BYTES = 4096;

void* map_normal_pages(uint64_t size) {
  void* p = mmap(nullptr, size + PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  *static_cast<uint64_t*>(p) = size + PAGE_BYTES;
  return static_cast<char*>(p) + PAGE_BYTES;
}

}  // namespace

void* alloc_pages(uint64_t size, bool* got_large_pages, bool fatal, int node) {
  // Large pages and NUMA placement plug in here: try them first, fall back to normal pages.
  (void)node;
  void* memory = size > UINT64_MAX - PAGE_BYTES ? nullptr : map_normal_pages(size);
  if (!memory && fatal) {
    uci_print_line("ERROR: Unable to allocate sufficient memory");
    std::exit(1);
  }
  if (got_large_pages) *got_large_pages = false;
  return memory;
}

void free_pages(void* memory) {
  if (!memory) return;
  char* base = static_cast<char*>(memory) - PAGE_BYTES;
  munmap(base, *reinterpret_cast<uint64_t*>(base));
}
