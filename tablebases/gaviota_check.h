// What the Gaviota library trusts in a table file, checked before the library sees it.
//
// A compressed file (schemes 1-4): 40 bytes of header, of which the library reads only the
// 32-bit word at byte 32, the end of the block index (it allocates and reads that many bytes
// less 40 as the index); then the index, one 32-bit file offset per block and one past the last
// (lowest byte first); then the blocks. Each side to move has its own run of blocks of 16384
// positions, one byte each, the last one shorter; the library knows the number of positions from
// the material, not from the file, and reads a block as the bytes between two offsets, into a
// buffer of 64 KiB. An uncompressed file (scheme 0) is only the positions, white to move first.
#pragma once

#include <atomic>
#include <cstdint>

enum GaviotaFileCheck { GAVIOTA_USABLE, GAVIOTA_NOT_REGULAR, GAVIOTA_UNREADABLE, GAVIOTA_DAMAGED };

constexpr uint64_t GAVIOTA_BLOCK = 16384;

// Positions of one side to move in the library's table of a material (a NalimovCounts code);
// 0 for a material it has no table of.
uint64_t gaviota_side_entries(uint32_t code);

// Only a regular file, opened without blocking; then its size, the header word and the whole
// block index: the offsets rising, inside the file, each block of a length the scheme can give.
GaviotaFileCheck check_gaviota_layout(const char* path, uint32_t code, int scheme);

// Whether the library's decoder of the scheme runs off its buffers on a damaged block (scheme 1),
// so that every block must be decoded once before the library reads the file.
bool gaviota_blocks_need_decoding(int scheme);

// Decodes every block of a file whose layout passed, where the scheme needs it (true at once for
// the others). Gives up, false, as soon as *stop is set.
bool gaviota_blocks_decode(const char* path, uint32_t code, int scheme, const std::atomic<bool>* stop = nullptr);
