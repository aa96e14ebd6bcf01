#include "tablebases/nalimov_access.h"

namespace {

void* cache_buffer = nullptr;
size_t cache_bytes = 0;

uint64_t no_index(const uint8_t*, const uint8_t*, int, bool) { return 0; }

}  // namespace

int nalimov_init(const char*) { return 0; }

void nalimov_attach_cache(void* buffer, size_t bytes) {
  cache_buffer = buffer;
  cache_bytes = bytes;
}

int nalimov_table_id(const int32_t*) { return 0; }
bool nalimov_registered(int, int) { return false; }
NalimovIndexFn nalimov_index(int, int) { return no_index; }
int nalimov_value(int, int, uint64_t) { return 32767; }
