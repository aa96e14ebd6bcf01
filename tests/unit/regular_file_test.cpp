// Opening files that outside input names: only regular files (and FIFOs with their other end for
// streams), and never a wait on the open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

TEST(RegularFile, StreamFilesTakeFifosOnlyWithTheirOtherEnd) {
  char name[] = "/tmp/talvero-stream-XXXXXX";
  const fs::path dir = ::mkdtemp(name);
  std::ofstream(dir / "plain") << "data";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "read-fifo").c_str(), 0600), 0);
  // The test's own reader is the other end of "read-fifo".
  const int reader = ::open((dir / "read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  ::alarm(60);
  const struct {
    std::string path;
    bool for_writing;
    StreamFileResult result;
    int error;  // errno after STREAM_CANNOT_OPEN
  } cases[] = {
      {(dir / "plain").string(), false, STREAM_REGULAR_FILE, 0},
      {(dir / "new").string(), true, STREAM_REGULAR_FILE, 0},
      {(dir / "fifo").string(), false, STREAM_FIFO, 0},
      {(dir / "fifo").string(), true, STREAM_NO_READER, 0},
      {(dir / "read-fifo").string(), true, STREAM_FIFO, 0},
      {(dir / "missing").string(), false, STREAM_CANNOT_OPEN, ENOENT},
      {dir.string(), false, STREAM_REFUSED, 0},
      {dir.string(), true, STREAM_CANNOT_OPEN, EISDIR},
      // A device is written to, never read: reading a terminal would wait for its input.
      {"/dev/null", true, STREAM_DEVICE, 0},
      {"/dev/null", false, STREAM_REFUSED, 0},
  };
  for (const auto& c : cases) {
    int fd = 123;
    errno = 0;
    EXPECT_EQ(open_stream_file(c.path.c_str(), c.for_writing, fd), c.result) << c.path << " " << c.for_writing;
    if (c.result == STREAM_CANNOT_OPEN) {
      EXPECT_EQ(errno, c.error) << c.path;
    }
    if (c.result != STREAM_REGULAR_FILE && c.result != STREAM_FIFO && c.result != STREAM_DEVICE) {
      EXPECT_EQ(fd, -1) << c.path;
      continue;
    }
    ASSERT_GE(fd, 0) << c.path;
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
    // A FIFO without a writer reads as empty at once, though the descriptor blocks.
    char byte;
    if (c.result == STREAM_FIFO && !c.for_writing) {
      EXPECT_EQ(::read(fd, &byte, 1), 0);
    }
    ::close(fd);
  }
  ::alarm(0);
  ::close(reader);
  fs::remove_all(dir);
}
