// What the engine's checks of Gaviota table files cost: the layout (header and block index) and,
// for the Huffman scheme, the decoding of every block. Over Debian's 3-piece set in each scheme,
// and over files of a 5-piece table's size made by repeating Debian's kpk blocks to the block
// count of kqrkr (the largest without pawns) and krpkr (the largest of all), in the page cache.
// Usage: talvero-gaviota-check-cost [folder for the large files, default the temporary folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tablebases/gaviota_check.h"
#include "tablebases/gaviota_files.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

uint32_t word(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds for both checks of one file; false in ok when either refuses it.
double check_file(const fs::path& p, bool& ok) {
  uint32_t code;
  int men, scheme;
  ok = parse_gaviota_name(p.filename().string(), code, men, scheme);
  const auto start = std::chrono::steady_clock::now();
  ok = ok && check_gaviota_layout(p.c_str(), code, scheme) == GAVIOTA_USABLE &&
       gaviota_blocks_decode(p.c_str(), code, scheme);
  return seconds_since(start);
}

// A file of the table's block count whose blocks are kpk's, over and over (all of full length).
fs::path make_large(const fs::path& folder, const char* table, int scheme) {
  const std::string suffix = ".gtb.cp" + std::to_string(scheme);
  const Bytes kpk = read_file("/usr/share/gaviotatb/gtb" + std::to_string(scheme) + "/kpk" + suffix);
  std::vector<Bytes> blocks;
  for (int b = 0; b < int(word(kpk, 32) - 40) / 4 - 1; ++b)
    blocks.emplace_back(kpk.begin() + word(kpk, 40 + 4 * b), kpk.begin() + word(kpk, 44 + 4 * b));
  uint32_t code;
  int men, s;
  parse_gaviota_name(std::string(table) + suffix, code, men, s);
  const uint64_t count = 2 * ((gaviota_side_entries(code) + GAVIOTA_BLOCK - 1) / GAVIOTA_BLOCK);
  Bytes head(kpk.begin(), kpk.begin() + 40), index;
  const uint32_t end = uint32_t(40 + 4 * (count + 1));
  for (int i = 0; i < 4; ++i) head[32 + i] = uint8_t(end >> (8 * i));
  uint32_t at = end;
  for (uint64_t b = 0; b <= count; ++b) {
    for (int i = 0; i < 4; ++i) index.push_back(uint8_t(at >> (8 * i)));
    if (b < count) at += uint32_t(blocks[b % blocks.size()].size());
  }
  const fs::path p = folder / (std::string(table) + suffix);
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  f.write(reinterpret_cast<const char*>(index.data()), std::streamsize(index.size()));
  for (uint64_t b = 0; b < count; ++b)
    f.write(reinterpret_cast<const char*>(blocks[b % blocks.size()].data()), std::streamsize(blocks[b % blocks.size()].size()));
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const char* tables[] = {"kqk", "krk", "kbk", "knk", "kpk"};
  for (int scheme = 1; scheme <= 4; ++scheme) {
    constexpr int REPEAT = 50;
    double total = 0;
    uint64_t bytes = 0;
    bool all_ok = true;
    for (int r = 0; r < REPEAT; ++r)
      for (const char* t : tables) {
        const fs::path p = "/usr/share/gaviotatb/gtb" + std::to_string(scheme) + "/" + t + ".gtb.cp" + std::to_string(scheme);
        bool ok;
        total += check_file(p, ok);
        all_ok = all_ok && ok;
        if (r == 0) bytes += fs::file_size(p);
      }
    std::printf("3-piece set, scheme %d: %llu bytes, checks %.3f ms%s\n", scheme, (unsigned long long)bytes,
                1000 * total / REPEAT, all_ok ? "" : " (REFUSED)");
  }
  for (int scheme : {1, 4})
    for (const char* t : {"kqrkr", "krpkr"}) {
      const fs::path p = make_large(folder, t, scheme);
      bool ok;
      check_file(p, ok);  // the file into the page cache
      const double s = check_file(p, ok);
      const double mb = double(fs::file_size(p)) / 1e6;
      uint32_t code;
      int men, sc;
      parse_gaviota_name(p.filename().string(), code, men, sc);
      const double decoded = 2.0 * double(gaviota_side_entries(code)) / 1e6;
      std::printf("%s: %.0f MB (%.0f MB of positions), checks %.3f s, %.0f MB of positions/s%s\n",
                  p.filename().c_str(), mb, decoded, s, decoded / s, ok ? "" : " (REFUSED)");
      fs::remove(p);
    }
  return 0;
}
