// The private folders of links to the Gaviota tables: what ended processes left behind is removed,
// the folders of running processes and everything that is not ours stay.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tablebases/link_folder.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
  Scratch() {
    base = fs::temp_directory_path() / ("talvero-link-test-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "tables");
    table = base / "tables" / "kqk.gtb.cp4";
    std::ofstream(table) << "table\n";
  }
  ~Scratch() { fs::remove_all(base); }
  // A folder of that name holding a link to the table.
  fs::path folder(const std::string& name) {
    const fs::path f = base / name;
    fs::create_directory(f);
    fs::create_symlink(table, f / "kqk.gtb.cp4");
    return f;
  }
  // Whether the folder still holds its link to the table (the link itself, not what it names).
  bool linked(const fs::path& f) const {
    return fs::is_symlink(f / "kqk.gtb.cp4") && fs::read_symlink(f / "kqk.gtb.cp4") == table;
  }
  fs::path base, table;
};

// The pid of a process that has ended and been reaped.
int ended_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string name_of(int pid, unsigned long long start, const char* random = "Ab3dE9") {
  return "talvero-gaviota-" + std::to_string(pid) + "-" + std::to_string(start) + "-" + random;
}

}  // namespace

TEST(LinkFolder, FoldersOfEndedProcessesAreRemoved) {
  Scratch s;
  const int self = ::getpid();
  const unsigned long long started = process_start_time(self);
  ASSERT_GT(started, 0u);
  const fs::path ended = s.folder(name_of(ended_pid(), 12345));
  const fs::path reused = s.folder(name_of(self, started - 1));  // our pid, an earlier process's
  const fs::path own = s.folder(name_of(self, started));
  const fs::path parent = s.folder(name_of(::getppid(), process_start_time(::getppid())));
  // Links to a table removed since: still links, gone with an ended process's folder, kept in ours.
  for (const fs::path& f : {ended, own}) fs::create_symlink(s.base / "tables" / "kbk.gtb.cp4", f / "kbk.gtb.cp4");
  remove_stale_link_folders(s.base.string());
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(s.linked(own));
  EXPECT_TRUE(fs::is_symlink(own / "kbk.gtb.cp4"));
  EXPECT_TRUE(s.linked(parent));
  // The links go, not what they point to.
  EXPECT_TRUE(fs::is_regular_file(s.table));
}

TEST(LinkFolder, WhatIsNotOursStays) {
  Scratch s;
  const int gone = ended_pid();
  // Named like ours but holding a file, a folder or nothing but a link to a folder; named otherwise.
  const fs::path with_file = s.folder(name_of(gone, 1, "file00"));
  std::ofstream(with_file / "notes.txt") << "not a link\n";
  const fs::path with_folder = s.folder(name_of(gone, 1, "fold00"));
  fs::create_directory(with_folder / "inner");
  const fs::path target = s.folder("target");
  fs::create_directory_symlink(target, s.base / name_of(gone, 1, "link00"));
  const std::string g = std::to_string(gone);
  const std::vector<std::string> others = {"talvero-gaviota-AbCdEf",  name_of(gone, 1, "Ab3dE"),
                                           name_of(gone, 1, "Ab3dE9x"), name_of(gone, 1, "Ab3d.9"),
                                           "talvero-gaviota-x" + g + "-1-Ab3dE9", "talvero-gaviota-" + g + "--Ab3dE9",
                                           "other-" + g + "-1-Ab3dE9"};
  for (const std::string& name : others) s.folder(name);
  fs::path foreign;
  if (::geteuid() == 0) {
    foreign = s.folder(name_of(gone, 1, "user00"));
    ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  }
  remove_stale_link_folders(s.base.string());
  EXPECT_TRUE(fs::exists(with_file / "notes.txt"));
  EXPECT_TRUE(s.linked(with_file));
  EXPECT_TRUE(fs::exists(with_folder / "inner"));
  EXPECT_TRUE(fs::is_symlink(s.base / name_of(gone, 1, "link00")));
  EXPECT_TRUE(s.linked(target));
  for (const std::string& name : others) EXPECT_TRUE(s.linked(s.base / name)) << name;
  if (!foreign.empty()) {
    EXPECT_TRUE(s.linked(foreign));
  }
}

// The folder is named after this process, so that this process's own clean-up keeps it; a TMPDIR
// that is no folder, or one that cannot take a folder, gives way to /tmp.
TEST(LinkFolder, MadeInTheTemporaryFolderOrInTmp) {
  Scratch s;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const std::string file = (s.base / "plain").string();
  std::ofstream(file) << "x";
  for (const std::string& tmpdir : {s.base.string(), file, std::string("/proc"), std::string("/nonexistent")}) {
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    const fs::path made = make_link_folder();
    ASSERT_FALSE(made.empty()) << tmpdir;
    EXPECT_EQ(made.parent_path(), tmpdir == s.base.string() ? s.base : fs::path("/tmp")) << tmpdir;
    const std::string name = made.filename().string();
    EXPECT_EQ(name.rfind(name_of(::getpid(), process_start_time(::getpid()), ""), 0), 0u) << name;
    remove_stale_link_folders(made.parent_path().string());
    EXPECT_TRUE(fs::is_directory(made)) << tmpdir;
    fs::remove(made);
  }
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}
