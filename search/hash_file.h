// Saving the transposition table to a file and loading it back: a magic, a header, then the
// clusters exactly as they lie in memory.
#pragma once

#include <cstdint>
#include <string>

constexpr char HASH_FILE_MAGIC[16] = {'T', 'A', 'L', 'V', 'E', 'R', 'O', '_', 'H', 'A', 'S', 'H', '_', '5', '0', '0'};

struct HashFileHeader {
  uint64_t cluster_count;
  uint64_t generation;
  uint64_t reserved[2];
};
static_assert(sizeof(HashFileHeader) == 32);

// The user's home folder, or the working directory when there is none.
std::string documents_folder_path();
// The file for the "Hash File" text: the home folder's hash.dat when the text is empty or "<empty>".
std::string hash_file_path(const std::string& text);

// Both print their progress line once the file is open; the caller prints the outcome. A failed
// load first names its cause in one line of its own.
bool save_hash_file(const std::string& text);
bool load_hash_file(const std::string& text);
