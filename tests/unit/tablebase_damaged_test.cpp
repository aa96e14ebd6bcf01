// Damaged, cut and vanished table files: refused with the table's message, never a crash.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "tablebase_support.h"

namespace fs = std::filesystem;

namespace {

// A folder of copies that the test may spoil; the shared tables come back afterwards.
struct SpoiltTables {
  fs::path dir;
  SpoiltTables() {
    char name[] = "/tmp/talvero-tb-XXXXXX";
    dir = ::mkdtemp(name);
  }
  ~SpoiltTables() {
    fs::remove_all(dir);
    syzygy_init(TEST_TABLES);
  }
  fs::path copy(const char* file) {
    const fs::path to = dir / file;
    fs::copy_file(fs::path("tests/data/syzygy") / file, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    return to;
  }
  void scramble(const fs::path& file, size_t from, size_t count, uint32_t seed) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::mt19937 rng(seed);
    f.seekp(std::streamoff(from));
    for (size_t i = 0; i < count; ++i) f.put(char(rng()));
  }
};

int probe_with_output(const char* fen, std::string& printed, bool dtz = false) {
  TestBoard b(fen);
  testing::internal::CaptureStdout();
  const int v = dtz ? dtz_of(b.pos) : wdl_of(b.pos);
  printed = testing::internal::GetCapturedStdout();
  return v;
}

}  // namespace

TEST(TablebaseDamaged, CutOrWrongFilesAreRefusedOnce) {
  ensure_test_tables();
  SpoiltTables t;
  // Cut to a size the format cannot have, cut to a size it can have, emptied, wrong magic.
  const fs::path cut = t.copy("KQvKR.rtbw"), cut_even = t.copy("KRvKN.rtbw");
  fs::resize_file(cut, fs::file_size(cut) - 100);
  fs::resize_file(cut_even, fs::file_size(cut_even) - 64 * 40);
  fs::resize_file(t.copy("KBvKN.rtbw"), 0);
  t.scramble(t.copy("KNvKP.rtbw"), 0, 4, 1);
  t.copy("KRvK.rtbw");
  t.copy("KQvK.rtbw");
  syzygy_init(t.dir.string());
  ASSERT_EQ(syzygy_table_count(), 6);
  fs::remove(t.dir / "KQvK.rtbw");

  struct Case {
    const char* fen;
    const char* message;
  };
  const Case cases[] = {
      {"8/8/8/3k4/8/2r5/8/KQ6 w - - 0 1", "info string Corrupted table.\n"},
      {"8/8/8/3k4/8/2n5/8/KR6 w - - 0 1", "info string Corrupted table.\n"},
      {"8/8/8/3k4/8/2n5/8/KB6 w - - 0 1", "info string Corrupted table.\n"},
      {"8/8/8/3k4/8/2p5/8/K6N w - - 0 1", "info string Corrupted table.\n"},
      {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", "info string Could not find KQvK.rtbw\n"},
  };
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_EQ(probe_with_output(c.fen, printed), 99) << c.fen;
    EXPECT_EQ(printed, c.message) << c.fen;
    // The table is gone from the registry: later probes fail without a word.
    EXPECT_EQ(probe_with_output(c.fen, printed), 99) << c.fen;
    EXPECT_EQ(printed, "") << c.fen;
  }
  EXPECT_EQ(syzygy_table_count(), 1);
  std::string printed;
  EXPECT_EQ(probe_with_output("8/8/8/3k4/8/8/8/KR6 w - - 0 1", printed), 2);
  EXPECT_EQ(printed, "");
}

// A FIFO, a folder or a dangling link named like a table: never waited on, told once, left out.
TEST(TablebaseDamaged, FilesThatAreNotRegularAreRefusedOnceWithoutWaiting) {
  ensure_test_tables();
  SpoiltTables t;
  const fs::path second = t.dir / "second";
  fs::create_directory(second);
  t.copy("KQvK.rtbw");
  ASSERT_EQ(::mkfifo((t.dir / "KQvK.rtbz").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((t.dir / "KRvKB.rtbw").c_str(), 0600), 0);
  fs::create_directory(t.dir / "KRvKR.rtbw");
  fs::create_symlink(t.dir / "gone.rtbw", t.dir / "KRvKP.rtbw");
  // The first folder's FIFO is passed over for the real file in the next folder.
  ASSERT_EQ(::mkfifo((t.dir / "KRvK.rtbw").c_str(), 0600), 0);
  fs::copy_file("tests/data/syzygy/KRvK.rtbw", second / "KRvK.rtbw");
  syzygy_init(t.dir.string() + ";" + second.string());
  ASSERT_EQ(syzygy_table_count(), 5);

  // A blocking open would hang here for good: the alarm ends the test instead.
  ::alarm(60);
  struct Case {
    const char* fen;
    bool dtz;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {"8/8/8/3k4/8/2b5/8/KR6 w - - 0 1", false, 99, "info string KRvKB.rtbw is not a regular file\n"},
      {"8/8/8/3k4/8/2r5/8/KR6 w - - 0 1", false, 99, "info string KRvKR.rtbw is not a regular file\n"},
      {"8/8/8/3k4/8/2p5/8/KR6 w - - 0 1", false, 99, "info string Could not find KRvKP.rtbw\n"},
      {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", true, 9999, "info string KQvK.rtbz is not a regular file\n"},
      {"8/8/8/3k4/8/8/8/KQ6 w - - 0 1", false, 2, ""},
      {"8/8/8/3k4/8/8/8/KR6 w - - 0 1", false, 2, ""},
  };
  for (const Case& c : cases) {
    std::string printed;
    EXPECT_EQ(probe_with_output(c.fen, printed, c.dtz), c.value) << c.fen;
    EXPECT_EQ(printed, c.message) << c.fen;
    EXPECT_EQ(probe_with_output(c.fen, printed, c.dtz), c.value) << c.fen;
    EXPECT_EQ(printed, "") << c.fen;
  }
  ::alarm(0);
}

// Garbage inside a file of the right size: the lookups may read nonsense but stay inside the
// file, and a DTZ table with spoilt data fails or answers without crashing.
TEST(TablebaseDamaged, ScrambledContentsStayInsideTheFile) {
  ensure_test_tables();
  SpoiltTables t;
  const char* files[] = {"KQvKR.rtbw", "KRvKP.rtbw", "KPvKP.rtbw", "KQvKR.rtbz", "KRvKP.rtbz", "KPvKP.rtbz"};
  std::mt19937 rng(77);
  const int rounds = std::max(4, int(40 * test_scale()));
  const char* fens[] = {"8/8/8/3k4/8/2r5/8/KQ6 w - - 0 1", "8/8/8/3k4/8/2r5/8/KQ6 b - - 0 1",
                        "8/8/8/3k4/8/2p5/8/KR6 w - - 0 1", "8/8/8/3k4/8/2p5/8/KR6 b - - 0 1",
                        "8/3p4/8/3k4/8/8/4P3/K7 w - - 0 1", "8/3p4/8/3k4/8/8/4P3/K7 b - - 0 1",
                        "8/8/8/2k5/8/8/4p3/K2R4 b - - 0 1",  "5k2/8/8/8/8/1r6/8/KQ6 b - - 0 1"};
  for (int round = 0; round < rounds; ++round) {
    for (const char* f : files) {
      fs::remove(t.dir / f);
      const fs::path p = t.copy(f);
      const size_t size = fs::file_size(p);
      // Early rounds spoil the header and dictionary, later ones anywhere.
      const size_t from = round < rounds / 2 ? 5 + rng() % 200 : rng() % (size - 16);
      t.scramble(p, from, 1 + rng() % 24, rng());
    }
    syzygy_init(t.dir.string());
    TestBoard b;
    for (const char* fen : fens) {
      Position& pos = b.set(fen);
      testing::internal::CaptureStdout();
      const int w = wdl_of(pos);
      const int d = dtz_of(pos);
      testing::internal::GetCapturedStdout();
      EXPECT_TRUE(w == 99 || (w >= -2 && w <= 2)) << fen << " " << w;
      EXPECT_TRUE(d == 9999 || std::abs(d) < 70000) << fen << " " << d;
    }
  }
}
