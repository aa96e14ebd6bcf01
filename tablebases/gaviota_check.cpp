#include "tablebases/gaviota_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tablebases/gaviota_huffman.h"
#include "tablebases/regular_file.h"

namespace {

constexpr uint64_t HEADER_BYTES = 40;
constexpr uint64_t INDEX_END_WORD = 32;
constexpr uint64_t LIBRARY_BUFFER = 65536;  // what the library reads a block into

int digit(uint32_t code, int i) { return int(code >> (2 * i) & 3); }

struct Layout {
  uint64_t side = 0;         // positions per side to move
  uint64_t side_blocks = 0;  // blocks per side to move
  uint64_t index_end = 0;
};

Layout layout_of(uint32_t code) {
  Layout l;
  l.side = gaviota_side_entries(code);
  l.side_blocks = (l.side + GAVIOTA_BLOCK - 1) / GAVIOTA_BLOCK;
  l.index_end = HEADER_BYTES + 4 * (2 * l.side_blocks + 1);
  return l;
}

uint64_t decoded_length(const Layout& l, uint64_t block) {
  return block % l.side_blocks == l.side_blocks - 1 ? l.side - (l.side_blocks - 1) * GAVIOTA_BLOCK : GAVIOTA_BLOCK;
}

// The shortest and longest block each compressor can give for d positions: its fixed bytes at
// least, and at most what it makes of data it cannot compress. Every block starts with one byte
// that the library skips.
uint64_t shortest_block(int scheme) {
  static const uint64_t shortest[5] = {0, 1 + 4 + 2, 1 + 1, 1 + 2 + 4 + 1, 1 + 1 + 13 + 5};
  return shortest[scheme];
}

uint64_t longest_block(int scheme, uint64_t d) {
  switch (scheme) {
    case 1:  // its length, the largest tree (256 leaves), and at most 8 bits a value: the code is optimal
      return 5 + 320 + d;
    case 2:  // LZF: a literal run of up to 32 bytes costs one byte more
      return 1 + d + (d + 31) / 32;
    case 3:  // zlib's compressBound
      return 1 + d + (d >> 12) + (d >> 14) + 13;
    default:  // LZMA with the library's filter byte and header: 16 KiB of noise gives 244 bytes more
      return 1 + 14 + d + d / 32 + 64;
  }
}

uint32_t word_at(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

bool read_at(int fd, void* to, uint64_t bytes, uint64_t at) {
  return ::pread(fd, to, bytes, off_t(at)) == ssize_t(bytes);
}

// The block offsets of a file whose layout passed; empty when they cannot be read.
std::vector<uint32_t> read_index(int fd, const Layout& l) {
  std::vector<unsigned char> raw(l.index_end - HEADER_BYTES);
  std::vector<uint32_t> offsets;
  if (!read_at(fd, raw.data(), raw.size(), HEADER_BYTES)) return offsets;
  offsets.resize(raw.size() / 4);
  for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = word_at(&raw[4 * i]);
  return offsets;
}

GaviotaFileCheck check_layout(int fd, uint64_t size, uint32_t code, int scheme) {
  const Layout l = layout_of(code);
  // The library reads no table of that material, so nothing of the file reaches it.
  if (l.side == 0) return GAVIOTA_USABLE;
  if (scheme == 0) return size >= 2 * l.side ? GAVIOTA_USABLE : GAVIOTA_DAMAGED;
  if (size < l.index_end) return GAVIOTA_DAMAGED;
  unsigned char word[4];
  if (!read_at(fd, word, 4, INDEX_END_WORD)) return GAVIOTA_UNREADABLE;
  if (word_at(word) != l.index_end) return GAVIOTA_DAMAGED;
  const std::vector<uint32_t> offsets = read_index(fd, l);
  if (offsets.empty()) return GAVIOTA_UNREADABLE;
  if (offsets[0] != l.index_end || offsets.back() > size) return GAVIOTA_DAMAGED;
  for (uint64_t b = 0; b + 1 < offsets.size(); ++b) {
    if (offsets[b + 1] <= offsets[b]) return GAVIOTA_DAMAGED;
    const uint64_t length = offsets[b + 1] - offsets[b];
    if (length < shortest_block(scheme) || length > longest_block(scheme, decoded_length(l, b))) return GAVIOTA_DAMAGED;
  }
  return GAVIOTA_USABLE;
}

}  // namespace

uint64_t gaviota_side_entries(uint32_t code) {
  const int white_pawns = digit(code, 0), black_pawns = digit(code, 5);
  // Without pawns the two kings take the 462 placements that the board's symmetries leave;
  // with pawns they take all 64 x 64 and the pawns carry the symmetry, in the library's own
  // count of pawn placements (the tables it has: up to three white pawns, one black).
  uint64_t n = 462;
  if (white_pawns + black_pawns > 0) {
    static const uint64_t pawn_placements[4][2] = {{0, 24}, {24, 1152}, {576, 27072}, {8648, 0}};
    if (black_pawns > 1) return 0;
    n = 4096 * pawn_placements[white_pawns][black_pawns];
  }
  // Alike pieces of one side are a set of squares.
  static const uint64_t sets_of[4] = {1, 64, 64 * 63 / 2, 64 * 63 * 62 / 6};
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9}) n *= sets_of[digit(code, i)];
  return n;
}

GaviotaFileCheck check_gaviota_layout(const char* path, uint32_t code, int scheme) {
  int fd;
  const RegularFileResult opened = open_regular_file(path, false, fd);
  if (opened == REGULAR_FILE_REFUSED) return GAVIOTA_NOT_REGULAR;
  if (opened != REGULAR_FILE_OPENED) return GAVIOTA_UNREADABLE;
  struct stat st;
  const GaviotaFileCheck result =
      ::fstat(fd, &st) != 0 ? GAVIOTA_UNREADABLE : check_layout(fd, uint64_t(st.st_size), code, scheme);
  ::close(fd);
  return result;
}

bool gaviota_blocks_need_decoding(int scheme) { return scheme == 1; }

bool gaviota_blocks_decode(const char* path, uint32_t code, int scheme, const std::atomic<bool>* stop) {
  const Layout l = layout_of(code);
  if (!gaviota_blocks_need_decoding(scheme) || l.side == 0) return true;
  int fd;
  if (open_regular_file(path, false, fd) != REGULAR_FILE_OPENED) return false;
  const std::vector<uint32_t> offsets = read_index(fd, l);
  std::vector<uint8_t> block(LIBRARY_BUFFER), decoded(GAVIOTA_BLOCK);
  bool sound = !offsets.empty();
  for (uint64_t b = 0; sound && b + 1 < offsets.size(); ++b) {
    if (stop && stop->load(std::memory_order_relaxed)) break;
    const uint64_t length = offsets[b + 1] - offsets[b];
    sound = length <= block.size() && read_at(fd, block.data(), length, offsets[b]) &&
            huffman_block_decodes(block.data(), length, decoded_length(l, b), decoded.data());
  }
  ::close(fd);
  return sound && !(stop && stop->load(std::memory_order_relaxed));
}
