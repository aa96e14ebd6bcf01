// Distance-to-mate probing on Debian's 3-piece Gaviota tables: values against solutions worked out
// here, the score conversion, the cache, and table files that must be refused.
#include <gtb-probe.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "eval/kpk.h"
#include "gaviota_support.h"
#include "retrograde_support.h"

namespace fs = std::filesystem;

namespace {

// The score that a retrograde value gives at ply 1.
Score expected_score(int value, bool black_to_move) {
  if (value == DRAW) return 0;
  if (!black_to_move) return MATE_SCORE - (1 + value);
  const int plies = value == -1 ? 0 : -value;
  return -(MATE_SCORE - (1 + plies));
}

// The same position with colours swapped and the board turned: the table is then stored the other way.
std::string mirrored_fen(const char* pieces, const uint8_t* squares, int n, Colour stm) {
  char swapped[8];
  uint8_t turned[8];
  for (int i = 0; i < n; ++i) {
    swapped[i] = char(pieces[i] ^ 0x20);
    turned[i] = uint8_t(squares[i] ^ 56);
  }
  return fen_of(swapped, turned, n, 1 - stm);
}

void check_against_retrograde(bool queen) {
  GaviotaOn on;
  Endgame e{queen};
  e.solve();
  TestBoard b;
  const char* pieces = queen ? "KQk" : "KRk";
  int checked = 0, off = 0;
  for (int i = 0; i < int(e.value.size()); ++i) {
    const int v = e.value[i];
    if (v == UNKNOWN) continue;
    const int bk = i % 64, x = i / 64 % 64, wk = i / 4096 % 64, btm = i / 262144;
    const uint8_t sqs[3] = {uint8_t(wk), uint8_t(x), uint8_t(bk)};
    const Score want = expected_score(v, btm);
    const std::string fens[2] = {fen_of(pieces, sqs, 3, btm ? BLACK : WHITE),
                                 mirrored_fen(pieces, sqs, 3, btm ? BLACK : WHITE)};
    for (const std::string& fen : fens) {
      ++checked;
      const Score got = probe_at_ply(b.set(fen), 1);
      if (got != want && ++off < 6) ADD_FAILURE() << fen << " retrograde " << want << " tables " << got;
    }
  }
  EXPECT_EQ(off, 0);
  EXPECT_GT(checked, 700000);
}

}  // namespace

TEST(TablebaseGaviota, RookAgainstKingToThePly) { check_against_retrograde(false); }
TEST(TablebaseGaviota, QueenAgainstKingToThePly) { check_against_retrograde(true); }

// Wins and draws of every KPK position, the pawn on either side, against the engine's own bitbase.
TEST(TablebaseGaviota, PawnEndingAgreesWithTheBitbase) {
  GaviotaOn on;
  init_kpk_bitbase();
  TestBoard b;
  int checked = 0, off = 0;
  for (int wk = 0; wk < 64; ++wk)
    for (int p = 8; p < 56; ++p)
      for (int bk = 0; bk < 64; ++bk)
        for (int stm = 0; stm < 2; ++stm) {
          if (wk == p || p == bk || wk == bk) continue;
          const uint8_t sqs[3] = {uint8_t(wk), uint8_t(p), uint8_t(bk)};
          Position& pos = b.set(fen_of("KPk", sqs, 3, Colour(stm)));
          if (opponent_in_check(pos) || (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1)) continue;
          const int flip = p % 8 > 3 ? 7 : 0;  // the bitbase keeps the pawn on files a to d
          const bool win = kpk_probe(Square(wk ^ flip), Square(p ^ flip), Square(bk ^ flip), stm);
          const Score want_sign = win ? (stm == WHITE ? 1 : -1) : 0;
          const Score scores[2] = {probe_at_ply(pos, 1),
                                   probe_at_ply(b.set(mirrored_fen("KPk", sqs, 3, Colour(stm))), 1)};
          for (Score s : scores) {
            ++checked;
            const Score sign = s == SCORE_NONE ? 99 : (s > 0) - (s < 0);
            if (sign != want_sign && ++off < 6)
              ADD_FAILURE() << fen_of("KPk", sqs, 3, Colour(stm)) << " bitbase win " << win << " tables " << s;
          }
        }
  EXPECT_EQ(off, 0);
  EXPECT_GT(checked, 300000);
}

// The distance becomes the engine's mate scale from the probe's ply, and each answer counts a hit.
TEST(TablebaseGaviota, DistancesBecomeMateScores) {
  GaviotaOn on;
  EXPECT_EQ(on.announced, "info string Nalimov 3 men EGTB available - 32 MB cache\n");
  struct Case {
    const char* fen;
    int ply;
    Score score;
  };
  const Case cases[] = {
      {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", 3, 32696},    // mates with its next move: mate at ply 4
      {"7k/8/5K2/8/8/8/8/1Q6 w - - 0 1", 3, 32694},   // mates in two moves
      {"7k/7Q/6K1/8/8/8/8/8 b - - 0 1", 3, -32697},   // mated already
      {"7k/8/6K1/8/8/8/1Q6/8 b - - 0 1", 3, -32695},  // mated after its one move
      {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", 10, 32689},
      {"8/8/8/4k3/8/8/8/KN6 w - - 0 1", 3, 0},      // the tables hold the draw
      {"8/8/8/8/8/6k1/q7/7K b - - 0 1", 3, 32696},  // colours swapped: the first case turned round
      {"8/8/8/4k3/8/8/8/1n5K b - - 0 1", 3, 0},
  };
  TestBoard b;
  for (const Case& c : cases) {
    Position& pos = b.set(c.fen);
    pos.tb_hits = 0;
    EXPECT_EQ(probe_at_ply(pos, c.ply), c.score) << c.fen;
    EXPECT_EQ(pos.tb_hits, 1u) << c.fen;
  }
  // No table of that material: no value, no hit.
  Position& pos = b.set("8/8/8/4k3/8/8/8/KQR5 w - - 0 1");
  pos.tb_hits = 0;
  EXPECT_EQ(probe_at_ply(pos, 3), SCORE_NONE);
  EXPECT_EQ(pos.tb_hits, 0u);
}

// The library's own cache takes the "NalimovCache" size; no cache is kept while probing is off.
TEST(TablebaseGaviota, CacheSizeIsTheLibrarysCache) {
  const auto cache_bytes = [] {
    TB_STATS stats;
    tbstats_get(&stats);
    return tbcache_is_on() ? stats.dtm_cachesize : 0;
  };
  {
    GaviotaOn on;
    EXPECT_TRUE(nalimov_cache);
    EXPECT_EQ(cache_bytes(), size_t(32) << 20);
    testing::internal::CaptureStdout();
    nalimov_set_cache(64, true);
    nalimov_set_cache(64, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Nalimov 3 men EGTB available - 64 MB cache\n");
    EXPECT_EQ(cache_bytes(), size_t(64) << 20);
    TestBoard b("7k/Q7/6K1/8/8/8/8/8 w - - 0 1");
    EXPECT_EQ(probe_at_ply(b.pos, 1), 32698);

    // A new path keeps the cache and reads the new folder's tables.
    EXPECT_EQ(nalimov_path_output("/usr/share/gaviotatb/gtb1"),
              "info string Nalimov 3 men EGTB available - 64 MB cache\n");
    EXPECT_EQ(probe_at_ply(b.pos, 1), 32698);

    // A path without tables switches probing and the cache off.
    EXPECT_EQ(nalimov_path_output("/nonexistent/tables"), "info string Nalimov EGTB not available\n");
    EXPECT_FALSE(tbcache_is_on());
    EXPECT_EQ(probe_at_ply(b.pos, 1), SCORE_NONE);
  }
  EXPECT_FALSE(nalimov_cache);
  EXPECT_FALSE(tbcache_is_on());
  EXPECT_EQ(nalimov_probe_fn, nullptr);
  testing::internal::CaptureStdout();
  nalimov_set_cache(32, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(tbcache_is_on());
}

// Files named like tables that are no regular file, cannot be read or are cut too short for the
// library are reported once and never handed to it; the good tables beside them still answer.
TEST(TablebaseGaviota, RefusedFilesAreReportedAndLeftUnprobed) {
  char name[] = "/tmp/talvero-gtb-test-XXXXXX";
  const fs::path dir = ::mkdtemp(name);
  const fs::path tables = GAVIOTA_TABLES;
  require_test_data((tables / "krk.gtb.cp4").c_str());
  ASSERT_EQ(::mkfifo((dir / "kqk.gtb.cp4").c_str(), 0600), 0);
  fs::copy_file(tables / "krk.gtb.cp4", dir / "krk.gtb.cp4");
  fs::create_directory(dir / "kbk.gtb.cp4");
  fs::create_symlink(dir / "missing", dir / "knk.gtb.cp4");
  std::ofstream(dir / "kpk.gtb.cp4") << "short";
  fs::copy_file(tables.parent_path() / "gtb1/kqk.gtb.cp1",
                dir / "kqk.gtb.cp1");  // another scheme: fewer tables, unused
  {
    GaviotaOn on(dir.string());
    const std::string d = dir.string();
    for (const std::string& line :
         {"info string " + d + "/kqk.gtb.cp4 is not a regular file\n",
          "info string " + d + "/kbk.gtb.cp4 is not a regular file\n",
          "info string Cannot read " + d + "/knk.gtb.cp4\n", "info string " + d + "/kpk.gtb.cp4 is damaged\n"}) {
      const size_t at = on.announced.find(line);
      EXPECT_NE(at, std::string::npos) << line;
      if (at != std::string::npos) {
        EXPECT_EQ(on.announced.find(line, at + 1), std::string::npos) << line;
      }
    }
    EXPECT_NE(on.announced.find("info string Nalimov 3 men EGTB available - 32 MB cache\n"), std::string::npos);
    TestBoard b;
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/8/8/2k5/8/KR6 w - - 0 1"), 1), MATE_SCORE - 1 - 27);
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/4k3/8/8/8/KQ6 w - - 0 1"), 1), SCORE_NONE);
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/4k3/8/8/8/KB6 w - - 0 1"), 1), SCORE_NONE);
    EXPECT_EQ(probe_at_ply(b.set("8/8/8/4k3/8/8/4P3/K7 w - - 0 1"), 1), SCORE_NONE);
  }
  // Only refused files: no tables at all.
  fs::remove(dir / "krk.gtb.cp4");
  fs::remove(dir / "kqk.gtb.cp1");
  EXPECT_NE(nalimov_path_output(dir.string()).find("info string Nalimov EGTB not available\n"), std::string::npos);
  EXPECT_EQ(nalimov_max_men, 0);
  fs::remove_all(dir);
}

// Damaged contents: cut files and overwritten bytes give no value, or the right one from a block
// that survived, and never a crash.
TEST(TablebaseGaviota, DamagedTablesNeverCrash) {
  const fs::path tables = GAVIOTA_TABLES;
  require_test_data((tables / "krk.gtb.cp4").c_str());
  std::vector<std::pair<std::string, Score>> positions;
  {
    GaviotaOn on;
    TestBoard b;
    for (int i = 0; i < 2 * 64 * 64 * 64; i += 97) {
      const int bk = i % 64, x = i / 64 % 64, wk = i / 4096 % 64, btm = i / 262144;
      if (wk == x || x == bk || wk == bk || Endgame::near(wk, bk)) continue;
      const uint8_t sqs[3] = {uint8_t(wk), uint8_t(x), uint8_t(bk)};
      const std::string fen = fen_of("KRk", sqs, 3, btm ? BLACK : WHITE);
      if (opponent_in_check(b.set(fen))) continue;
      positions.push_back({fen, probe_at_ply(b.pos, 1)});
    }
  }
  const auto size = fs::file_size(tables / "krk.gtb.cp4");
  struct Damage {
    const char* what;
    uint64_t cut;  // new length, 0 to keep it
    uint64_t at;   // where bytes are overwritten
    int length;    // how many
  };
  const Damage damages[] = {
      {"cut to half", size / 2, 0, 0},          {"cut after the header", 64, 0, 0},
      {"cut inside a block", size - 100, 0, 0}, {"body overwritten", 0, 3000, 4000},
      {"block offsets overwritten", 0, 40, 16}, {"last block overwritten", 0, size - 500, 500},
      {"header offset past the end", 0, 32, 4},
  };
  for (const Damage& dmg : damages) {
    char name[] = "/tmp/talvero-gtb-test-XXXXXX";
    const fs::path dir = ::mkdtemp(name);
    fs::copy_file(tables / "krk.gtb.cp4", dir / "krk.gtb.cp4");
    if (dmg.cut) fs::resize_file(dir / "krk.gtb.cp4", dmg.cut);
    if (dmg.length) {
      std::fstream f(dir / "krk.gtb.cp4", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(dmg.at));
      for (int k = 0; k < dmg.length; ++k) f.put(char(0xA5 ^ (k * 37)));
    }
    {
      GaviotaOn on(dir.string());
      TestBoard b;
      int answered = 0;
      for (const auto& [fen, value] : positions) {
        const Score s = probe_at_ply(b.set(fen), 1);
        if (s == SCORE_NONE) continue;
        ++answered;
        EXPECT_EQ(s, value) << dmg.what << ": " << fen;
      }
      EXPECT_LT(answered, int(positions.size())) << dmg.what;
    }
    fs::remove_all(dir);
  }
}

// Many workers probing at once, each table's first use raced, against one thread's answers.
TEST(ConcurrencyGaviota, ManyWorkersProbeAtOnce) {
  const std::vector<std::string> fens = {
      "8/8/8/8/8/2k5/8/KR6 w - - 0 1",   "8/8/8/8/8/2k5/8/KR6 b - - 0 1",   "7k/8/5K2/8/8/8/8/1Q6 w - - 0 1",
      "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "8/8/8/4k3/8/8/8/KN6 w - - 0 1",
      "8/8/8/8/8/6k1/q7/7K b - - 0 1",   "8/8/3k4/8/3p4/8/8/4K3 w - - 0 1", "8/1r6/8/3k4/8/8/8/4K3 w - - 0 1",
  };
  std::vector<Score> expected;
  {
    GaviotaOn on;
    TestBoard b;
    for (const std::string& fen : fens) expected.push_back(probe_at_ply(b.set(fen), 1));
  }
  const int rounds = std::max(1, int(4 * test_scale()));
  for (int round = 0; round < rounds; ++round) {
    GaviotaOn on;  // nothing read yet: the threads race to the first blocks
    constexpr int THREADS = 6;
    std::vector<std::vector<Score>> got(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
      threads.emplace_back([&, t] {
        auto b = std::make_unique<TestBoard>();
        got[t].assign(fens.size(), 0);
        for (int pass = 0; pass < 20; ++pass)
          for (size_t k = 0; k < fens.size(); ++k) {
            const size_t i = (k + 2 * size_t(t)) % fens.size();
            Position& pos = b->set(fens[i]);
            pos.state->ply = 1;
            got[t][i] = nalimov_probe_fn(pos, -MATE_SCORE, MATE_SCORE);
          }
      });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(got[t], expected) << "thread " << t;
  }
}
