// Page-granular memory for the large tables: the hash table, worker blocks and follow-up tables.
#pragma once

#include <cstdint>

// Large pages: 0 = not tried yet, 1 = unavailable, 2 = available. Decided by the first allocation.
extern int large_page_state;
// The system's huge-page size; large-page requests are rounded up to a multiple of it.
extern uint64_t large_page_size;

// Zeroed, page-aligned memory of at least `size` bytes. `got_large_pages` (may be null) reports
// whether true huge pages were used; `node` is the preferred NUMA node, -1 for none. When `fatal`
// is set a failure prints "ERROR: Unable to allocate sufficient memory" and ends the process with
// code 1; otherwise it returns null.
void* alloc_pages(uint64_t size, bool* got_large_pages, bool fatal, int node);
void free_pages(void* memory);

// Whether this process can map huge pages; reads the huge-page size on the way.
bool enable_lock_memory_privilege();

// The "lp" command: allocates 2 MB, 4 MB, 8 MB ... in large pages until one request fails.
void large_page_test();
