// Opening files that outside input names: only regular files, and never a wait on the open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tablebases/regular_file.h"

namespace fs = std::filesystem;

TEST(RegularFile, OnlyRegularFilesAreOpenedAndTheyBlockAsUsual) {
  char name[] = "/tmp/talvero-regular-XXXXXX";
  const fs::path dir = ::mkdtemp(name);
  std::ofstream(dir / "plain") << "data";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "gone", dir / "dangling");
  fs::create_symlink(dir / "plain", dir / "link");

  // A FIFO without a writer would hold a blocking open for good: the alarm ends the test instead.
  ::alarm(60);
  const struct {
    std::string path;
    bool for_writing;
    RegularFileResult result;
  } cases[] = {
      {(dir / "plain").string(), false, REGULAR_FILE_OPENED},
      {(dir / "link").string(), false, REGULAR_FILE_OPENED},
      {(dir / "plain").string(), true, REGULAR_FILE_OPENED},
      {(dir / "new").string(), true, REGULAR_FILE_OPENED},
      {(dir / "missing").string(), false, REGULAR_FILE_CANNOT_OPEN},
      {(dir / "dangling").string(), false, REGULAR_FILE_CANNOT_OPEN},
      {(dir / "no-dir/x").string(), true, REGULAR_FILE_CANNOT_OPEN},
      {dir.string(), false, REGULAR_FILE_REFUSED},
      {dir.string(), true, REGULAR_FILE_CANNOT_OPEN},
      {(dir / "fifo").string(), false, REGULAR_FILE_REFUSED},
      {(dir / "fifo").string(), true, REGULAR_FILE_CANNOT_OPEN},  // no reader at the other end
      {"/dev/null", false, REGULAR_FILE_REFUSED},
      {"/dev/null", true, REGULAR_FILE_REFUSED},
  };
  for (const auto& c : cases) {
    int fd = 123;
    EXPECT_EQ(open_regular_file(c.path.c_str(), c.for_writing, fd), c.result) << c.path << " " << c.for_writing;
    if (c.result != REGULAR_FILE_OPENED) {
      EXPECT_EQ(fd, -1) << c.path;
      continue;
    }
    ASSERT_GE(fd, 0) << c.path;
    const int status = ::fcntl(fd, F_GETFL);
    EXPECT_EQ(status & O_NONBLOCK, 0) << c.path;
    EXPECT_EQ(status & O_ACCMODE, c.for_writing ? O_WRONLY : O_RDONLY) << c.path;
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
    ::close(fd);
  }
  ::alarm(0);
  // Opening for writing neither empties a file nor writes through a refused name.
  EXPECT_EQ(fs::file_size(dir / "plain"), 4u);
  EXPECT_TRUE(fs::exists(dir / "new"));
  fs::remove_all(dir);
}
