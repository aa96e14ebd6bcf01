// Debian's Gaviota tables as bytes, for the tools and tests that damage or decode them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Installed by scripts/install-packages.sh (package gaviotatb): the same five tables in each scheme.
const char* const GAVIOTA_TABLE_NAMES[] = {"kqk", "krk", "kbk", "knk", "kpk"};

inline std::filesystem::path debian_table(const std::string& table, int scheme) {
  const std::string s = std::to_string(scheme);
  return std::filesystem::path("/usr/share/gaviotatb/gtb" + s) / (table + ".gtb.cp" + s);
}

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline uint32_t word(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

inline void set_word(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

inline int blocks_in(const Bytes& file) { return int(word(file, 32) - 40) / 4 - 1; }

// Block b of a compressed file, offsets from the index.
inline Bytes block_of(const Bytes& file, int b) {
  const uint32_t from = word(file, 40 + 4 * b), to = word(file, 44 + 4 * b);
  return Bytes(file.begin() + from, file.begin() + to);
}

// The positions of a table, both sides to move, from its zlib scheme (a decoding apart from the
// engine's): its blocks decoded one after the other; empty when a block does not decode.
inline Bytes zlib_positions(const std::string& table) {
  const Bytes file = read_file(debian_table(table, 3));
  Bytes all;
  for (int b = 0; b < blocks_in(file); ++b) {
    const Bytes packed = block_of(file, b);
    Bytes out(16384);
    uLongf length = uLongf(out.size());
    if (packed.size() < 2 || uncompress(out.data(), &length, packed.data() + 1, uLong(packed.size() - 1)) != Z_OK)
      return {};
    all.insert(all.end(), out.begin(), out.begin() + long(length));
  }
  return all;
}
