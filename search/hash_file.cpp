#include "search/hash_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "search/hash_table.h"
#include "tablebases/regular_file.h"
#include "uci/output.h"

// The file holds the table's memory as it is, and its integers are little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint64_t CHUNK_CLUSTERS = 33554432;  // 1 GiB per transfer
constexpr uint64_t MIN_FILE_CLUSTERS = 32768;  // the 1 MB table
constexpr uint64_t HEADER_BYTES = sizeof(HASH_FILE_MAGIC) + sizeof(HashFileHeader);

bool write_all(int fd, const void* data, uint64_t bytes) {
  const char* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = write(fd, p, size_t(bytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    bytes -= uint64_t(n);
  }
  return true;
}

// Bytes read before the end of the file or an error.
uint64_t read_full(int fd, void* data, uint64_t bytes) {
  char* p = static_cast<char*>(data);
  uint64_t done = 0;
  while (done < bytes) {
    const ssize_t n = read(fd, p + done, size_t(bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint64_t(n);
  }
  return done;
}

bool save_to(int fd) {
  if (!write_all(fd, HASH_FILE_MAGIC, sizeof(HASH_FILE_MAGIC))) return false;
  const HashFileHeader header = {hash_table.cluster_count, tt::load(hash_table.age), {0, 0}};
  if (!write_all(fd, &header, sizeof(header))) return false;
  for (uint64_t done = 0; done < hash_table.cluster_count; done += CHUNK_CLUSTERS) {
    const uint64_t n = std::min(CHUNK_CLUSTERS, hash_table.cluster_count - done);
    if (!write_all(fd, hash_table.clusters + done, n * sizeof(HashCluster))) return false;
  }
  return true;
}

// Loads the file into the table; the cause of a failure, or nullptr when it loaded.
const char* load_from(int fd) {
  char magic[sizeof(HASH_FILE_MAGIC)];
  if (read_full(fd, magic, sizeof(magic)) != sizeof(magic)) return "too short";
  if (std::memcmp(magic, HASH_FILE_MAGIC, sizeof(magic))) return "wrong header";
  HashFileHeader header;
  if (read_full(fd, &header, sizeof(header)) != sizeof(header)) return "too short";

  // A damaged or truncated file is refused before the table is touched: its count must be a
  // table of at least 1 MB, and the file must hold that many clusters.
  const uint64_t count = header.cluster_count;
  if (count < MIN_FILE_CLUSTERS || count > (UINT64_MAX - HEADER_BYTES) / sizeof(HashCluster)) return "wrong header";
  struct stat st;
  if (fstat(fd, &st) != 0 || uint64_t(st.st_size) < HEADER_BYTES + count * sizeof(HashCluster)) return "too short";

  if (count != hash_table.cluster_count) {
    resize_hash(count * sizeof(HashCluster) >> 20);
    if (hash_table.cluster_count != count) return "size does not match";
  }
  // Only the generation bits: stray bits would land in the bound bits of every later store.
  tt::store(hash_table.age, uint8_t(header.generation & GENERATION_MASK));
  for (uint64_t done = 0; done < count; done += CHUNK_CLUSTERS) {
    const uint64_t bytes = std::min(CHUNK_CLUSTERS, count - done) * sizeof(HashCluster);
    if (read_full(fd, hash_table.clusters + done, bytes) != bytes) return "too short";
  }
  return nullptr;
}

}  // namespace

std::string documents_folder_path() {
  const char* home = std::getenv("HOME");
  std::string folder = home ? home : "";
  if (folder.empty()) {
    char cwd[4096];
    folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string hash_file_path(const std::string& text) {
  if (!text.empty() && text != "<empty>") return text;
  const std::string folder = documents_folder_path();
  return folder + (folder == "/" ? "" : "/") + "hash.dat";
}

bool save_hash_file(const std::string& text) {
  const std::string path = hash_file_path(text);
  int fd;
  if (open_regular_file(path.c_str(), true, fd) != REGULAR_FILE_OPENED) return false;
  if (ftruncate(fd, 0) != 0) {
    close(fd);
    return false;
  }
  uci_print_line("info string Saving Hash to File " + printable(path) + "...");
  bool ok = save_to(fd);
  if (close(fd) != 0) ok = false;
  return ok;
}

bool load_hash_file(const std::string& text) {
  const std::string path = hash_file_path(text);
  int fd;
  const RegularFileResult opened = open_regular_file(path.c_str(), false, fd);
  const char* cause = opened == REGULAR_FILE_REFUSED ? "not a regular file" : "cannot open";
  if (opened == REGULAR_FILE_OPENED) {
    uci_print_line("info string Loading Hash from File " + printable(path) + "...");
    cause = load_from(fd);
    close(fd);
  }
  if (cause) uci_print_line("info string Hash file " + printable(path) + ": " + cause);
  return !cause;
}
