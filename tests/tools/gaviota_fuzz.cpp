// Random damage to Debian's 3-piece Gaviota tables in every scheme, each damaged file set as the
// only table through the engine's path handling, then probed over many positions of its table in
// a child process: counts the crashes (a signal, a sanitizer's report or a hang), the files the
// engine refuses, and the files it accepts that then give wrong values (against the intact table)
// or no value. Scheme 0 files are made from the zlib scheme's blocks. Also runs the files of the
// two crashes that were seen, and a zero-filled one.
// Usage (from the project root): talvero-gaviota-fuzz [corruptions per scheme] [seed] [position step]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tablebases/nalimov.h"
#include "tablebases/nalimov_access.h"
#include "tests/tools/gaviota_bytes.h"

namespace fs = std::filesystem;

namespace {

const char* const (&TABLES)[5] = GAVIOTA_TABLE_NAMES;
const int KINDS[] = {12, 9, 6, 3, 0};  // NalimovCounts slot of the white piece: Q R B N P (x3)
constexpr int NO_VALUE = 32767;
const char* const DAMAGE[] = {"cut", "byte run", "single byte", "header/index word"};

fs::path debian(int table, int scheme) { return debian_table(TABLES[table], scheme); }

std::string file_name(int table, int scheme) {
  return std::string(TABLES[table]) + (scheme ? ".gtb.cp" + std::to_string(scheme) : ".gtb");
}

// An uncompressed table: the positions of the zlib scheme's blocks, one after the other.
Bytes uncompressed(int table) {
  Bytes all = zlib_positions(TABLES[table]);
  if (all.empty()) std::exit(2);
  return all;
}

// Probed positions of a table: every step-th placement of white king, piece and black king, both
// sides to move, as (side, index) through the engine's own index packing.
struct Probe {
  int side;
  uint64_t index;
};

std::vector<Probe> probes_of(int table, int step) {
  std::vector<Probe> probes;
  int32_t counts[10] = {};
  counts[KINDS[table] / 3] = 1;
  const int id = nalimov_table_id(counts);
  for (int i = 0; i < 2 * 64 * 64 * 64; i += step) {
    const int side = i / 262144, wk = i / 4096 % 64, x = i / 64 % 64, bk = i % 64;
    if (wk == x || x == bk || wk == bk || (table == 4 && (x < 8 || x > 55))) continue;
    uint8_t white[16] = {}, black[16] = {};
    white[KINDS[table]] = uint8_t(x);
    white[15] = uint8_t(wk);
    black[15] = uint8_t(bk);
    probes.push_back({side, nalimov_index(id, side)(white, black, 127, false)});
  }
  return probes;
}

std::vector<int> values_of(int table, const std::vector<Probe>& probes) {
  int32_t counts[10] = {};
  counts[KINDS[table] / 3] = 1;
  const int id = nalimov_table_id(counts);
  std::vector<int> values;
  for (const Probe& p : probes) values.push_back(id > 0 ? nalimov_value(id, p.side, p.index) : NO_VALUE);
  return values;
}

struct Outcome {
  bool crashed = false, refused = false;
  long wrong = 0, none = 0;  // probes
};

// Sets the folder as the only tables in a child and probes; a child that does not report back
// crashed.
Outcome run_child(const fs::path& folder, int table, const std::vector<Probe>& probes, const std::vector<int>& want) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) std::exit(2);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    ::alarm(120);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    nalimov_path_changed(folder.string());
    int32_t counts[10] = {};
    counts[KINDS[table] / 3] = 1;
    const int id = nalimov_table_id(counts);
    // Refused: not announced, or left out of the tables probed.
    const bool refused = !nalimov_enabled || id <= 0 || !nalimov_registered(id, 0);
    long result[3] = {refused, 0, 0};
    if (!refused) {
      const std::vector<int> got = values_of(table, probes);
      for (size_t i = 0; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        ++result[got[i] == NO_VALUE ? 2 : 1];
      }
    }
    if (::write(pipe_fd[1], result, sizeof result) != ssize_t(sizeof result)) ::_exit(3);
    std::exit(0);  // through the engine's exit hook, which removes its folder of links
  }
  ::close(pipe_fd[1]);
  long result[3];
  const bool reported = ::read(pipe_fd[0], result, sizeof result) == ssize_t(sizeof result);
  ::close(pipe_fd[0]);
  int status;
  ::waitpid(pid, &status, 0);
  Outcome o;
  o.crashed = !reported || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (!o.crashed) {
    o.refused = result[0];
    o.wrong = result[1];
    o.none = result[2];
  }
  return o;
}

struct Tally {
  int cases = 0, crashed = 0, refused = 0, exact = 0, wrong = 0, none_only = 0;
  long wrong_probes = 0;
  void add(const Outcome& o) {
    ++cases;
    if (o.crashed) ++crashed;
    else if (o.refused) ++refused;
    else if (o.wrong) ++wrong, wrong_probes += o.wrong;
    else if (o.none) ++none_only;
    else ++exact;
  }
  void print(const char* label) const {
    std::printf("%-22s %6d %7d %7d %7d %7d %7d %10ld\n", label, cases, crashed, refused, exact, none_only, wrong,
                wrong_probes);
  }
};

void spoil(Bytes& b, int kind, int scheme, std::mt19937_64& rng) {
  const size_t size = b.size();
  if (kind == 0) {
    b.resize(rng() % size);
  } else if (kind == 1) {
    const size_t at = rng() % size, n = 1 + rng() % 512;
    for (size_t i = at; i < std::min(size, at + n); ++i) b[i] = uint8_t(rng());
  } else if (kind == 2) {
    b[rng() % size] ^= uint8_t(1 + rng() % 255);
  } else {
    // A word of the header or the index (anywhere in an uncompressed file), made random, nudged
    // by a little, or set to 0 or all ones.
    const size_t words = scheme ? word(b, 32) / 4 : size / 4;
    const size_t at = 4 * (rng() % words);
    uint32_t v = word(b, at);
    const int how = int(rng() % 4);
    v = how == 0 ? uint32_t(rng()) : how == 1 ? v + uint32_t(int(rng() % 33) - 16) : how == 2 ? 0 : 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int per_scheme = argc > 1 ? std::atoi(argv[1]) : 1000;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const int step = argc > 3 ? std::atoi(argv[3]) : 13;
  char name[] = "/tmp/talvero-gtb-fuzz-XXXXXX";
  const fs::path dir = ::mkdtemp(name);

  // The intact values, from Debian's recommended scheme.
  std::vector<std::vector<Probe>> probes(5);
  std::vector<std::vector<int>> want(5);
  nalimov_path_changed("/usr/share/gaviotatb/gtb4");
  for (int t = 0; t < 5; ++t) {
    probes[t] = probes_of(t, step);
    want[t] = values_of(t, probes[t]);
  }
  nalimov_path_changed("<empty>");

  std::printf("%-22s %6s %7s %7s %7s %7s %7s %10s\n", "case", "files", "crashed", "refused", "exact", "novalue",
              "wrong", "wrong prb");
  struct Fixed {
    const char* what;
    fs::path from;
    int table;
    size_t zeros;
  };
  const Fixed fixed[] = {{"seen crash kqk.gtb.cp1", "tests/data/gaviota-damaged/kqk.gtb.cp1", 0, 0},
                         {"seen crash krk.gtb.cp1", "tests/data/gaviota-damaged/krk.gtb.cp1", 1, 0},
                         {"zero-filled kqk.gtb.cp4", "kqk.gtb.cp4", 0, 100}};
  for (const Fixed& f : fixed) {
    const fs::path folder = dir / "fixed";
    fs::create_directory(folder);
    const fs::path to = folder / f.from.filename();
    if (f.zeros) write_file(to, Bytes(f.zeros, 0));
    else fs::copy_file(f.from, to);
    Tally tally;
    tally.add(run_child(folder, f.table, probes[f.table], want[f.table]));
    tally.print(f.what);
    fs::remove_all(folder);
  }

  std::mt19937_64 rng(seed);
  int crashes = 0;
  for (int scheme = 0; scheme <= 4; ++scheme) {
    std::vector<Bytes> intact(5);
    for (int t = 0; t < 5; ++t) intact[t] = scheme ? read_file(debian(t, scheme)) : uncompressed(t);
    Tally by_kind[4], all;
    for (int c = 0; c < per_scheme; ++c) {
      const int table = c % 5, kind = c / 5 % 4;
      Bytes b = intact[table];
      spoil(b, kind, scheme, rng);
      const fs::path folder = dir / "case";
      fs::create_directory(folder);
      write_file(folder / file_name(table, scheme), b);
      const Outcome o = run_child(folder, table, probes[table], want[table]);
      if (o.crashed) {
        const fs::path keep = dir / ("crash-" + std::to_string(scheme) + "-" + std::to_string(c) + "-" + file_name(table, scheme));
        fs::copy_file(folder / file_name(table, scheme), keep);
        std::printf("crash: kept %s\n", keep.c_str());
        ++crashes;
      }
      fs::remove_all(folder);
      by_kind[kind].add(o);
      all.add(o);
    }
    for (int k = 0; k < 4; ++k) by_kind[k].print(("scheme " + std::to_string(scheme) + " " + DAMAGE[k]).c_str());
    all.print(("scheme " + std::to_string(scheme) + " all").c_str());
  }
  std::printf("positions probed per file: %zu to %zu (every %d-th placement)\n", probes[4].size(), probes[0].size(), step);
  if (!crashes) fs::remove_all(dir);
  return 0;
}
