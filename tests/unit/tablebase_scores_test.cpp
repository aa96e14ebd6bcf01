// Tablebase answers as scores, the path and cache handlers and their messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "search/tablebase_hooks.h"
#include "tablebase_support.h"
#include "tablebases/nalimov.h"
#include "tablebases/tb_scores.h"

namespace fs = std::filesystem;

namespace {

// Takes a plain function pointer, so a path handler can be passed by name, and returns only what
// is printed during that one call.
std::string printed_by(void (*handler)(const std::string&), const std::string& text) {
  testing::internal::CaptureStdout();
  handler(text);
  return testing::internal::GetCapturedStdout();
}

// Leaves the probing off and the shared tables registered, as the other tests expect them.
struct ProbingOff {
  // The order matters: the empty path clears the probe hooks first, then the remembered path is
  // forgotten so that the next path is scanned afresh. Only then does syzygy_init register the
  // shared tables directly, without going through the path handler that sets the hooks.
  ~ProbingOff() {
    syzygy_path_changed("<empty>");
    syzygy_path_memory.clear();
    syzygy_init(TEST_TABLES);
    tb_fifty_move_rule = 0;
  }
};

}  // namespace

TEST(TablebaseScores, DistancesBecomeScoresUnderTheFiftyMoveRule) {
  ensure_test_tables();
  ProbingOff restore;
  // KRvK: 27 plies to mate with white to move, 30 with black to move.
  struct Case {
    const char* fen;
    bool rule;
    Score dtz_score;
  };
  const Case cases[] = {
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", true, 30000 - 27},
      {"8/8/8/8/8/2k5/8/KR6 w - - 10 1", true, 30000 - 37},
      {"8/8/8/8/8/2k5/8/KR6 w - - 72 1", true, 30000 - 99},
      {"8/8/8/8/8/2k5/8/KR6 w - - 73 1", true, 0},
      {"8/8/8/8/8/2k5/8/KR6 w - - 73 1", false, 30000 - 100},
      {"8/8/8/8/8/2k5/8/KR6 w - - 1000 1", false, 30000 - 1027},
      {"8/8/8/8/8/2k5/8/KR6 b - - 0 1", true, -(30000 - 30)},
      {"8/8/8/8/8/2k5/8/KR6 b - - 70 1", true, 0},
      {"8/8/8/8/8/2k5/8/KR6 b - - 70 1", false, -(30000 - 100)},
      {"8/8/8/4k3/8/8/8/KNN5 w - - 0 1", true, 0},
  };
  TestBoard b;
  for (const Case& c : cases) {
    Position& pos = b.set(c.fen);
    tb_fifty_move_rule = c.rule;
    pos.tb_hits = 0;
    EXPECT_EQ(syzygy_dtz_score(pos, -MATE_SCORE, MATE_SCORE), c.dtz_score) << c.fen;
    EXPECT_EQ(pos.tb_hits, 1u) << c.fen;
    // Wins and losses carry the distance they were read with; draws, spoilt ones too, carry none.
    EXPECT_EQ(syzygy_dtz_value(pos).distance, c.dtz_score != 0) << c.fen;
    const int w = wdl_of(pos);
    EXPECT_EQ(syzygy_wdl_score(pos, -MATE_SCORE, MATE_SCORE), w > 0 ? TB_WIN_SCORE : w < 0 ? -TB_WIN_SCORE : 0);
  }
  // A distance that would score below the floor: the clock is set past what FEN text holds.
  Position& far = b.set("8/8/8/8/8/2k5/8/KR6 w - - 0 1");
  far.state->halfmove_clock = 1990;
  tb_fifty_move_rule = 0;
  EXPECT_EQ(syzygy_dtz_score(far, 0, 0), TB_WIN_MIN);
  EXPECT_FALSE(syzygy_dtz_value(far).distance);  // cut at the floor, it counts nothing

  // No table of that material: no score and no hit.
  Position& pos = b.set("8/8/8/4k3/8/8/8/KQQRB3 w - - 0 1");
  pos.tb_hits = 0;
  EXPECT_EQ(syzygy_wdl_score(pos, 0, 0), SCORE_NONE);
  EXPECT_EQ(syzygy_dtz_score(pos, 0, 0), SCORE_NONE);
  EXPECT_EQ(pos.tb_hits, 0u);
}

TEST(TablebaseScores, MissingDistanceFileFallsBackToTheWinScore) {
  ensure_test_tables();
  ProbingOff restore;
  char name[] = "/tmp/talvero-tb-XXXXXX";
  const fs::path dir = ::mkdtemp(name);
  fs::copy_file("tests/data/syzygy/KRvK.rtbw", dir / "KRvK.rtbw");
  syzygy_init(dir.string());
  TestBoard b("8/8/8/8/8/2k5/8/KR6 w - - 0 1");
  b.pos.tb_hits = 0;
  EXPECT_EQ(syzygy_dtz_score(b.pos, 0, 0), TB_WIN_SCORE);
  EXPECT_EQ(b.pos.tb_hits, 1u);
  EXPECT_FALSE(syzygy_dtz_value(b.pos).distance);
  fs::remove_all(dir);
}

TEST(TablebaseScores, SyzygyPathMessages) {
  ensure_test_tables();
  ProbingOff restore;
  syzygy_path_changed("<empty>");
  syzygy_path_memory.clear();
  EXPECT_EQ(printed_by(syzygy_path_changed, "<empty>"), "");
  EXPECT_EQ(printed_by(syzygy_path_changed, "/nonexistent/folder"), "info string Syzygy EGTB not available\n");
  EXPECT_EQ(syzygy_wdl_fn, nullptr);
  EXPECT_EQ(printed_by(syzygy_path_changed, TEST_TABLES), "info string Syzygy 5 men EGTB available - 37 tablebases found\n");
  EXPECT_EQ(syzygy_wdl_fn, &syzygy_wdl_score);
  EXPECT_EQ(syzygy_dtz_fn, &syzygy_dtz_value);
  EXPECT_EQ(syzygy_root_men, 5);
  EXPECT_EQ(syzygy_search_men, 5);

  // The same folders again are announced without a new scan.
  char name[] = "/tmp/talvero-tb-XXXXXX";
  const fs::path dir = ::mkdtemp(name);
  fs::copy_file("tests/data/syzygy/KQvK.rtbw", dir / "KQvK.rtbw");
  const std::string path = "/nonexistent;" + dir.string() + "/;";
  EXPECT_EQ(printed_by(syzygy_path_changed, path), "info string Syzygy 3 men EGTB available - 1 tablebases found\n");
  fs::copy_file("tests/data/syzygy/KRPvK.rtbw", dir / "KRPvK.rtbw");
  EXPECT_EQ(printed_by(syzygy_path_changed, path), "info string Syzygy 3 men EGTB available - 1 tablebases found\n");
  EXPECT_EQ(printed_by(syzygy_path_changed, "<empty>"), "info string Syzygy EGTB not available\n");
  EXPECT_EQ(syzygy_wdl_fn, nullptr);
  EXPECT_EQ(syzygy_dtz_fn, nullptr);
  EXPECT_EQ(syzygy_root_men, 0);
  EXPECT_EQ(printed_by(syzygy_path_changed, "<empty>"), "");
  fs::remove_all(dir);
}

// A folder without distance-to-mate tables leaves the probing off, and the cache is only recorded.
TEST(TablebaseScores, NalimovStaysOffWithoutTables) {
  ensure_test_tables();
  EXPECT_EQ(printed_by(nalimov_path_changed, "<empty>"), "");
  testing::internal::CaptureStdout();
  nalimov_set_cache(64, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(nalimov_cache_mb, 64);
  EXPECT_FALSE(nalimov_cache);
  EXPECT_EQ(printed_by(nalimov_path_changed, "tests/data/syzygy"), "info string Nalimov EGTB not available\n");
  EXPECT_EQ(nalimov_probe_fn, nullptr);
  EXPECT_EQ(nalimov_max_men, 0);
  EXPECT_FALSE(nalimov_enabled);
  // The recorded size is a global that outlives this test, so 64 is not left behind.
  nalimov_set_cache(32, false);

  TestBoard b;
  struct Case {
    const char* fen;
    Score score;
  };
  const Case cases[] = {
      {"8/8/8/4k3/8/8/8/K7 w - - 0 1", 0},              // bare kings, no table asked
      {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", SCORE_NONE},    // no table registered
      {"8/8/8/4k3/8/8/8/KNNNN3 w - - 0 1", SCORE_NONE},  // four of a kind cannot be described
  };
  for (const Case& c : cases) {
    Position& pos = b.set(c.fen);
    pos.tb_hits = 0;
    EXPECT_EQ(nalimov_probe(pos, 0, 0), c.score) << c.fen;
    EXPECT_EQ(pos.tb_hits, 0u);
  }
  int32_t counts[10] = {};
  uint8_t squares[16] = {};
  // Type index 1 starts at slot 3, as each type has three slots. Squares are taken from the lowest
  // bit upwards: 3, 9 and 17 fill slots 3 to 5, and the fourth piece, on 40, is not counted.
  collect_piece_squares(counts, 6, squares, 1, (1ull << 40) | (1ull << 3) | (1ull << 17) | (1ull << 9));
  EXPECT_EQ(counts[6], 3);
  EXPECT_EQ(squares[3], 3);
  EXPECT_EQ(squares[4], 9);
  EXPECT_EQ(squares[5], 17);
}
