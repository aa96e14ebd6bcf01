#include "tablebases/syzygy_mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

MapResult map_table_file(const std::vector<std::string>& folders, const char* name, const char* ext, MappedFile& out) {
  for (const std::string& folder : folders) {
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;
    path += ext;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    const uint64_t size = uint64_t(st.st_size);
    // A short or cut file is refused before mapping: an empty one cannot be mapped at all.
    if (size < 16 || size % 64 != 16 || size > uint64_t(SIZE_MAX)) {
      ::close(fd);
      return MAP_BAD_SIZE;
    }
    void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    const int error = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
      std::printf("MapViewOfFile() failed, name = %s%s, error = %lu.\n", name, ext, static_cast<unsigned long>(error));
      std::fflush(stdout);
      std::exit(1);
    }
    ::madvise(p, size_t(size), MADV_RANDOM);
    out.data = static_cast<const uint8_t*>(p);
    out.size = size_t(size);
    return MAP_OK;
  }
  return MAP_MISSING;
}

void unmap(MappedFile& f) {
  if (f.data) ::munmap(const_cast<uint8_t*>(f.data), f.size);
  f = MappedFile{};
}
