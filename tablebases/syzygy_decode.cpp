/*
 * Finds one stored value in a compressed sub-table. The preparation step must succeed first: it
 * works out how many values each symbol expands to and the first code of each code length, and
 * lookups depend on both. A lookup goes from the value's number to a block, reads prefix codes
 * until the symbol covering the value is reached, then walks down that symbol's pairs to a single
 * value.
 */
#include "tablebases/syzygy_decode.h"

namespace {

inline uint32_t read_u16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t read_u32(const uint8_t* p) { return read_u16(p) | read_u16(p + 2) << 16; }

// A symbol is three bytes holding two 12-bit halves. Bytes 0x34 0x12 0x56 give left 0x234 and
// right 0x561. A right half of 0xFFF marks a leaf, whose left half is the value itself.
inline uint32_t sym_left(const SubTable& s, uint32_t sym) {
  const uint8_t* w = s.symbols + 3 * sym;
  return w[0] | uint32_t(w[1] & 0x0F) << 8;
}
inline uint32_t sym_right(const SubTable& s, uint32_t sym) {
  const uint8_t* w = s.symbols + 3 * sym;
  return w[1] >> 4 | uint32_t(w[2]) << 4;
}

// Both marks lie above LEN_LIMIT, so no computed length can be mistaken for one.
constexpr uint32_t LEN_UNKNOWN = 0xFFFFFFFF, LEN_BUSY = 0xFFFFFFFE;
constexpr uint32_t LEN_LIMIT = 1u << 24;  // no symbol of a sound table stands for more values

// Values a symbol stands for, minus 1. A damaged dictionary may refer in a circle: the busy mark
// catches it, and it also bounds the recursion by the number of symbols.
bool compute_length(SubTable& s, uint32_t sym) {
  if (s.symlen[sym] == LEN_BUSY) return false;
  if (s.symlen[sym] != LEN_UNKNOWN) return true;
  const uint32_t r = sym_right(s, sym);
  if (r == 0xFFF) {
    s.symlen[sym] = 0;
    return true;
  }
  const uint32_t l = sym_left(s, sym);
  if (l >= s.nsym || r >= s.nsym) return false;
  s.symlen[sym] = LEN_BUSY;
  if (!compute_length(s, l) || !compute_length(s, r)) return false;
  // Lengths are stored minus 1, so joining two needs one more: two leaves, 0 and 0, give 1,
  // meaning two values.
  const uint64_t len = uint64_t(s.symlen[l]) + s.symlen[r] + 1;
  if (len >= LEN_LIMIT) return false;
  s.symlen[sym] = uint32_t(len);
  return true;
}

// Bits of one block, most significant first; past the block's end it reads zeros.
struct BitReader {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t window = 0;
  int avail = 0;
  uint64_t consumed = 0;

  BitReader(const uint8_t* begin, const uint8_t* stop) : p(begin), end(stop) { fill(); }
  // Tops the window up a byte at a time, leaving 57 to 64 bits available.
  void fill() {
    while (avail <= 56) {
      const uint64_t byte = p < end ? *p++ : 0;
      window |= byte << (56 - avail);
      avail += 8;
    }
  }
  // Zero bits are handled apart because shifting a 64-bit value by 64 is undefined.
  uint64_t peek(int bits) const { return bits ? window >> (64 - bits) : 0; }
  void consume(int bits) {
    window = bits ? window << bits : window;
    avail -= bits;
    consumed += uint64_t(bits);
    fill();
  }
};

}  // namespace

bool prepare_sub_table_decoder(SubTable& s) {
  if (s.single) return true;
  s.symlen.assign(s.nsym, LEN_UNKNOWN);
  for (uint32_t sym = 0; sym < s.nsym; ++sym)
    if (!compute_length(s, sym)) return false;
  const int lo = s.min_len, hi = s.max_len;
  // Longer codes have the smaller values, so the bases are built from the longest length down: the
  // end of one length's codes, halved, starts the next shorter length. With lengths 1 and 2 and
  // offsets 2 and 0, base[2] is 0 and base[1] is (0 + 2 - 0) / 2 = 1, so 00 and 01 are symbols 0
  // and 1, and 1 is symbol 2.
  s.base[hi] = 0;
  for (int l = hi - 1; l >= lo; --l) {
    const int64_t off_l = read_u16(s.offsets + 2 * (l - lo)), off_next = read_u16(s.offsets + 2 * (l + 1 - lo));
    s.base[l] = (s.base[l + 1] + off_l - off_next) / 2;
  }
  return true;
}

bool decode_sub_table_value(const SubTable& s, uint64_t idx, int& value) {
  if (s.single) {
    value = s.single_value;
    return true;
  }
  if (idx >= s.size) return false;
  const uint64_t k = idx >> s.idxbits;
  if (k >= s.sparse_count) return false;
  const uint8_t* entry = s.sparse + 6 * k;
  int64_t block = read_u32(entry);
  // A sparse entry describes the middle of its span, hence the half span taken off. With idxbits
  // 4, idx 35 uses entry 2 and starts at 3 - 8 = -5 plus the entry's offset. A negative result
  // lies in an earlier block, and one above the block's stored length (values minus 1) in a later
  // one.
  int64_t lit = int64_t(idx & ((uint64_t(1) << s.idxbits) - 1)) - (int64_t(1) << (s.idxbits - 1)) + read_u16(entry + 4);
  const int64_t blocks = int64_t(s.blen_count);
  while (lit < 0) {
    if (--block < 0) return false;
    lit += read_u16(s.blen + 2 * block) + 1;
  }
  while (block < blocks && lit > int64_t(read_u16(s.blen + 2 * block))) {
    lit -= read_u16(s.blen + 2 * block) + 1;
    ++block;
  }
  if (block >= int64_t(s.nblocks)) return false;

  const size_t block_bytes = size_t(1) << s.blocksize;
  const uint8_t* begin = s.data + size_t(block) * block_bytes;
  BitReader bits(begin, begin + block_bytes);
  uint32_t sym;
  for (;;) {
    int l = s.min_len;
    while (l <= s.max_len && int64_t(bits.peek(l)) < s.base[l]) ++l;
    if (l > s.max_len) return false;
    const int64_t number = int64_t(read_u16(s.offsets + 2 * (l - s.min_len))) + int64_t(bits.peek(l)) - s.base[l];
    if (number < 0 || number >= int64_t(s.nsym)) return false;
    sym = uint32_t(number);
    if (lit <= int64_t(s.symlen[sym])) break;
    lit -= int64_t(s.symlen[sym]) + 1;
    bits.consume(l);
    // Past the block the reader supplies zeros, which would decode as symbols the block does not
    // hold.
    if (bits.consumed > 8 * uint64_t(block_bytes)) return false;
  }
  // This ends because preparation refused circular pairs. With lit 2 and a left half of two values
  // (symlen 1), the right half is taken with lit 0.
  while (sym_right(s, sym) != 0xFFF) {
    const uint32_t left = sym_left(s, sym);
    if (lit <= int64_t(s.symlen[left])) {
      sym = left;
    } else {
      lit -= int64_t(s.symlen[left]) + 1;
      sym = sym_right(s, sym);
    }
  }
  value = int(sym_left(s, sym));
  return true;
}
