#include "tablebases/link_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* PREFIX = "talvero-gaviota-";
constexpr size_t RANDOM_PART = 6;  // mkdtemp's "XXXXXX"

bool read_number(const std::string& text, size_t& at, char end, unsigned long long& value) {
  const size_t from = at;
  value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value > 1000000000000000000ull) return false;
    value = value * 10 + unsigned(text[at] - '0');
  }
  if (at == from || at >= text.size() || text[at] != end) return false;
  ++at;
  return true;
}

// "talvero-gaviota-<pid>-<start>-" and six letters or digits; anything else is not ours.
bool parse_folder_name(const std::string& name, int& pid, unsigned long long& start) {
  const std::string prefix = PREFIX;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t at = prefix.size();
  unsigned long long p;
  if (!read_number(name, at, '-', p) || p == 0 || p > 0x7fffffff) return false;
  if (!read_number(name, at, '-', start)) return false;
  if (name.size() - at != RANDOM_PART) return false;
  for (; at < name.size(); ++at)
    if (!std::isalnum(static_cast<unsigned char>(name[at]))) return false;
  pid = int(p);
  return true;
}

bool process_gone(int pid, unsigned long long start) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  // A pid in use again by a later process; with either start time unknown the folder is kept.
  const unsigned long long now = process_start_time(pid);
  return start != 0 && now != 0 && now != start;
}

// Owned by us, a real folder, nothing in it but links: the only kind of folder removed.
bool only_our_links(const fs::path& folder, std::vector<fs::path>& links) {
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink(ec) || ec) return false;
    links.push_back(it->path());
  }
  return !ec;
}

std::string make_in(const std::string& base) {
  const std::string name = std::string(PREFIX) + std::to_string(::getpid()) + "-" +
                           std::to_string(process_start_time(::getpid())) + "-XXXXXX";
  std::string pattern = (fs::path(base) / name).string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

unsigned long long process_start_time(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return 0;
  // The command name in parentheses may hold blanks and parentheses: count from the last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  // The start time is field 22; the text after the name begins with field 3.
  std::string skipped;
  for (int field = 3; field < 22; ++field)
    if (!(fields >> skipped)) return 0;
  unsigned long long start = 0;
  return fields >> start ? start : 0;
}

void remove_stale_link_folders(const std::string& base) {
  std::error_code ec;
  fs::directory_iterator it(base, ec), end;
  std::vector<fs::path> stale;
  for (; !ec && it != end; it.increment(ec)) {
    int pid;
    unsigned long long start;
    if (parse_folder_name(it->path().filename().string(), pid, start) && process_gone(pid, start))
      stale.push_back(it->path());
  }
  for (const fs::path& folder : stale) {
    std::vector<fs::path> links;
    if (!only_our_links(folder, links)) continue;
    for (const fs::path& link : links) fs::remove(link, ec);
    // Fails, and leaves the folder, should anything else have come in meanwhile.
    fs::remove(folder, ec);
  }
}

std::string make_link_folder() {
  static bool cleaned = false;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  for (const std::string& base : {ec ? std::string() : temp.string(), std::string("/tmp")}) {
    if (base.empty()) continue;
    const std::string folder = make_in(base);
    if (folder.empty()) continue;
    if (!cleaned) remove_stale_link_folders(base);
    cleaned = true;
    return folder;
  }
  return {};
}
