// The checks of Gaviota table files before the library sees them: Debian's tables pass in every
// scheme, damaged layouts and blocks are refused, and a later folder's copy takes the place of a
// refused one.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "gaviota_support.h"
#include "tests/tools/gaviota_bytes.h"
#include "tablebases/gaviota_block_checks.h"
#include "tablebases/gaviota_check.h"
#include "tablebases/gaviota_files.h"
#include "tablebases/gaviota_huffman.h"

namespace fs = std::filesystem;

namespace {

const char* const (&TABLES)[5] = GAVIOTA_TABLE_NAMES;

fs::path debian_file(const char* table, int scheme) { return debian_table(table, scheme); }

GaviotaFileCheck layout_check(const fs::path& p) {
  uint32_t code;
  int men, scheme;
  if (!parse_gaviota_name(p.filename().string(), code, men, scheme)) return GAVIOTA_NOT_REGULAR;
  return check_gaviota_layout(p.c_str(), code, scheme);
}

bool blocks_check(const fs::path& p) {
  uint32_t code;
  int men, scheme;
  return parse_gaviota_name(p.filename().string(), code, men, scheme) &&
         gaviota_blocks_decode(p.c_str(), code, scheme);
}

struct TempFolder {
  fs::path dir;
  TempFolder() {
    char name[] = "/tmp/talvero-gtb-check-XXXXXX";
    dir = ::mkdtemp(name);
  }
  ~TempFolder() { fs::remove_all(dir); }
};

// Bits written from each byte's lowest bit up, as the Huffman scheme reads them.
struct BitWriter {
  Bytes bytes;
  size_t pos = 0;
  void put(unsigned v, int n) {
    for (int i = 0; i < n; ++i, ++pos) {
      if (pos / 8 >= bytes.size()) bytes.push_back(0);
      bytes[pos / 8] |= uint8_t((v >> i & 1) << (pos % 8));
    }
  }
};

// A Huffman block of the stated length whose tree is a chain: leaf i has the code of i ones and a
// zero, the last leaf only ones. Every value coded is that of the leaf given (below the last).
Bytes chain_block(uint32_t stated, int leaves, size_t values, int leaf = 0) {
  Bytes b = {0, 0, 0, 0, 0};
  set_word(b, 1, stated);
  BitWriter w;
  for (int i = 0; i + 1 < leaves; ++i) {
    w.put(0, 1);
    w.put(1, 1);
    w.put(unsigned(i), 8);
  }
  w.put(1, 1);
  w.put(unsigned(leaves - 1), 8);
  for (size_t i = 0; i < values; ++i) {
    for (int one = 0; one < leaf; ++one) w.put(1, 1);
    w.put(0, 1);
  }
  b.insert(b.end(), w.bytes.begin(), w.bytes.end());
  return b;
}

// The file with its first block replaced, the later offsets moved by the change of length.
Bytes with_first_block(Bytes file, const Bytes& block) {
  const uint32_t from = word(file, 40), to = word(file, 44);
  file.erase(file.begin() + from, file.begin() + to);
  file.insert(file.begin() + from, block.begin(), block.end());
  for (int b = 1; b <= blocks_in(file); ++b)
    set_word(file, 40 + 4 * b, uint32_t(word(file, 40 + 4 * b) + block.size() - (to - from)));
  return file;
}

// A Huffman-scheme table of that material whose every block holds one value: sound, and its many
// blocks are cheap to write.
Bytes one_value_table(uint32_t code) {
  const uint64_t side = gaviota_side_entries(code), side_blocks = (side + GAVIOTA_BLOCK - 1) / GAVIOTA_BLOCK;
  const uint32_t index_end = uint32_t(40 + 4 * (2 * side_blocks + 1));
  Bytes file(index_end, 0);
  set_word(file, 32, index_end);
  for (uint64_t b = 0; b < 2 * side_blocks; ++b) {
    set_word(file, 40 + 4 * b, uint32_t(file.size()));
    const bool last = b % side_blocks == side_blocks - 1;
    const Bytes block = chain_block(uint32_t(last ? side - (side_blocks - 1) * GAVIOTA_BLOCK : GAVIOTA_BLOCK), 1, 0);
    file.insert(file.end(), block.begin(), block.end());
  }
  set_word(file, 40 + 8 * side_blocks, uint32_t(file.size()));
  return file;
}

}  // namespace

// Debian's tables pass in all four compressed schemes, and an uncompressed file made from their
// positions passes too; the Huffman blocks decode to what zlib gives.
TEST(GaviotaCheck, DebianTablesPassInEveryScheme) {
  require_test_data(debian_file("kqk", 1).c_str());
  TempFolder t;
  for (const char* table : TABLES) {
    for (int scheme = 1; scheme <= 4; ++scheme) {
      EXPECT_EQ(layout_check(debian_file(table, scheme)), GAVIOTA_USABLE) << table << " " << scheme;
      EXPECT_TRUE(blocks_check(debian_file(table, scheme))) << table << " " << scheme;
    }
    const Bytes positions = zlib_positions(table);
    ASSERT_FALSE(positions.empty()) << table;
    uint32_t code;
    int men, scheme;
    ASSERT_TRUE(parse_gaviota_name(std::string(table) + ".gtb", code, men, scheme));
    EXPECT_EQ(positions.size(), 2 * gaviota_side_entries(code)) << table;

    const Bytes huffman = read_file(debian_file(table, 1));
    Bytes decoded;
    for (int b = 0; b < blocks_in(huffman); ++b) {
      const Bytes packed = block_of(huffman, b);
      const size_t side = positions.size() / 2, in_side = b % (blocks_in(huffman) / 2);
      const size_t length = std::min<size_t>(GAVIOTA_BLOCK, side - in_side * GAVIOTA_BLOCK);
      Bytes out(length);
      EXPECT_TRUE(huffman_block_decodes(packed.data(), packed.size(), length, out.data())) << table << " " << b;
      decoded.insert(decoded.end(), out.begin(), out.end());
    }
    EXPECT_TRUE(decoded == positions) << table;

    const fs::path plain = t.dir / (std::string(table) + ".gtb");
    write_file(plain, positions);
    EXPECT_EQ(layout_check(plain), GAVIOTA_USABLE) << table;
  }
  // The library reads the uncompressed files as they were made.
  fs::remove(t.dir / "krk.gtb");
  {
    GaviotaOn on(t.dir.string());
    EXPECT_EQ(on.announced, "info string Nalimov 3 men EGTB available - 32 MB cache\n");
    TestBoard b;
    EXPECT_EQ(probe_at_ply(b.set("7k/Q7/6K1/8/8/8/8/8 w - - 0 1"), 1), 32698);
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/4k3/8/8/8/KN6 w - - 0 1"), 1), 0);
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/8/8/2k5/8/KR6 w - - 0 1"), 1), SCORE_NONE);
  }
}

// Every field the library follows, spoilt: the file is refused before the library opens it. The
// header words it never reads, and bytes after the last block, do no harm and are let through.
TEST(GaviotaCheck, DamagedLayoutsAreRefused) {
  require_test_data(debian_file("kqk", 4).c_str());
  const Bytes good = read_file(debian_file("kqk", 4));
  struct Case {
    const char* what;
    const char* name;
    void (*spoil)(Bytes&);
    GaviotaFileCheck expected;
  };
  const Case cases[] = {
      {"zero-filled", "kqk.gtb.cp4", [](Bytes& b) { b.assign(100, 0); }, GAVIOTA_DAMAGED},
      {"cut to 5,000 bytes", "kqk.gtb.cp4", [](Bytes& b) { b.resize(5000); }, GAVIOTA_DAMAGED},
      {"cut by one byte", "kqk.gtb.cp4", [](Bytes& b) { b.pop_back(); }, GAVIOTA_DAMAGED},
      {"cut inside the index", "kqk.gtb.cp4", [](Bytes& b) { b.resize(50); }, GAVIOTA_DAMAGED},
      {"cut inside the header", "kqk.gtb.cp4", [](Bytes& b) { b.resize(30); }, GAVIOTA_DAMAGED},
      {"index end a block short", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 32, word(b, 32) - 4); }, GAVIOTA_DAMAGED},
      {"index end past the index", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 32, word(b, 32) + 4); }, GAVIOTA_DAMAGED},
      {"first block inside the index", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 40, word(b, 40) - 1); }, GAVIOTA_DAMAGED},
      {"offsets falling", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 48, word(b, 44) - 1); }, GAVIOTA_DAMAGED},
      {"empty block", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 48, word(b, 44)); }, GAVIOTA_DAMAGED},
      {"block too short for its scheme", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 44, word(b, 40) + 10); },
       GAVIOTA_DAMAGED},
      {"last block past the end", "kqk.gtb.cp4", [](Bytes& b) { set_word(b, 56, word(b, 56) + 1); }, GAVIOTA_DAMAGED},
      // The library would read 70,000 bytes into its 64 KiB buffer.
      {"block longer than its scheme gives", "kqk.gtb.cp4",
       [](Bytes& b) {
         const uint32_t more = 70000 - (word(b, 44) - word(b, 40));
         b.insert(b.begin() + word(b, 44), more, 0);
         for (int i = 1; i <= 4; ++i) set_word(b, 40 + 4 * i, word(b, 40 + 4 * i) + more);
       },
       GAVIOTA_DAMAGED},
      // The library counts the blocks from the name: it would read past the index of the smaller table.
      {"another table's contents", "kpk.gtb.cp4", [](Bytes&) {}, GAVIOTA_DAMAGED},
      {"uncompressed, cut by one byte", "kqk.gtb", [](Bytes& b) { b.assign(2 * 29568 - 1, 0); }, GAVIOTA_DAMAGED},
      {"uncompressed", "kqk.gtb", [](Bytes& b) { b.assign(2 * 29568, 0); }, GAVIOTA_USABLE},
      {"bytes after the last block", "kqk.gtb.cp4", [](Bytes& b) { b.resize(b.size() + 100, 0xA5); }, GAVIOTA_USABLE},
      {"header words the library skips", "kqk.gtb.cp4",
       [](Bytes& b) {
         for (size_t at : {0, 4, 8, 12, 16, 20, 24, 28, 36}) set_word(b, at, 0xDEADBEEF);
       },
       GAVIOTA_USABLE},
  };
  for (const Case& c : cases) {
    TempFolder t;
    Bytes b = good;
    c.spoil(b);
    write_file(t.dir / c.name, b);
    EXPECT_EQ(layout_check(t.dir / c.name), c.expected) << c.what;
  }
}

// Huffman blocks: the stated length, the tree and the codes must fit the block exactly; the
// library's own decoder would write as much as a block states and walk any tree it is given.
TEST(GaviotaCheck, HuffmanBlocksDecodeOnlyWithinTheirBounds) {
  require_test_data(debian_file("kqk", 1).c_str());
  const Bytes block = block_of(read_file(debian_file("kqk", 1)), 0);
  Bytes out(GAVIOTA_BLOCK);
  struct Case {
    const char* what;
    Bytes block;
    size_t expected;
    bool decodes;
  };
  Bytes longer = block, shorter = block, cut = block, padded = block;
  set_word(longer, 1, GAVIOTA_BLOCK + 1);
  set_word(shorter, 1, GAVIOTA_BLOCK - 1);
  cut.pop_back();
  padded.push_back(0);
  const Case cases[] = {
      {"intact", block, GAVIOTA_BLOCK, true},
      {"states one value more", longer, GAVIOTA_BLOCK, false},
      {"states one value less", shorter, GAVIOTA_BLOCK, false},
      {"its last byte cut", cut, GAVIOTA_BLOCK, false},
      {"a byte past its codes", padded, GAVIOTA_BLOCK, false},
      {"only its length", Bytes(block.begin(), block.begin() + 5), GAVIOTA_BLOCK, false},
      {"one value, an empty code", chain_block(1000, 1, 0), 1000, true},
      {"256 leaves", chain_block(1000, 256, 1000), 1000, true},
      {"257 leaves", chain_block(1000, 257, 1000), 1000, false},
      {"codes end before the last value", chain_block(1000, 2, 990), 1000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(huffman_block_decodes(c.block.data(), c.block.size(), c.expected, out.data()), c.decodes) << c.what;

  // A block of sound codes for its 16384 values, but of more bytes than the library's 64 KiB read
  // buffer holds (32 bits a value), is refused; at 31 bits a value it fits the buffer and passes.
  TempFolder t;
  const Bytes kqk = read_file(debian_file("kqk", 1));
  for (const int leaf : {30, 31}) {
    const Bytes first = chain_block(GAVIOTA_BLOCK, 256, GAVIOTA_BLOCK, leaf);
    ASSERT_EQ(first.size() > 65536, leaf == 31);
    write_file(t.dir / "kqk.gtb.cp1", with_first_block(kqk, first));
    EXPECT_EQ(blocks_check(t.dir / "kqk.gtb.cp1"), leaf == 30) << first.size() << " bytes";
  }

  // The two files that crashed the library: one has a spoilt offset, the other spoilt blocks.
  require_test_data("tests/data/gaviota-damaged/kqk.gtb.cp1");
  EXPECT_EQ(layout_check("tests/data/gaviota-damaged/kqk.gtb.cp1"), GAVIOTA_DAMAGED);
  EXPECT_EQ(layout_check("tests/data/gaviota-damaged/krk.gtb.cp1"), GAVIOTA_USABLE);
  EXPECT_FALSE(blocks_check("tests/data/gaviota-damaged/krk.gtb.cp1"));
}

// Refused copies are reported and left out; the same tables from a later folder serve.
TEST(GaviotaCheck, LaterFolderServesInPlaceOfARefusedCopy) {
  require_test_data("tests/data/gaviota-damaged/krk.gtb.cp1");
  const char* fens[] = {"8/8/k7/2K5/8/8/8/4Q3 b - - 0 1", "1R6/8/8/4K3/8/8/4k3/8 w - - 0 1",
                        "8/8/8/8/8/2k5/8/KR6 w - - 0 1"};
  TestBoard b;
  std::vector<Score> expected;
  {
    GaviotaOn on;
    for (const char* fen : fens) expected.push_back(probe_at_ply(b.set(fen), 1));
  }
  TempFolder t;
  for (const char* table : {"kqk", "krk"})
    fs::copy_file(fs::path("tests/data/gaviota-damaged") / (std::string(table) + ".gtb.cp1"),
                  t.dir / (std::string(table) + ".gtb.cp1"));
  GaviotaOn on(t.dir.string() + ";" + debian_table("kqk", 1).parent_path().string());
  // The spoilt offset is seen in the file's index, the spoilt blocks when they are decoded.
  EXPECT_EQ(on.announced, "info string " + (t.dir / "kqk.gtb.cp1").string() + " is damaged\n" + "info string " +
                              (t.dir / "krk.gtb.cp1").string() + " is damaged\n" +
                              "info string Nalimov 3 men EGTB available - 32 MB cache\n");
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NE(expected[i], SCORE_NONE) << fens[i];
    EXPECT_EQ(probe_at_ply(b.set(fens[i]), 1), expected[i]) << fens[i];
  }
  // Without the later folder nothing is left to announce.
  EXPECT_EQ(nalimov_path_output(t.dir.string()), "info string " + (t.dir / "kqk.gtb.cp1").string() +
                                                     " is damaged\n" + "info string " +
                                                     (t.dir / "krk.gtb.cp1").string() + " is damaged\n" +
                                                     "info string Nalimov EGTB not available\n");
}

// A pass stopped half-way leaves what it had not passed unprobed, even the tables it would have
// passed, and a damaged copy is never let through, however far the pass got.
TEST(GaviotaCheck, StoppedChecksLeaveTablesUnprobed) {
  require_test_data("tests/data/gaviota-damaged/krk.gtb.cp1");
  // The pass starts with a sound table of the most blocks a material has (49,152, some 20 ms to
  // decode): a stop just after the start lands inside it.
  TempFolder first, t;
  uint32_t large, krk, kqk;
  int men, scheme;
  ASSERT_TRUE(parse_gaviota_name("kqpkr.gtb.cp1", large, men, scheme));
  ASSERT_TRUE(parse_gaviota_name("krk.gtb.cp1", krk, men, scheme));
  ASSERT_TRUE(parse_gaviota_name("kqk.gtb.cp1", kqk, men, scheme));
  write_file(first.dir / "kqpkr.gtb.cp1", one_value_table(large));
  fs::copy_file("tests/data/gaviota-damaged/krk.gtb.cp1", t.dir / "krk.gtb.cp1");
  fs::copy_file(debian_file("kqk", 1), t.dir / "kqk.gtb.cp1");
  static int reopened;
  reopened = 0;
  GaviotaSelection s;
  select_gaviota_tables((first.dir.string() + ";" + t.dir.string()).c_str(), s);
  ASSERT_EQ(s.unchecked.size(), 3u);
  ASSERT_EQ(s.unchecked[0].code, large);
  start_block_checks(s, [] { ++reopened; }, 0);
  stop_block_checks();
  EXPECT_FALSE(blocks_checked(large));
  EXPECT_FALSE(blocks_checked(kqk));
  EXPECT_FALSE(blocks_checked(krk));
  testing::internal::CaptureStdout();
  start_block_checks(s, [] { ++reopened; }, 60000);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("krk.gtb.cp1 is damaged\n"), std::string::npos);
  EXPECT_TRUE(blocks_checked(large));
  EXPECT_TRUE(blocks_checked(kqk));
  EXPECT_FALSE(blocks_checked(krk));
  stop_block_checks();
  EXPECT_EQ(reopened, 0);
  remove_gaviota_links(s);
}
