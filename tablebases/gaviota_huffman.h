// The blocks of the ".gtb.cp1" scheme, decoded with every bound checked. The library's own decoder
// trusts a block: its stated length and its code tree send it past its buffers when damaged.
#pragma once

#include <cstddef>
#include <cstdint>

// A block: one byte the library skips, the decoded length (4 bytes, lowest first), then a bit
// stream read from each byte's lowest bit up: the code tree in pre-order (0 an inner node, its
// 0 branch first; 1 a leaf and its 8-bit value) and the codes of the values.
// Decodes block[0, length) into out[0, expected): true when it states that length, its tree is
// whole and holds at most 256 leaves, and exactly that many values end in the block's last 8 bits.
bool huffman_block_decodes(const uint8_t* block, size_t length, size_t expected, uint8_t* out);
