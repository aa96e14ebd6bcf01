// Page-granular memory for the large tables: the hash table, worker blocks and follow-up tables.
#pragma once

#include <cstdint>

// Zeroed, page-aligned memory of at least `size` bytes. `got_large_pages` (may be null) reports
// whether large pages were used; `node` is the preferred NUMA node, -1 for none. When `fatal` is set
// a failure prints "ERROR: Unable to allocate sufficient memory" and ends the process with code 1;
// otherwise it returns null.
void* alloc_pages(uint64_t size, bool* got_large_pages, bool fatal, int node);
void free_pages(void* memory);
