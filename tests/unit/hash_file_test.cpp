/*
 * Exercises saving the global hash table to a file and loading it back, comparing table contents,
 * cluster count, generation and the exact lines printed. A file holds a 16-byte magic, a 32-byte
 * header with the cluster count at byte 16 and the generation at byte 24, and then 32 bytes per
 * cluster. The fixture puts a patterned 1 MB table in place of the shared one, and each test
 * changes table or file so that a load shows its effect. Refused files must leave the table
 * untouched, except when the new size cannot be allocated.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "search/hash_file.h"
#include "search/hash_table.h"
#include "search_fixture.h"

namespace {

namespace fs = std::filesystem;

// Every test starts from a 1 MB table holding a pattern and leaves the fixture's 16 MB behind.
struct HashFileTest : testing::Test {
  // The process id in the name keeps test processes that run side by side out of each other's
  // files.
  fs::path dir;

  void SetUp() override {
    ensure_search_setup();
    dir = fs::temp_directory_path() / ("talvero-hash-file-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The resize comes before the fill, because the pattern has to go into the table the test will
    // use. Generation 16 differs from the 0 that TearDown leaves, so a restored generation can be
    // told from a reset one.
    quietly_resize(1);
    fill_pattern(1);
    tt::store(hash_table.age, uint8_t(16));
  }
  // Runs after a failed assertion or a skip as well, so later tests get the 16 MB table back
  // whatever happened here.
  void TearDown() override {
    fs::remove_all(dir);
    quietly_resize(16);
    clear_hash();
    tt::store(hash_table.age, uint8_t(0));
  }

  std::string file(const char* name) const { return (dir / name).string(); }

  // Swallows the size line. GoogleTest allows one stdout capture at a time, so this must not be
  // called while another capture is open.
  static void quietly_resize(uint64_t mb) {
    testing::internal::CaptureStdout();
    resize_hash(mb);
    testing::internal::GetCapturedStdout();
  }
  static void fill_pattern(int seed) {
    // The seed shifts every patterned byte, so tables filled with different seeds differ
    // throughout. The term i >> 12 changes every 4 KB, which exposes misplaced blocks: with seed
    // 1, byte 0 is 1 and byte 4096 is 2. The last two bytes of each 32 stay zero.
    auto* bytes = reinterpret_cast<unsigned char*>(hash_table.clusters);
    for (uint64_t i = 0; i < hash_table.cluster_count * sizeof(HashCluster); ++i)
      bytes[i] = (i % 32) >= 30 ? 0 : uint8_t(i * 7 + seed + (i >> 12));
  }
  // Returns a copy, so it stays valid when the table is refilled or resized afterwards.
  static std::vector<unsigned char> table_bytes() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(hash_table.clusters);
    return {bytes, bytes + hash_table.cluster_count * sizeof(HashCluster)};
  }
  // A file that cannot be opened yields an empty vector, not an error.
  static std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // load reads it. Existing contents are replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Runs a load and returns what it printed.
  static std::string load(const std::string& path, bool expect) {
    testing::internal::CaptureStdout();
    // A non-fatal check, so that the capture is closed even when the result is wrong.
    EXPECT_EQ(load_hash_file(path), expect) << path;
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(HashFileTest, SaveThenLoadRestoresContentsAndGeneration) {
  const std::string path = file("table.dat");
  const std::vector<unsigned char> saved = table_bytes();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_hash_file(path));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Saving Hash to File " + path + "...\n");

  const std::vector<unsigned char> bytes = read_file(path);
  // 16 bytes of magic and 32 of header precede 1 MB of clusters, which at 32 bytes each makes the
  // 32768 checked below.
  ASSERT_EQ(bytes.size(), 48u + (1u << 20));
  EXPECT_EQ(std::memcmp(bytes.data(), "TALVERO_HASH_500", 16), 0);
  HashFileHeader header;
  std::memcpy(&header, bytes.data() + 16, sizeof header);
  EXPECT_EQ(header.cluster_count, 32768u);
  EXPECT_EQ(header.generation, 16u);
  EXPECT_EQ(header.reserved[0], 0u);
  EXPECT_EQ(header.reserved[1], 0u);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), bytes.begin() + 48));

  // Same size: read straight in.
  fill_pattern(2);
  // Contents and generation now both differ from the file, so matching values after the load must
  // have come from it.
  tt::store(hash_table.age, uint8_t(40));
  EXPECT_EQ(load(path, true), "info string Loading Hash from File " + path + "...\n");
  EXPECT_EQ(hash_table.age, 16);
  // Comparing inside EXPECT_TRUE keeps a megabyte of bytes out of the failure message.
  EXPECT_TRUE(table_bytes() == saved);

  // Another size: the table takes the file's size first, printing its size line.
  quietly_resize(2);
  EXPECT_EQ(load(path, true), "info string Loading Hash from File " + path + "...\ninfo string 1 MB Hash\n");
  EXPECT_EQ(hash_table.cluster_count, 32768u);
  EXPECT_TRUE(table_bytes() == saved);
}

TEST_F(HashFileTest, DamagedFilesLeaveTheTableAsItWas) {
  const std::string good = file("good.dat");
  ASSERT_TRUE((testing::internal::CaptureStdout(), save_hash_file(good)));
  testing::internal::GetCapturedStdout();
  const std::vector<unsigned char> bytes = read_file(good);
  // The table now differs from the good file, so even a partial read of a damaged copy would show.
  fill_pattern(3);
  const std::vector<unsigned char> before = table_bytes();

  // Sets the declared count and the clusters really present independently; resize cuts the body or
  // extends it with zeros.
  auto with_count = [&](uint64_t count, size_t clusters) {
    std::vector<unsigned char> b = bytes;
    std::memcpy(b.data() + 16, &count, 8);
    b.resize(48 + clusters * 32);
    return b;
  };
  std::vector<unsigned char> wrong_magic = bytes;
  // Changes only the last of the 16 magic bytes, so the comparison has to cover the full length.
  wrong_magic[15] = '1';
  // The order of the checks shows in the causes. A count of 65536 needs 2 MB where 1 MB is
  // present, so the file is too short. A count of 2^60 times 32 is 2^65, which wraps to 0 in 64
  // bits and would pass a plain length comparison, so it must be refused as a header error.
  const struct {
    const char* name;
    std::vector<unsigned char> contents;
    const char* cause;
  } cases[] = {
      {"empty", {}, "too short"},
      {"wrong magic", wrong_magic, "wrong header"},
      {"magic only", {bytes.begin(), bytes.begin() + 16}, "too short"},
      {"short header", {bytes.begin(), bytes.begin() + 40}, "too short"},
      {"truncated clusters", {bytes.begin(), bytes.end() - 1}, "too short"},
      {"header only", {bytes.begin(), bytes.begin() + 48}, "too short"},
      {"count below 1 MB", with_count(16384, 32768), "wrong header"},
      {"count zero", with_count(0, 32768), "wrong header"},
      {"count past the file", with_count(65536, 32768), "too short"},
      {"count that overflows", with_count(uint64_t(1) << 60, 32768), "wrong header"},
      // 1.5 MB of clusters, all present: no table has that size.
      {"count of no table size", with_count(49152, 49152), "size does not match"},
  };
  for (const auto& c : cases) {
    const std::string path = file("bad.dat");
    write_file(path, c.contents);
    EXPECT_EQ(load(path, false), "info string Loading Hash from File " + path + "...\ninfo string Hash file " + path +
                                     ": " + c.cause + "\n")
        << c.name;
    // The table is not reset between cases, so damage done by one case would also show in those
    // after it.
    EXPECT_EQ(hash_table.cluster_count, 32768u) << c.name;
    EXPECT_EQ(hash_table.age, 16) << c.name;
    EXPECT_TRUE(table_bytes() == before) << c.name;
  }
}

TEST_F(HashFileTest, SizeThatCannotBeAllocatedLeavesOneEmptyMegabyte) {
  // A sparse file of an 8 TB table: right in length, far beyond the memory of any test machine.
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  // Mode 1 grants any mapping, so the allocation would not fail. Starting from 1 also skips the
  // test where the setting cannot be read.
  int mode = 1;
  if (!(overcommit >> mode) || mode == 1) GTEST_SKIP() << "the kernel would grant the mapping";
  // 2^38 clusters of 32 bytes are 2^43 bytes, the 8388608 MB named in the error below.
  const uint64_t count = uint64_t(1) << 38;
  const std::string path = file("huge.dat");
  std::vector<unsigned char> head(48);
  std::memcpy(head.data(), "TALVERO_HASH_500", 16);
  std::memcpy(head.data() + 16, &count, 8);
  write_file(path, head);
  // Extends the file to its full length without writing data, so the length check passes and the
  // load gets as far as the allocation.
  if (truncate(path.c_str(), off_t(48 + count * 32)) != 0) GTEST_SKIP() << "no sparse file of 8 TB here";
  // A 2 MB table with a non-zero pattern makes both parts of the fallback visible: the smaller
  // size and the cleared contents.
  quietly_resize(2);
  fill_pattern(4);

  testing::internal::CaptureStderr();
  EXPECT_EQ(load(path, false), "info string Loading Hash from File " + path + "...\ninfo string 1 MB Hash\ninfo string Hash file " +
                                   path + ": size does not match\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Unable to allocate the requested hash size 8388608 MB\n");
  EXPECT_EQ(hash_table.cluster_count, 32768u);
  const std::vector<unsigned char> bytes = table_bytes();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; }));
}

TEST_F(HashFileTest, StrayGenerationBitsAreDropped) {
  const std::string path = file("gen.dat");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(save_hash_file(path));
  testing::internal::GetCapturedStdout();
  std::vector<unsigned char> bytes = read_file(path);
  // The low byte becomes 0xC7 | 0x28 = 0xEF. Bits 0 to 2, 6 and 7 and everything above the byte
  // must go, which leaves 0x28, or 40.
  const uint64_t generation = 0x1234C7 | 0x28;  // bound and low bits set beside generation 40
  std::memcpy(bytes.data() + 24, &generation, 8);
  write_file(path, bytes);
  load(path, true);
  EXPECT_EQ(hash_table.age, 40);
}

// A load names why it could not open the file; a save says nothing of its own.
TEST_F(HashFileTest, FilesThatCannotBeOpenedSayWhyOnLoad) {
  const std::string fifo = file("fifo");
  // Opening a FIFO for reading normally waits for a writer, so a load that did not look at the
  // file type first could hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = file("dangling.dat");
  ASSERT_EQ(symlink(file("gone.dat").c_str(), dangling.c_str()), 0);
  // A FIFO or device must neither block the engine nor take the table.
  const struct {
    std::string path;
    const char* cause;
    bool save_fails;  // else a save creates the file (through the link)
  } cases[] = {
      {file("missing.dat"), "cannot open", false},
      {file("no-such-dir/hash.dat"), "cannot open", true},
      {dangling, "cannot open", false},
      {dir.string(), "not a regular file", true},
      {fifo, "not a regular file", true},
      {"/dev/null", "not a regular file", true},
  };
  for (const auto& c : cases) {
    // No "Loading" line is expected: the file has to be opened and its type checked before the
    // load announces itself.
    EXPECT_EQ(load(c.path, false), "info string Hash file " + c.path + ": " + c.cause + "\n") << c.path;
    if (!c.save_fails) continue;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(save_hash_file(c.path)) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.path;
  }
  // A failed load must not create the file it was asked for, nor the target of the dangling link.
  EXPECT_FALSE(fs::exists(file("missing.dat")) || fs::exists(file("gone.dat")));
}

TEST_F(HashFileTest, DefaultFileLiesInTheHomeFolder) {
  const char* old_home = std::getenv("HOME");
  // Copied at once, because the setenv below may invalidate the pointer getenv returned.
  const std::string saved_home = old_home ? old_home : "";
  // The trailing slash must be dropped, or the default path would contain a double slash.
  setenv("HOME", (dir.string() + "/").c_str(), 1);
  EXPECT_EQ(documents_folder_path(), dir.string());
  const std::string expected = dir.string() + "/hash.dat";
  EXPECT_EQ(hash_file_path(""), expected);
  EXPECT_EQ(hash_file_path("<empty>"), expected);
  EXPECT_EQ(hash_file_path("/elsewhere/x.dat"), "/elsewhere/x.dat");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(save_hash_file("<empty>"));
  EXPECT_TRUE(load_hash_file(""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Saving Hash to File " + expected +
                                                        "...\ninfo string Loading Hash from File " + expected + "...\n");
  EXPECT_TRUE(fs::exists(expected));

  unsetenv("HOME");
  EXPECT_EQ(documents_folder_path(), fs::current_path().string());
  // HOME belongs to the whole process, so it is put back for later tests; if it was unset before,
  // it simply stays unset.
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
