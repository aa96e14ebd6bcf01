#include "tablebases/nalimov_access.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "tablebases/gaviota_block_checks.h"
#include "tablebases/gaviota_files.h"

#if TALVERO_GAVIOTA
#include <gtb-probe.h>
#endif

namespace {

constexpr int NO_VALUE = 32767;
constexpr int NO_EP = 64;
constexpr int EP_SHIFT = 12;      // after the two kings
constexpr int PIECES_SHIFT = 19;  // after the en-passant square

GaviotaSelection selection;

#if TALVERO_GAVIOTA
// A 3-piece set's blocks are decoded long before this, so that its refusals come before the
// tables are announced; a large set goes on in the background.
constexpr int BLOCK_CHECK_WAIT_MS = 1000;

// Debian's build of the library returns wrong distances now and then when several threads probe
// at once (seen while its cache fills): one probe at a time. Probes are rare enough in the search.
std::mutex probe_mutex;
#endif

// Every material of at most three pieces besides the kings, sorted by code: a multiset of three
// slots from "none" and the ten kinds.
constexpr int MATERIALS = 286;
constexpr std::array<uint32_t, MATERIALS> material_codes = [] {
  std::array<uint32_t, MATERIALS> codes{};
  const auto code_of = [](int slot) { return slot ? uint32_t(1) << (2 * (slot - 1)) : 0u; };
  int n = 0;
  for (int a = 0; a <= 10; ++a)
    for (int b = a; b <= 10; ++b)
      for (int c = b; c <= 10; ++c) codes[n++] = code_of(a) + code_of(b) + code_of(c);
  std::sort(codes.begin(), codes.end());
  return codes;
}();

int digit(uint32_t code, int i) { return int(code >> (2 * i) & 3); }

// The squares, flipped to the table's colours when it is stored the other way round.
template <uint32_t Code>
uint64_t pack_position(const uint8_t* first, const uint8_t* second, int ep_square, bool swapped) {
  const int flip = swapped ? 56 : 0;
  const int ep = ep_square < 64 ? ep_square ^ flip : NO_EP;
  uint64_t index = uint64_t(first[15] ^ flip) | uint64_t(second[15] ^ flip) << 6 | uint64_t(ep) << EP_SHIFT;
  int shift = PIECES_SHIFT;
  for (int i = 0; i < 10; ++i) {
    const uint8_t* list = i < 5 ? first : second;
    for (int j = 0; j < digit(Code, i); ++j, shift += 6) index |= uint64_t(list[3 * (i % 5) + j] ^ flip) << shift;
  }
  return index;
}

template <size_t... I>
constexpr std::array<NalimovIndexFn, MATERIALS> make_packers(std::index_sequence<I...>) {
  return {&pack_position<material_codes[I]>...};
}
constexpr std::array<NalimovIndexFn, MATERIALS> packers = make_packers(std::make_index_sequence<MATERIALS>{});

uint64_t no_index(const uint8_t*, const uint8_t*, int, bool) { return 0; }

bool present(uint32_t code) {
  return code < uint32_t(MATERIAL_CODES) && (selection.present[code / 64] >> (code % 64) & 1);
}

void remove_links_at_exit() {
  stop_block_checks();
  remove_gaviota_links(selection);
}

#if TALVERO_GAVIOTA
const char** library_paths = nullptr;

// Once the block checks ended, the tables with no sound copy are no longer counted. In a scheme
// whose blocks are decoded every linked table went through them.
void drop_damaged_tables() {
  if (selection.unchecked.empty()) return;
  selection.tables = 0;
  selection.largest_men = 0;
  for (const GaviotaCopies& c : selection.unchecked) {
    if (!blocks_checked(c.code)) {
      selection.present[c.code / 64] &= ~(uint64_t(1) << (c.code % 64));
      continue;
    }
    ++selection.tables;
    selection.largest_men = std::max(selection.largest_men, c.men);
  }
}

// After the block checks linked a later copy of a table in place of a damaged one.
void reopen_tables() {
  std::lock_guard<std::mutex> guard(probe_mutex);
  tb_restart(0, selection.scheme, library_paths);
  if (tbcache_is_on()) tbcache_flush();
}
#endif

}  // namespace

int nalimov_init(const char* paths) {
#if TALVERO_GAVIOTA
  static const bool hooked = std::atexit(remove_links_at_exit) == 0;
  (void)hooked;
  stop_block_checks();
  select_gaviota_tables(paths, selection);
  if (selection.tables == 0) {
    if (tb_is_initialized()) tb_done();
    return 0;
  }
  const char** fresh = tbpaths_add(tbpaths_init(), selection.folder.c_str());
  if (tb_is_initialized())
    tb_restart(0, selection.scheme, fresh);
  else
    tb_init(0, selection.scheme, fresh);
  // Blocks of the tables read before must not answer for the new ones.
  if (tbcache_is_on()) tbcache_flush();
  if (library_paths) tbpaths_done(library_paths);
  library_paths = fresh;
  if (tb_availability() == 0) {
    select_gaviota_tables("", selection);
    return 0;
  }
  start_block_checks(selection, reopen_tables, BLOCK_CHECK_WAIT_MS);
  if (block_checks_finished()) drop_damaged_tables();
  if (selection.tables == 0) select_gaviota_tables("", selection);
  return selection.largest_men;
#else
  (void)paths;
  (void)remove_links_at_exit;
  return 0;
#endif
}

bool nalimov_attach_cache(size_t bytes) {
#if TALVERO_GAVIOTA
  // The block checks may be reopening the tables.
  std::lock_guard<std::mutex> guard(probe_mutex);
  // The whole cache serves distances: the probes never ask for win/draw/loss alone.
  return tbcache_is_on() ? tbcache_restart(bytes, 0) : tbcache_init(bytes, 0);
#else
  (void)bytes;
  return false;
#endif
}

void nalimov_detach_cache() {
#if TALVERO_GAVIOTA
  std::lock_guard<std::mutex> guard(probe_mutex);
  if (tbcache_is_on()) tbcache_done();
#endif
}

int nalimov_table_id(const int32_t counts[10]) {
  uint32_t code = 0, swapped = 0;
  for (int i = 0; i < 10; ++i) {
    if (counts[i] < 0 || counts[i] > 3) return 0;
    code |= uint32_t(counts[i]) << (2 * i);
    swapped |= uint32_t(counts[i]) << (2 * ((i + 5) % 10));
  }
  if (present(code)) return int(code) + 1;
  if (present(swapped)) return -(int(swapped) + 1);
  return 0;
}

bool nalimov_registered(int id, int) {
  return id > 0 && present(uint32_t(id - 1)) && blocks_checked(uint32_t(id - 1));
}

NalimovIndexFn nalimov_index(int id, int) {
  const uint32_t code = uint32_t(id - 1);
  const auto at = std::lower_bound(material_codes.begin(), material_codes.end(), code);
  return id > 0 && at != material_codes.end() && *at == code ? packers[at - material_codes.begin()] : no_index;
}

int nalimov_value(int id, int side, uint64_t index) {
#if TALVERO_GAVIOTA
  if (!nalimov_registered(id, side)) return NO_VALUE;
  const uint32_t code = uint32_t(id - 1);
  unsigned squares[2][GAVIOTA_MAX_MEN + 1];
  unsigned char kinds[2][GAVIOTA_MAX_MEN + 1];
  int n[2] = {1, 1};
  for (int c = 0; c < 2; ++c) {
    squares[c][0] = unsigned(index >> (6 * c) & 63);
    kinds[c][0] = tb_KING;
  }
  int shift = PIECES_SHIFT;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < digit(code, i); ++j, shift += 6) {
      const int c = i / 5;
      squares[c][n[c]] = unsigned(index >> shift & 63);
      kinds[c][n[c]++] = (unsigned char)(tb_PAWN + i % 5);
    }
  for (int c = 0; c < 2; ++c) {
    squares[c][n[c]] = tb_NOSQUARE;
    kinds[c][n[c]] = tb_NOPIECE;
  }
  const unsigned ep = unsigned(index >> EP_SHIFT & 127);
  unsigned info = tb_UNKNOWN, plies = 0;
  std::unique_lock<std::mutex> guard(probe_mutex);
  // The tables know no castling; the engine asks them as the Nalimov tables were asked, without it.
  if (!tb_probe_hard(unsigned(side), ep == NO_EP ? unsigned(tb_NOSQUARE) : ep, tb_NOCASTLE, squares[0], squares[1],
                     kinds[0], kinds[1], &info, &plies))
    return NO_VALUE;
  guard.unlock();
  if (info == tb_DRAW) return 0;
  if (info != tb_WMATE && info != tb_BMATE) return NO_VALUE;
  const int winner = info == tb_WMATE ? 0 : 1;
  // plies to mate: odd for the side that mates (1 = mate with its next move), even for the side mated.
  return winner == side ? 32767 - int(plies + 1) / 2 : -32766 + int(plies / 2);
#else
  (void)id;
  (void)side;
  (void)index;
  return NO_VALUE;
#endif
}
