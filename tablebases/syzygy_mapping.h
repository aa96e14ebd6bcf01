// Read-only mappings of table files found in a list of folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MappedFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

enum MapResult { MAP_OK, MAP_MISSING, MAP_BAD_SIZE, MAP_REFUSED };

// Maps the first regular file name + ext in the folders, in their order. The folder texts are used
// as file names and nothing else. Anything else of that name (a FIFO, a device, a folder) is
// passed over without waiting on it, and gives MAP_REFUSED when no folder has the regular file.
// A file whose size no table can have is refused before mapping; a file that is found but cannot
// be mapped ends the process.
MapResult map_table_file(const std::vector<std::string>& folders, const char* name, const char* ext, MappedFile& out);
void unmap(MappedFile& f);
