// Tuning tool: quiet positions from played games, and Texel's fit of the carried tables.
//   talvero-tune extract [--skip N] [--holdout HELD --every N] OUT GAMES.pgn...
//   talvero-tune fit [--by-square] [--rounds R] [--epochs E] [--rate X] [--ridge L] [--data-dir DIR]
//                    [--holdout FILE] POSITIONS
// The held-out positions are not fitted; their error before and after shows whether the fit generalises.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "eval/endgames.h"
#include "search/workers.h"
#include "tests/tools/detached_worker.h"
#include "tools/tune/game_record.h"
#include "tools/tune/position_file.h"
#include "tools/tune/quiet_positions.h"
#include "tools/tune/table_files.h"
#include "tools/tune/texel_fit.h"
#include "uci/startup.h"

namespace {

// Openings come a few plies out of the book already; the first plies after them still carry its noise.
constexpr int DEFAULT_SKIP_PLIES = 8;

// Returns 2 for a wrong command line, apart from the 1 that failed files give, so a script can
// tell them apart.
int usage() {
  std::fputs(
      "usage: talvero-tune extract [--skip N] [--holdout HELD --every N] OUT GAMES.pgn...\n"
      "       talvero-tune fit [--by-square] [--rounds R] [--epochs E] [--rate X] [--ridge L] [--data-dir DIR]\n"
      "                        [--holdout FILE] POSITIONS\n",
      stderr);
  return 2;
}

// Removes repeats from the caller's own vector, so the sizes printed after this call count
// distinct positions.
bool write_positions(const std::string& path, std::vector<LabelledPosition>& positions) {
  drop_repeats(positions);
  if (write_position_file(path, positions)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

int extract(int argc, char** argv, Position& pos, SearchWorker* owner) {
  int skip = DEFAULT_SKIP_PLIES, every = 0;
  std::string held_file;
  int i = 0;
  // Options come in pairs of flag and value, and the loop stops at the first argument without a
  // leading dash. argv starts after the command word here.
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--skip") skip = std::atoi(argv[i + 1]);
    else if (flag == "--holdout") held_file = argv[i + 1];
    else if (flag == "--every") every = std::atoi(argv[i + 1]);
    else return usage();
  }
  // At least OUT and one game file must remain, and --holdout and --every must come together: one
  // without the other makes the two sides of the comparison differ.
  if (argc - i < 2 || held_file.empty() != (every == 0)) return usage();
  const std::string out = argv[i++];
  std::vector<LabelledPosition> positions, held;
  long games = 0, held_games = 0;
  for (; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 1;
    }
    GameRecord game;
    while (read_next_game(in, game)) {
      // With every left at 0 this is false for each game, so all positions go to the main file.
      // The choice depends on the start position, so games of one opening stay on one side, also
      // across input files.
      const bool to_held = is_held_out(game, every);
      collect_quiet_positions(game, pos, owner, skip, to_held ? held : positions);
      // Counts each game read, including unfinished ones, which add no positions.
      ++(to_held ? held_games : games);
    }
  }
  // Nothing is written until all inputs have been read, so an unreadable game file leaves the
  // output files untouched.
  if (!write_positions(out, positions)) return 1;
  std::printf("%ld games, %zu distinct quiet positions\n", games, positions.size());
  if (held_file.empty()) return 0;
  if (!write_positions(held_file, held)) return 1;
  std::printf("%ld held-out games, %zu distinct quiet positions\n", held_games, held.size());
  return 0;
}

int fit(int argc, char** argv, Position& pos, SearchWorker* owner) {
  FitOptions options;
  std::string data_dir = "eval/data", holdout_file;
  bool by_square = false;
  int i = 0;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--by-square") {
      by_square = true;
      // This flag has no value, so stepping back one makes the loop's i += 2 a step of one: from 0
      // to -1, then to 1.
      --i;
      continue;
    }
    if (flag == "--rounds") options.rounds = std::atoi(argv[i + 1]);
    else if (flag == "--epochs") options.epochs = std::atoi(argv[i + 1]);
    else if (flag == "--rate") options.rate = std::atof(argv[i + 1]);
    else if (flag == "--ridge") options.ridge = std::atof(argv[i + 1]);
    else if (flag == "--data-dir") data_dir = argv[i + 1];
    else if (flag == "--holdout") holdout_file = argv[i + 1];
    else return usage();
  }
  if (argc - i != 1) return usage();
  const std::vector<LabelledPosition> positions = read_position_file(argv[i]);
  if (positions.empty()) {
    std::fprintf(stderr, "no positions in %s\n", argv[i]);
    return 1;
  }
  FitSet set = build_fit_set(positions, by_square, pos, owner);
  // K is found once, on the fitted positions with the tables as they stand, and reused for every
  // error below. The figures before and after then differ through the tables alone.
  const double k = find_scale(set);
  const double before = mean_error(set, k);
  std::printf("%zu positions, K %.6f per Score unit, error %.6f before\n", positions.size(), k, before);
  // Without --holdout this set is built from no positions, and its empty fens switch off both
  // held-out reports.
  FitSet holdout = build_fit_set(holdout_file.empty() ? std::vector<LabelledPosition>() : read_position_file(holdout_file), by_square, pos, owner);
  if (!holdout.fens.empty())
    std::printf("%zu held-out positions, error %.6f before\n", holdout.fens.size(), mean_error(holdout, k));
  // The fit starts from the tables the engine has installed now, not from the files in data_dir,
  // which are only written.
  TableValues values = installed_tables();
  fit_tables(set, values, k, options, pos, owner, true);
  std::printf("error %.6f after (K %.6f)\n", mean_error(set, k), k);
  if (!holdout.fens.empty()) {
    // fit_tables is not given the held-out set, so the set is refreshed here before its error is
    // measured again; otherwise the figure would still describe the tables before the fit.
    linearise(holdout, pos, owner);
    std::printf("held-out error %.6f after\n", mean_error(holdout, k));
  }
  const std::string pst = data_dir + "/piece_square.inc", danger = data_dir + "/king_danger.inc";
  // The second file is tried only if the first was written, and a failure there leaves the first
  // already replaced.
  if (!write_piece_square_file(pst, values) || !write_king_danger_file(danger, values)) {
    std::fprintf(stderr, "cannot write the tables into %s\n", data_dir.c_str());
    return 1;
  }
  std::printf("wrote %s and %s\n", pst.c_str(), danger.c_str());
  return 0;
}

}  // namespace

// The engine tables and endgames are set up before any position exists. One detached worker owns
// the records of the single position that both commands reuse, and it is declared first so that it
// outlives pos.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  init_engine_tables();
  register_endgames(worker_pool.endgames);
  DetachedWorker owner;
  if (!owner.ready()) return 1;
  Position pos;
  const std::string command = argv[1];
  if (command == "extract") return extract(argc - 2, argv + 2, pos, &owner.worker);
  if (command == "fit") return fit(argc - 2, argv + 2, pos, &owner.worker);
  return usage();
}
