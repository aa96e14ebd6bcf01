/*
 * Keeps a registry of the tables found on disk and turns a position into a stored value.
 * syzygy_init scans the folders and enters each material under its own key and its colour-swapped
 * key, leaving the files unopened until a lookup needs them. A lookup finds the entry, works out
 * how the board maps onto the table's colours, gathers the squares in the table's order and passes
 * them on for indexing and decoding. WDL tables are loaded under a mutex and stay loaded, while
 * DTZ tables sit in an unlocked cache. syzygy_init frees both kinds, so no lookup may run
 * alongside it.
 */
#include "tablebases/syzygy_registry.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "board/zobrist.h"
#include "tablebases/syzygy_decode.h"
#include "tablebases/syzygy_format.h"
#include "tablebases/syzygy_index.h"
#include "tablebases/syzygy_mapping.h"
#include "uci/output.h"

namespace {

constexpr int TBMAX_PIECE = 1024;
constexpr int TBMAX_PAWN = 1536;
constexpr int TB_ENTRIES = TBMAX_PIECE + TBMAX_PAWN;
// 2560 tables with two keys each fill at most 5120 slots, so a search for an absent key soon meets
// a free one.
constexpr int HSHMAX = 8192;  // key slots, two keys per table at most
constexpr int DTZ_CACHE = 64;

// Format piece type (1 P .. 6 K) to the engine's kind, and the letters of the names.
constexpr int engine_kind[7] = {0, PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
constexpr char name_letters[] = "KQRBNP";  // index = rank in the name order
// Name rank to format type, in reverse order: rank 0 (K) is type 6 and rank 5 (P) is type 1.
constexpr int letter_type[6] = {6, 5, 4, 3, 2, 1};

// An entry leaves TABLE_NOT_LOADED once, for one of the other two states, and stays there until
// the registry is rebuilt.
enum TableState : uint8_t { TABLE_NOT_LOADED = 0, TABLE_READY = 1, TABLE_REMOVED = 2 };

struct TableEntry {
  char name[16];
  uint64_t key;           // white is the first side of the name
  uint64_t mirrored_key;  // colours exchanged
  TableMaterial material;
  // Guards wdl and wdl_map: they may be read only after this has been seen as TABLE_READY.
  std::atomic<uint8_t> wdl_state;
  TableFile* wdl;
  MappedFile wdl_map;
  // Remembers a failed load so that the file is not tried again. It is a plain bool because DTZ
  // lookups stay on one thread.
  bool dtz_failed;
};

TableEntry entries[TB_ENTRIES];
int entry_count = 0, piece_tables = 0, pawn_tables = 0, table_count = 0, largest = 0;
int hash_slots[HSHMAX];  // entry index + 1, 0 = free
uint64_t hash_keys[HSHMAX];
std::vector<std::string> folders;
std::mutex load_mutex;

// A slot owns both its parsed table and the mapping; they are released together.
struct DtzSlot {
  int entry;
  TableFile* table;
  MappedFile map;
};
DtzSlot dtz_cache[DTZ_CACHE];
int dtz_cached = 0;

// Must build the same key as the position's material_key, which locate compares with it. With
// mirror set, the first side of the name is counted as black.
uint64_t material_key_of(const TableMaterial& m, bool mirror) {
  uint64_t k = 0;
  for (int side = 0; side < 2; ++side) {
    const Colour c = (side == 0) != mirror ? WHITE : BLACK;
    for (int type = 1; type <= 6; ++type)
      for (int j = 0; j < m.counts[side][type]; ++j) k ^= zobrist_piece[make_piece(c, engine_kind[type])][j];
  }
  return k;
}

int find_entry(uint64_t key) {
  // The shift leaves 13 bits, 0 to 8191, which is exactly the slot range. Single keys are never
  // removed, so a free slot proves the key absent.
  for (uint32_t i = uint32_t(key >> 51) % HSHMAX, n = 0; n < HSHMAX; i = (i + 1) % HSHMAX, ++n) {
    if (!hash_slots[i]) return -1;
    if (hash_keys[i] == key) return hash_slots[i] - 1;
  }
  return -1;
}

void insert_key(uint64_t key, int entry) {
  for (uint32_t i = uint32_t(key >> 51) % HSHMAX, n = 0; n < HSHMAX; i = (i + 1) % HSHMAX, ++n) {
    if (!hash_slots[i]) {
      hash_slots[i] = entry + 1;
      hash_keys[i] = key;
      return;
    }
  }
  uci_print_line("HSHMAX too low!");
  std::exit(1);
}

// Material of a name such as "KQPvKR"; false when it is no canonical table name.
bool parse_name(const std::string& name, TableMaterial& m) {
  m = TableMaterial{};
  int side = 0, last_rank = -1;
  for (char ch : name) {
    if (ch == 'v') {
      if (side == 1) return false;
      side = 1;
      last_rank = -1;
      continue;
    }
    int rank = 0;
    while (rank < 6 && name_letters[rank] != ch) ++rank;
    // Letters must follow K Q R B N P within a side, repeats allowed: "KRQvK" fails at Q, whose
    // rank 1 comes after rank 2.
    if (rank == 6 || rank < last_rank) return false;
    last_rank = rank;
    ++m.counts[side][letter_type[rank]];
    ++m.pieces;
  }
  if (side != 1 || m.counts[0][TB_KING] != 1 || m.counts[1][TB_KING] != 1) return false;
  if (m.pieces < 3 || m.pieces > TB_MAX_PIECES) return false;
  m.pawns = m.counts[0][TB_PAWN] || m.counts[1][TB_PAWN];
  uint8_t by_kind[2][8] = {};
  for (int s = 0; s < 2; ++s)
    for (int type = 1; type <= 6; ++type) by_kind[s][engine_kind[type]] = m.counts[s][type];
  // Rebuilding the name rejects a wrong order of sides, such as "KvKQ", so each material has a
  // single accepted spelling.
  if (syzygy_canonical_name(by_kind) != name) return false;
  m.symmetric = true;
  for (int type = 1; type <= 6; ++type) m.symmetric = m.symmetric && m.counts[0][type] == m.counts[1][type];
  return true;
}

std::string side_letters(const uint8_t counts[8]) {
  static const int kinds[6] = {KING, QUEEN, ROOK, BISHOP, KNIGHT, PAWN};
  std::string s;
  for (int i = 0; i < 6; ++i) s.append(counts[kinds[i]], name_letters[i]);
  return s;
}

void register_table(const std::string& name) {
  TableMaterial m;
  if (!parse_name(name, m)) return;
  // Folders are scanned in their given order, so the first one holding a table wins.
  if (find_entry(material_key_of(m, false)) >= 0) return;  // the same table in an earlier folder
  if (m.pawns ? pawn_tables >= TBMAX_PAWN : piece_tables >= TBMAX_PIECE) {
    uci_print_line(m.pawns ? "TBMAX_PAWN limit too low!" : "TBMAX_PIECE limit too low!");
    std::exit(1);
  }
  ++(m.pawns ? pawn_tables : piece_tables);
  const int e = entry_count++;
  TableEntry& t = entries[e];
  std::snprintf(t.name, sizeof t.name, "%s", name.c_str());
  t.material = m;
  t.key = material_key_of(m, false);
  t.mirrored_key = material_key_of(m, true);
  t.wdl_state.store(TABLE_NOT_LOADED);
  t.wdl = nullptr;
  t.wdl_map = MappedFile{};
  t.dtz_failed = false;
  insert_key(t.key, e);
  // With equal material on both sides the two keys coincide, and a second insert would only waste
  // a slot.
  if (t.mirrored_key != t.key) insert_key(t.mirrored_key, e);
  ++table_count;
  if (m.pieces > largest) largest = m.pieces;
}

// Assembles the bytes in little-endian order whatever the host. Reading four bytes is within
// bounds because the mapper refuses files under 16 bytes.
uint32_t read_magic(const MappedFile& f) {
  return uint32_t(f.data[0]) | uint32_t(f.data[1]) << 8 | uint32_t(f.data[2]) << 16 | uint32_t(f.data[3]) << 24;
}

// Loads and parses a table file; nullptr when it is missing, refused or does not parse. Every
// failure leaves the table out for good, so each message comes once per table.
TableFile* load_table(TableEntry& e, bool dtz, MappedFile& map, bool report) {
  const char* ext = dtz ? ".rtbz" : ".rtbw";
  const MapResult r = map_table_file(folders, e.name, ext, map);
  if (r == MAP_MISSING) {
    if (report) uci_print_line(std::string("info string Could not find ") + e.name + ext);
    return nullptr;
  }
  if (r == MAP_REFUSED) {
    // Said for either kind of table: the folder holds something that only looks like one.
    uci_print_line(std::string("info string ") + e.name + ext + " is not a regular file");
    return nullptr;
  }
  // A bad size leaves t null as well, so it ends in the corrupted-table branch, where unmapping
  // the still empty mapping does nothing.
  TableFile* t = nullptr;
  if (r == MAP_OK && read_magic(map) == (dtz ? DTZ_MAGIC : WDL_MAGIC)) {
    t = new TableFile;
    if (!parse_table_file(*t, map.data, map.size, dtz, e.material)) {
      delete t;
      t = nullptr;
    }
  }
  if (!t) {
    // A wrong magic, a cut file and contents that do not fit the format are all refused alike.
    if (report) uci_print_line("info string Corrupted table.");
    unmap(map);
  }
  return t;
}

// Double-checked loading: the first load avoids the mutex once the state is settled, and the
// second, under the mutex, keeps two threads from loading the same table. The release store
// publishes wdl and its mapping to threads that see TABLE_READY.
bool ensure_wdl(TableEntry& e) {
  uint8_t state = e.wdl_state.load(std::memory_order_acquire);
  if (state == TABLE_NOT_LOADED) {
    std::lock_guard<std::mutex> guard(load_mutex);
    state = e.wdl_state.load(std::memory_order_relaxed);
    if (state == TABLE_NOT_LOADED) {
      e.wdl = load_table(e, false, e.wdl_map, true);
      state = e.wdl ? TABLE_READY : TABLE_REMOVED;
      // The count drops so that a table which failed to load is no longer reported as available.
      if (!e.wdl) --table_count;
      e.wdl_state.store(state, std::memory_order_release);
    }
  }
  return state == TABLE_READY;
}

// The DTZ table of an entry, the 64 most recently used kept loaded (front = most recent).
TableFile* ensure_dtz(int entry) {
  for (int i = 0; i < dtz_cached; ++i) {
    if (dtz_cache[i].entry != entry) continue;
    // Copied out first, because shifting the earlier slots back by one overwrites this position.
    const DtzSlot hit = dtz_cache[i];
    for (int j = i; j > 0; --j) dtz_cache[j] = dtz_cache[j - 1];
    dtz_cache[0] = hit;
    return hit.table;
  }
  TableEntry& e = entries[entry];
  if (e.dtz_failed) return nullptr;
  MappedFile map;
  TableFile* t = load_table(e, true, map, false);
  if (!t) {
    e.dtz_failed = true;
    return nullptr;
  }
  // The last slot is the least recently used. It is released only after the new table has loaded,
  // so a failed load evicts nothing.
  if (dtz_cached == DTZ_CACHE) {
    DtzSlot& old = dtz_cache[DTZ_CACHE - 1];
    delete old.table;
    unmap(old.map);
    --dtz_cached;
  }
  for (int j = dtz_cached; j > 0; --j) dtz_cache[j] = dtz_cache[j - 1];
  dtz_cache[0] = DtzSlot{entry, t, map};
  ++dtz_cached;
  return t;
}

// Collects the squares in the sub-table's piece order; nullptr when the board does not match.
const SubTable* collect_squares(TableFile& t, const Position& pos, bool flip, int bside, uint8_t* sq) {
  uint8_t used[16] = {};
  // The low three bits hold the piece type and the next bit the side. Code 14 is the second side's
  // king, and flip turns it into the first side's.
  const auto engine_code = [&](int c) { return make_piece((c >> 3) ^ int(flip), engine_kind[c & 7]); };
  const auto square_of = [&](int code, int n) {
    // Pawns have a direction, so swapping colours must also turn the board over: square 12 becomes
    // 52. Pawnless tables need no such turn.
    const int s = pos.squares_by_code[code][n];
    return uint8_t(t.files == 4 && flip ? s ^ 56 : s);
  };
  const SubTable* s;
  int start = 0;
  if (t.files == 1) {
    s = &table_sub(t, 0, bside);
  } else {
    const int lead = engine_code(t.sub[0].pieces[0]);
    if (pos.count_by_code[lead] != t.lead_pawns) return nullptr;
    int best = 0;
    for (int i = 0; i < t.lead_pawns; ++i) {
      sq[i] = square_of(lead, i);
      // Pawns cannot stand on the first or last rank, and such squares are refused before any
      // index is computed.
      if (sq[i] < 8 || sq[i] >= 56) return nullptr;
      if (tb_pawn_flap(sq[i]) < tb_pawn_flap(sq[best])) best = i;
    }
    // The encoder expects the pawn with the smallest flap in front, and that pawn also selects the
    // file class.
    std::swap(sq[0], sq[best]);
    used[lead] = uint8_t(t.lead_pawns);
    s = &table_sub(t, tb_file_class(sq[0]), bside);
    start = t.lead_pawns;
  }
  int n = 0;
  while (n < TB_MAX_PIECES && s->pieces[n]) ++n;
  for (int i = start; i < n; ++i) {
    const int code = engine_code(s->pieces[i]);
    // used counts the squares already taken for a code, so groups of the same piece get different
    // squares and the piece list is never overrun.
    if (used[code] >= pos.count_by_code[code]) return nullptr;
    sq[i] = square_of(code, used[code]++);
    if (piece_kind(PieceCode(code)) == PAWN && (sq[i] < 8 || sq[i] >= 56)) return nullptr;
  }
  return s;
}

struct Probe {
  TableEntry* entry;
  bool flip;
  int bside;
};

Probe locate(const Position& pos) {
  const uint64_t key = pos.state->material_key;
  const int e = find_entry(key);
  if (e < 0) return Probe{nullptr, false, 0};
  TableEntry& t = entries[e];
  // A symmetric table treats black to move as white to move with colours swapped, so bside becomes
  // 0. Otherwise flip means that the board matched the mirrored key: for KQvK with black holding
  // the queen and to move, flip is true and bside is again 0.
  const bool flip = t.material.symmetric ? pos.side_to_move == BLACK : key != t.key;
  return Probe{&t, flip, (pos.side_to_move == BLACK) != flip};
}

bool value_of(TableFile& t, const Position& pos, const Probe& p, int bside, int& value, const SubTable** sub) {
  uint8_t sq[TB_MAX_PIECES];
  const SubTable* s = collect_squares(t, pos, p.flip, bside, sq);
  if (!s) return false;
  *sub = s;
  // A DTZ sub-table of unequal material stores one side to move, named by bit 0 of its flags. For
  // the other side the value is -1, which dtz_table_lookup reports as success -1.
  if (p.entry->material.symmetric || !t.dtz || bside == (s->flags & 1)) {
    const uint64_t idx = t.files == 4 ? tb_encode_pawns(*s, t, sq) : tb_encode_pawnless(*s, t, sq);
    return decode_sub_table_value(*s, idx, value);
  }
  value = -1;  // the other side to move
  return true;
}

}  // namespace

// The side with more pieces comes first. At equal size the letter ranks decide: KR against KQ
// compares "02" with "01", giving "KQvKR".
std::string syzygy_canonical_name(const uint8_t counts[2][8]) {
  const std::string w = side_letters(counts[0]), b = side_letters(counts[1]);
  if (w.size() + b.size() < 3 || w.size() + b.size() > size_t(TB_MAX_PIECES)) return "";
  const auto rank_list = [](const std::string& s) {
    std::string r;
    for (char ch : s) r += char('0' + (std::string(name_letters).find(ch)));
    return r;
  };
  const bool white_first = w.size() != b.size() ? w.size() > b.size() : rank_list(w) <= rank_list(b);
  return white_first ? w + "v" + b : b + "v" + w;
}

void syzygy_init(const std::string& paths) {
  static const bool tables_built = [] {
    init_syzygy_index_tables();
    return true;
  }();
  (void)tables_built;
  // Tables and mappings are released before the counters are zeroed, since the counters bound
  // these loops.
  for (int i = 0; i < entry_count; ++i) {
    TableEntry& e = entries[i];
    delete e.wdl;
    e.wdl = nullptr;
    unmap(e.wdl_map);
  }
  for (int i = 0; i < dtz_cached; ++i) {
    delete dtz_cache[i].table;
    unmap(dtz_cache[i].map);
  }
  dtz_cached = 0;
  entry_count = piece_tables = pawn_tables = table_count = largest = 0;
  // Only the slots need clearing; a stale key is never compared while its slot is free.
  std::fill(hash_slots, hash_slots + HSHMAX, 0);
  folders.clear();

  size_t begin = 0;
  // Empty parts are skipped, so "a;;b" gives two folders. Stepping past the end of the text ends
  // the loop.
  while (begin <= paths.size()) {
    size_t end = paths.find(';', begin);
    if (end == std::string::npos) end = paths.size();
    if (end > begin) folders.push_back(paths.substr(begin, end - begin));
    begin = end + 1;
  }
  for (const std::string& folder : folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (const dirent* d = ::readdir(dir)) {
      const std::string file = d->d_name;
      if (file.size() > 5 && file.compare(file.size() - 5, 5, ".rtbw") == 0) names.push_back(file.substr(0, file.size() - 5));
    }
    ::closedir(dir);
    // readdir gives no fixed order, so sorting makes registration repeatable.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) register_table(name);
  }
}

int syzygy_largest() { return largest; }
int syzygy_table_count() { return table_count; }

int wdl_table_lookup(const Position& pos, int& success) {
  const Probe p = locate(pos);
  int v = 0;
  const SubTable* s;
  // The order of the tests matters: the table pointer is used only once ensure_wdl has succeeded.
  // Stored values 0 to 4 become -2 to 2, and anything larger counts as a failure.
  if (!p.entry || !ensure_wdl(*p.entry) || !value_of(*p.entry->wdl, pos, p, p.bside, v, &s) || v > 4) {
    success = 0;
    return 0;
  }
  return v - 2;
}

int dtz_table_lookup(const Position& pos, int wdl, int& success) {
  const Probe p = locate(pos);
  // The entry's offset in the array serves as its cache key.
  TableFile* t = p.entry ? ensure_dtz(int(p.entry - entries)) : nullptr;
  int x = 0;
  const SubTable* s;
  if (!t || !value_of(*t, pos, p, p.bside, x, &s)) {
    success = 0;
    return 0;
  }
  if (x < 0) {
    success = -1;
    return 0;
  }
  const uint8_t flags = s->flags;
  // With flag 2 the decoded number is a position in a value list chosen by the WDL result: list 0
  // for 2, 1 for -2, 2 for 1 and 3 for -1. It is checked against the list's length before being
  // read.
  if (!s->single && (flags & 2)) {
    static const int list_of[5] = {1, 3, 0, 2, 0};  // by wdl + 2
    const int list = list_of[wdl + 2];
    if (uint32_t(x) >= s->map_count[list]) {
      success = 0;
      return 0;
    }
    const uint8_t* m = s->map_list[list];
    // Wide entries are two bytes, low byte first: 44 and 1 give 300.
    x = s->map_wide ? int(m[2 * x] | m[2 * x + 1] << 8) : int(m[x]);
  }
  success = 1;
  // Stored numbers are doubled into plies unless flag 4 (wins) or flag 8 (losses) marks them as
  // plies already: 7 becomes 14 or stays 7. Results of +-1 are doubled regardless.
  if (wdl == 2) return (flags & 4) ? x : 2 * x;
  if (wdl == -2) return (flags & 8) ? x : 2 * x;
  return 2 * x;
}
