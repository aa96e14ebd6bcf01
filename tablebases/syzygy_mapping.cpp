/*
 * Walks the folders in order and hands back a read-only mapping of the first acceptable table
 * file, which the caller later releases with unmap.
 */
#include "tablebases/syzygy_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "tablebases/regular_file.h"
#include "uci/output.h"

MapResult map_table_file(const std::vector<std::string>& folders, const char* name, const char* ext, MappedFile& out) {
  bool refused = false;
  for (const std::string& folder : folders) {
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;
    path += ext;
    int fd;
    const RegularFileResult opened = open_regular_file(path.c_str(), false, fd);
    refused = refused || opened == REGULAR_FILE_REFUSED;
    if (opened != REGULAR_FILE_OPENED) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      continue;
    }
    const uint64_t size = uint64_t(st.st_size);
    // A short or cut file is refused before mapping: an empty one cannot be mapped at all.
    if (size < 16 || size % 64 != 16 || size > uint64_t(SIZE_MAX)) {
      ::close(fd);
      // A bad size ends the search at once, so a good copy in a later folder is not tried. A size
      // of 80 (64 + 16) would pass, 64 would not.
      return MAP_BAD_SIZE;
    }
    void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    // Saved now because close() may overwrite errno. The mapping stays valid after the descriptor
    // is closed.
    const int error = errno;
    ::close(fd);
    if (p == MAP_FAILED) {
      uci_print_line(std::string("MapViewOfFile() failed, name = ") + name + ext + ", error = " + std::to_string(error) +
                     ".");
      std::exit(1);
    }
    ::madvise(p, size_t(size), MADV_RANDOM);
    out.data = static_cast<const uint8_t*>(p);
    out.size = size_t(size);
    return MAP_OK;
  }
  return refused ? MAP_REFUSED : MAP_MISSING;
}

void unmap(MappedFile& f) {
  if (f.data) ::munmap(const_cast<uint8_t*>(f.data), f.size);
  // Cleared so that a second call on the same object does nothing.
  f = MappedFile{};
}
