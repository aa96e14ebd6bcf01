/*
 * Turns a folder list into one private folder of symbolic links, all to tables of a single
 * compression scheme. Each file name is parsed into a material code and a scheme, and files that
 * fail the layout check are reported and dropped. The rest are tallied per scheme before anything
 * is linked, because the scheme can be chosen only once all folders are read. Linking then fills
 * the bitmap of present tables and, for schemes that need it, the list of copies whose blocks are
 * still to be decoded.
 */
#include "tablebases/gaviota_files.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tablebases/gaviota_check.h"
#include "tablebases/link_folder.h"
#include "uci/output.h"

namespace fs = std::filesystem;

namespace {

// Reads one king and its pieces from position at, stopping at the first other character: the
// second king for the first side, the dot for the other. More than three alike are refused, as a
// count has only two bits in the code.
bool parse_side(const std::string& name, size_t& at, int digits[5], int& men) {
  static const char letters[5] = {'p', 'n', 'b', 'r', 'q'};
  if (at >= name.size() || name[at] != 'k') return false;
  ++at;
  ++men;
  for (; at < name.size(); ++at) {
    const char* hit = static_cast<const char*>(std::memchr(letters, name[at], 5));
    if (!hit) break;
    if (++digits[hit - letters] > 3) return false;
    ++men;
  }
  return true;
}

void report(const fs::path& path, GaviotaFileCheck check) {
  const std::string p = printable(path.string());
  if (check == GAVIOTA_NOT_REGULAR) uci_print_line("info string " + p + " is not a regular file");
  if (check == GAVIOTA_UNREADABLE) uci_print_line("info string Cannot read " + p);
  if (check == GAVIOTA_DAMAGED) uci_print_line("info string " + p + " is damaged");
}

struct Found {
  std::string name;
  fs::path path;
  fs::path shown;  // as the folder list named it
  uint32_t code;
  int men;
  int scheme;
};

// The closing zero counts as a separator, so the last folder is kept; empty entries are dropped,
// and "a;;b" gives two folders.
std::vector<std::string> split_folders(const char* text) {
  std::vector<std::string> folders;
  std::string current;
  for (const char* c = text;; ++c) {
    if (*c == ',' || *c == ';' || *c == 0) {
      if (!current.empty()) folders.push_back(current);
      current.clear();
      if (*c == 0) break;
    } else {
      current += *c;
    }
  }
  return folders;
}

}  // namespace

// For "kqkr.gtb.cp4" the white queen is digit 4 and the black rook digit 8, so code is 256 + 65536
// = 65792, men 4 and scheme 4. On false, men may already have changed.
bool parse_gaviota_name(const std::string& name, uint32_t& code, int& men, int& scheme) {
  int digits[10] = {};
  size_t at = 0;
  men = 0;
  if (!parse_side(name, at, digits, men) || !parse_side(name, at, digits + 5, men)) return false;
  if (men > GAVIOTA_MAX_MEN) return false;
  const std::string rest = name.substr(at);
  if (rest == ".gtb") {
    scheme = 0;
  } else if (rest.size() == 8 && rest.compare(0, 7, ".gtb.cp") == 0 && rest[7] >= '1' && rest[7] <= '4') {
    scheme = rest[7] - '0';
  } else {
    return false;
  }
  code = 0;
  for (int i = 0; i < 10; ++i) code |= uint32_t(digits[i]) << (2 * i);
  return true;
}

// Removes the links themselves, not the tables they point to.
void remove_gaviota_links(GaviotaSelection& selection) {
  if (!selection.folder.empty()) {
    std::error_code ec;
    fs::remove_all(selection.folder, ec);
  }
  selection.folder.clear();
}

// A block pass over the same selection must have ended before this call, since its thread walks
// the unchecked list that is emptied here.
void select_gaviota_tables(const char* text, GaviotaSelection& out) {
  remove_gaviota_links(out);
  out.scheme = -1;
  out.tables = 0;
  out.largest_men = 0;
  std::memset(out.present, 0, sizeof out.present);
  out.unchecked.clear();

  std::vector<Found> usable;
  int per_scheme[GAVIOTA_SCHEMES] = {};
  for (const std::string& folder : split_folders(text)) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      Found f;
      f.name = it->path().filename().string();
      if (!parse_gaviota_name(f.name, f.code, f.men, f.scheme)) continue;
      // A relative target would be resolved from the folder of links, not from the working
      // directory.
      f.path = fs::absolute(it->path(), ec);
      if (ec) f.path = it->path();
      f.shown = it->path();
      const GaviotaFileCheck check = check_gaviota_layout(f.path.c_str(), f.code, f.scheme);
      if (check != GAVIOTA_USABLE) {
        report(f.shown, check);
        continue;
      }
      ++per_scheme[f.scheme];
      usable.push_back(f);
    }
  }
  // The library reads one scheme at a time: the one most tables use, the recommended 4 first on ties.
  for (int s : {4, 3, 2, 1, 0})
    if (per_scheme[s] && (out.scheme < 0 || per_scheme[s] > per_scheme[out.scheme])) out.scheme = s;
  if (out.scheme < 0) return;

  out.folder = make_link_folder();
  if (out.folder.empty()) {
    uci_print_line("info string Cannot make a temporary folder for the Gaviota tables");
    return;
  }
  for (const Found& f : usable) {
    if (f.scheme != out.scheme) continue;
    std::error_code ec;
    // The first folder in the list holds the table used; later copies wait behind it in case its
    // blocks fail.
    const fs::path link = fs::path(out.folder) / f.name;
    // Under a scheme that needs no decoding the list is empty, so a later copy is simply passed
    // over.
    if (fs::is_symlink(link, ec)) {
      for (GaviotaCopies& c : out.unchecked)
        if (c.name == f.name) {
          c.paths.push_back(f.path.string());
          c.shown.push_back(f.shown.string());
        }
      continue;
    }
    fs::create_symlink(f.path, link, ec);
    // A table that could not be linked is not counted, and a copy in a later folder still gets its
    // turn.
    if (ec) continue;
    if (gaviota_blocks_need_decoding(f.scheme))
      out.unchecked.push_back({f.name, f.code, f.men, {f.path.string()}, {f.shown.string()}});
    out.present[f.code / 64] |= uint64_t(1) << (f.code % 64);
    ++out.tables;
    if (f.men > out.largest_men) out.largest_men = f.men;
  }
}
