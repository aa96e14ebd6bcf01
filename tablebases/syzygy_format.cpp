/*
 * Reads a mapped table file front to back and fills in the sub-tables that index and decode it.
 * The sections follow one another for all sub-tables at a time, so the separate loops must keep
 * their order: piece lists, headers, value maps, sparse indexes, block lengths, data. Piece groups
 * are set up early because the number of positions they give sizes the sparse index. The results
 * point into the mapping, which must outlive them.
 */
#include "tablebases/syzygy_format.h"

#include "tablebases/syzygy_decode.h"
#include "tablebases/syzygy_index.h"

namespace {

// Reads the header with every length checked against the file: a damaged file must not lead
// the reader outside the mapping.
struct Cursor {
  const uint8_t* bytes;
  size_t size;
  size_t pos;
  bool ok = true;

  // Failure sticks: once a read does not fit, later ones return the start of the file and move
  // nothing, so callers may check ok after several reads. Comparing n with the bytes left, as pos
  // never exceeds size, avoids an overflowing sum.
  const uint8_t* take(uint64_t n) {
    if (!ok || n > size - pos) {
      ok = false;
      return bytes;
    }
    const uint8_t* p = bytes + pos;
    pos += size_t(n);
    return p;
  }
  uint32_t u8() { return *take(1); }
  uint32_t u16() {
    const uint8_t* p = take(2);
    return ok ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : 0;
  }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return ok ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24 : 0;
  }
  // Moves to the next multiple of a, such as 130 to 192 for 64; an aligned position stays where it
  // is.
  void align(size_t a) {
    const size_t next = (pos + a - 1) / a * a;
    if (next > size) ok = false;
    pos = ok ? next : pos;
  }
};

// Accepts 1 to 6 and 9 to 14, which also keeps the indexes into the count arrays in range.
bool valid_code(int c) { return (c & 7) >= 1 && (c & 7) <= 6 && c < 15; }

// The sub-table's piece list must hold exactly the table's material, leading group first.
bool piece_list_fits(const SubTable& s, const TableFile& t, const TableMaterial& m) {
  uint8_t seen[2][7] = {};
  for (int i = 0; i < m.pieces; ++i) {
    const int c = s.pieces[i];
    if (!valid_code(c)) return false;
    ++seen[c >> 3][c & 7];
  }
  for (int side = 0; side < 2; ++side)
    for (int k = 1; k <= 6; ++k)
      if (seen[side][k] != m.counts[side][k]) return false;
  // The encoder treats the first pieces as a special group, so they must be what it expects: all
  // pawns of the leading colour and then those of the other, three pieces each the only one of its
  // kind, or the two kings.
  if (m.pawns) {
    const int lead = s.pieces[0];
    if ((lead & 7) != TB_PAWN) return false;
    for (int i = 0; i < t.lead_pawns; ++i)
      if (s.pieces[i] != lead) return false;
    for (int i = t.lead_pawns; i < t.lead_pawns + t.second_pawns; ++i)
      if (s.pieces[i] != (lead ^ 8)) return false;
  } else if (t.lead_len == 3) {
    for (int i = 0; i < 3; ++i)
      if (m.counts[s.pieces[i] >> 3][s.pieces[i] & 7] != 1) return false;
  } else if ((s.pieces[0] & 7) != TB_KING || (s.pieces[1] & 7) != TB_KING) {
    return false;
  }
  return true;
}

bool read_sub_table_header(Cursor& c, SubTable& s, bool dtz) {
  s.flags = uint8_t(c.u8());
  s.single = (s.flags & 0x80) != 0;
  // One value stands for the whole sub-table and no further header fields follow. The byte is read
  // for DTZ too, to keep the position right, but its value is dropped; a WDL value must be 0 to 4.
  if (s.single) {
    const uint32_t v = c.u8();
    s.single_value = uint8_t(dtz ? 0 : v);
    return c.ok && (dtz || v <= 4);
  }
  s.blocksize = uint8_t(c.u8());
  s.idxbits = uint8_t(c.u8());
  s.extra = c.u8();
  s.nblocks = c.u32();
  s.max_len = uint8_t(c.u8());
  s.min_len = uint8_t(c.u8());
  // These limits protect later arithmetic: max_len indexes base[64], the decoder shifts by idxbits
  // - 1, and a 32-bit block count shifted by at most 24 stays within 64 bits.
  if (!c.ok || s.max_len < s.min_len || s.max_len > 60 || s.blocksize > 24 || s.idxbits < 1 || s.idxbits > 40)
    return false;
  s.offsets = c.take(2 * uint64_t(s.max_len - s.min_len + 1));
  s.nsym = c.u16();
  s.symbols = c.take(3 * uint64_t(s.nsym));
  // Three bytes per symbol leave an odd total when the count is odd: 5 symbols take 15 bytes and
  // one of padding.
  if (s.nsym & 1) c.take(1);
  return c.ok;
}

bool read_dtz_map(Cursor& c, SubTable& s) {
  s.map_wide = (s.flags & 16) != 0;
  if (s.map_wide) c.align(2);
  for (int list = 0; list < 4; ++list) {
    s.map_count[list] = s.map_wide ? c.u16() : c.u8();
    s.map_list[list] = c.take(uint64_t(s.map_count[list]) * (s.map_wide ? 2 : 1));
  }
  return c.ok;
}

}  // namespace

bool parse_table_file(TableFile& t, const uint8_t* bytes, size_t size, bool dtz, const TableMaterial& m) {
  t = TableFile{};
  t.bytes = bytes;
  t.size = size;
  t.dtz = dtz;
  // The piece limit guards the fixed arrays of SubTable, which are filled below.
  if (size < 16 || size % 64 != 16 || m.pieces > TB_MAX_PIECES) return false;
  Cursor c{bytes, size, 0};
  if (c.u32() != (dtz ? DTZ_MAGIC : WDL_MAGIC)) return false;
  const uint32_t info = c.u8();
  const bool pawns = (info & 2) != 0;
  if (pawns != m.pawns) return false;
  t.split = !dtz && (info & 1);
  // A WDL table must store both sides to move exactly when its material is not symmetric.
  if (!dtz && t.split == m.symmetric) return false;
  t.files = pawns ? 4 : 1;
  const int per_file = t.split ? 2 : 1;
  t.sub_count = t.files * per_file;

  int unique = 0;
  for (int side = 0; side < 2; ++side)
    for (int k = 1; k <= 6; ++k) unique += m.counts[side][k] == 1;
  // Kings count among the single pieces, so king and queen against king leads with three, while
  // two kings with a pair of rooks each lead with the kings alone.
  t.lead_len = unique >= 3 ? 3 : 2;

  const bool both_pawns = pawns && m.counts[0][TB_PAWN] && m.counts[1][TB_PAWN];
  for (int f = 0; f < t.files; ++f) {
    const uint32_t order = c.u8();
    const uint32_t order2 = both_pawns ? c.u8() : 0xFF;
    const uint8_t* codes = c.take(uint64_t(m.pieces));
    if (!c.ok) return false;
    for (int side = 0; side < per_file; ++side) {
      SubTable& s = t.sub[f * per_file + side];
      // Each byte serves both sides to move, the low half for the first and the high half for the
      // second: 0xE6 is piece 6 for one and 14 for the other.
      const int shift = side ? 4 : 0;
      s.order = uint8_t((order >> shift) & 15);
      s.order2 = uint8_t((order2 >> shift) & 15);
      s.file = f;
      for (int i = 0; i < m.pieces; ++i) s.pieces[i] = uint8_t((codes[i] >> shift) & 15);
    }
  }
  if (pawns) {
    const int lead_colour = t.sub[0].pieces[0] >> 3;
    if (lead_colour > 1) return false;
    t.lead_pawns = m.counts[lead_colour][TB_PAWN];
    t.second_pawns = m.counts[lead_colour ^ 1][TB_PAWN];
    // The group setup uses lead_pawns - 1 as an array index.
    if (t.lead_pawns == 0) return false;
  }
  for (int i = 0; i < t.sub_count; ++i)
    if (!piece_list_fits(t.sub[i], t, m) || !setup_sub_table_groups(t.sub[i], t)) return false;
  c.align(2);

  for (int i = 0; i < t.sub_count; ++i)
    if (!read_sub_table_header(c, t.sub[i], dtz)) return false;
  if (dtz) {
    for (int i = 0; i < t.sub_count; ++i)
      if (!t.sub[i].single && (t.sub[i].flags & 2) && !read_dtz_map(c, t.sub[i])) return false;
    c.align(2);
  }
  for (int i = 0; i < t.sub_count; ++i) {
    SubTable& s = t.sub[i];
    if (s.single) continue;
    // Rounds up so that a last partial span has an entry: 100 positions with idxbits 5 need 4.
    s.sparse_count = (s.size + (uint64_t(1) << s.idxbits) - 1) >> s.idxbits;
    s.sparse = c.take(6 * s.sparse_count);
  }
  for (int i = 0; i < t.sub_count; ++i) {
    SubTable& s = t.sub[i];
    if (s.single) continue;
    s.blen_count = uint64_t(s.nblocks) + s.extra;
    s.blen = c.take(2 * s.blen_count);
  }
  for (int i = 0; i < t.sub_count; ++i) {
    SubTable& s = t.sub[i];
    if (s.single) continue;
    c.align(64);
    s.data = c.take(uint64_t(s.nblocks) << s.blocksize);
  }
  // One check covers the three loops above because the cursor's failure sticks.
  if (!c.ok) return false;
  for (int i = 0; i < t.sub_count; ++i)
    if (!prepare_sub_table_decoder(t.sub[i])) return false;
  return true;
}
