#include "tablebases/gaviota_huffman.h"

namespace {

constexpr size_t PREFIX_BYTES = 5;  // the skipped byte and the decoded length
constexpr int MAX_LEAVES = 256;     // the library reads no tree with more
constexpr int MAX_INNER = MAX_LEAVES - 1;

struct Bits {
  const uint8_t* data;
  size_t pos, end;  // in bits
  bool take(unsigned& bit) {
    if (pos >= end) return false;
    bit = data[pos >> 3] >> (pos & 7) & 1;
    ++pos;
    return true;
  }
  bool take_byte(unsigned& value) {
    if (end - pos < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i, ++pos) value |= unsigned(data[pos >> 3] >> (pos & 7) & 1) << i;
    return true;
  }
};

// child[n][b] >= 0: the inner node reached from inner node n by bit b; < 0: the leaf of value -1 - child.
struct Tree {
  int16_t child[MAX_INNER][2];
  int inner = 0;
};

// The tree when the root is an inner node; the stack holds the branches still to be read.
bool read_tree(Bits& bits, Tree& tree) {
  struct Slot {
    int16_t node, branch;
  };
  Slot stack[MAX_INNER + 1];
  int depth = 0, leaves = 0;
  tree.inner = 1;
  stack[depth++] = {0, 1};
  stack[depth++] = {0, 0};
  while (depth > 0) {
    const Slot s = stack[--depth];
    unsigned leaf;
    if (!bits.take(leaf)) return false;
    if (leaf) {
      unsigned value;
      if (++leaves > MAX_LEAVES || !bits.take_byte(value)) return false;
      tree.child[s.node][s.branch] = int16_t(-1 - int(value));
      continue;
    }
    if (tree.inner == MAX_INNER) return false;
    const int16_t n = int16_t(tree.inner++);
    tree.child[s.node][s.branch] = n;
    stack[depth++] = {n, 1};
    stack[depth++] = {n, 0};
  }
  return true;
}

}  // namespace

bool huffman_block_decodes(const uint8_t* block, size_t length, size_t expected, uint8_t* out) {
  if (length < PREFIX_BYTES + 1) return false;
  const uint32_t stated = block[1] | block[2] << 8 | block[3] << 16 | uint32_t(block[4]) << 24;
  if (stated != expected) return false;
  Bits bits{block, PREFIX_BYTES * 8, length * 8};
  unsigned root_is_leaf;
  if (!bits.take(root_is_leaf)) return false;
  if (root_is_leaf) {
    // One value: its code is empty.
    unsigned value;
    if (!bits.take_byte(value)) return false;
    for (size_t i = 0; i < expected; ++i) out[i] = uint8_t(value);
    return true;
  }
  Tree tree;
  if (!read_tree(bits, tree)) return false;
  for (size_t i = 0; i < expected; ++i) {
    int node = 0;
    do {
      unsigned bit;
      if (!bits.take(bit)) return false;
      node = tree.child[node][bit];
    } while (node >= 0);
    out[i] = uint8_t(-1 - node);
  }
  // The encoder ends a block with the byte holding the last code's end, or with one byte more
  // when that code ends a byte (so in Debian's tables): codes that end sooner were spoilt.
  return bits.end - bits.pos <= 8;
}
