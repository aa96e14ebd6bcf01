// Finding Gaviota table files in the folders of a path list, and handing the library only files
// that were checked: the library opens its files itself by name, and would wait for good on a
// FIFO named like a table and crash on some cut headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int GAVIOTA_MAX_MEN = 5;
constexpr int GAVIOTA_SCHEMES = 5;  // 0 uncompressed (".gtb"), 1-4 for ".gtb.cp1" to ".gtb.cp4"

// Material of a table as NalimovCounts digits (white P N B R Q, black P N B R Q), 2 bits each.
constexpr int MATERIAL_CODES = 1 << 20;

// Parses a table file name such as "kqkr.gtb.cp4": its material code, piece count (kings
// included) and compression scheme. False for any other name.
bool parse_gaviota_name(const std::string& name, uint32_t& code, int& men, int& scheme);

// The copies of one table whose layout passed, in the order of the folders: the first is linked.
struct GaviotaCopies {
  std::string name;
  uint32_t code;
  int men;
  std::vector<std::string> paths;  // absolute, as linked
  std::vector<std::string> shown;  // as the folder list named them
};

struct GaviotaSelection {
  std::string folder;  // the private folder of links handed to the library; empty when no table
  int scheme = -1;
  int tables = 0;
  int largest_men = 0;
  uint64_t present[MATERIAL_CODES / 64] = {};  // material codes of the linked tables
  std::vector<GaviotaCopies> unchecked;        // linked tables whose blocks are decoded before use
};

// Scans the folders of text (',' or ';' between them), reports every file named like a table
// that is refused (not a regular file, unreadable, a layout the library would be misled by)
// once, chooses the compression scheme with the most usable tables and links those tables into
// a fresh private folder, replacing the folder of an earlier call. Where the scheme's blocks must
// be decoded before the library may read them, the tables and their copies go to unchecked.
void select_gaviota_tables(const char* text, GaviotaSelection& out);

// Removes the private folder of links, if any.
void remove_gaviota_links(GaviotaSelection& selection);
