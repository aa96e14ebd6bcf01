// Search workers, their pool and the flags shared between the input thread and the search.
#pragma once

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/position.h"
#include "eval/endgames.h"
#include "search/history.h"
#include "search/worker_data.h"

constexpr int MAX_WORKERS = 128;
constexpr int MAX_PV = 63;
constexpr int MAX_ROOT_LINES = 220;
constexpr int MAX_NUMA_NODES = 16;
#if TALVERO_QUOREL
constexpr int MAX_THREADS_OPTION = 128;
#else
constexpr int MAX_THREADS_OPTION = 6;
#endif

struct RootLine {
  Depth depth;
  Score score;
  Score prior_score;
  Score seed_score;
  int32_t pv_length;
  uint32_t pv[MAX_PV];
};

struct RootLineList {
  int32_t count;
  RootLine lines[MAX_ROOT_LINES];
  void reset();
};

struct SearchWorker {
  std::thread thread;
  std::mutex lock;
  std::condition_variable_any wake;
  bool exit = false;
  bool searching = false;
  int32_t index = 0;
  WorkerData* data = nullptr;
  FollowupHistory* cont_table = nullptr;
  Position* position = nullptr;
  RootLineList root;
  Depth finished_depth = 0;
  Depth tactical_depth_mark = 0;
  bool tactical_extended = false;
  int32_t line_index = 0;
  // A share of a large table to write zero over when woken, in place of a search (0 bytes: none).
  char* zero_from = nullptr;
  uint64_t zero_bytes = 0;

  virtual ~SearchWorker() = default;
  virtual void destroy_worker();
  virtual void delete_worker();
  virtual void run_search();
};

// The main worker's periodic clock check comes once in this many entries of the PV and zero-window
// searches.
constexpr int32_t CLOCK_CHECK_CALLS = 4096;

struct MainWorker : SearchWorker {
  bool easy_move_taken = false;
  // The first root line is the hash move's, left there by an easy-move check that the stop cut short.
  bool easy_check_cut = false;
  bool root_fail_low = false;
  int32_t root_move_changes = 0;
  Score last_score = SCORE_NONE;
  int32_t calls_since_check = 0;
  // The count at which the clock is read next: the periodic check, or sooner near a fixed time's end.
  int32_t next_clock_read = CLOCK_CHECK_CALLS;
  Depth last_depth = 7992;
  bool easy_move_allowed = false;
  // The first move of the lines printed last in this search, which a GUI takes for the engine's
  // choice; NO_MOVE before any.
  Move shown_move = NO_MOVE;

  void destroy_worker() override;
  void delete_worker() override;
  void run_search() override;
};

struct WorkerPool {
  int32_t count = 0;
  SearchWorker* workers[MAX_WORKERS] = {};
  int32_t workers_used = 0;
  int32_t iteration_step = 8;
  int32_t root_side = 0;
  int32_t contempt = 0;
  EndgameCatalog endgames;
  Position* root_position = nullptr;
  RootLineList root_lines;
  PlyState* root_state = nullptr;
  bool analysis_mode = false;
  bool tactical_mode = false;
  int32_t fifty_move_distance = 50;
  int32_t multi_pv = 1;
  int32_t multi_pv_cp = 0;
  int32_t multi_pv_option = 1;
  int32_t strength = 100;
  int64_t strength_node_limit = 0;
  cpu_set_t node_affinity[MAX_NUMA_NODES] = {};  // processors of each NUMA node
  int32_t numa_offset = 0;
  int32_t numa_highest_node = 0;
  FollowupHistory* node_cont_tables[MAX_NUMA_NODES] = {};
  int32_t worker_node[MAX_WORKERS] = {};
  // Helpers that have not yet taken their copy of the root; the main worker starts searching,
  // and so writing its root records, only once this is 0.
  std::atomic<int32_t> root_copies_pending{0};

  WorkerPool() { root_lines.reset(); }
};

extern WorkerPool worker_pool;
extern FollowupHistory* shared_cont_table;
// Byte flags shared without locks; stores are sequentially consistent (a store with a full fence).
extern std::atomic<uint8_t> stop_flag;
extern std::atomic<uint8_t> waiting_for_stop;
extern std::atomic<uint8_t> search_running;

struct SearchLimits;

void init_worker_pool(WorkerPool& pool);
void construct_worker(SearchWorker* worker);
void worker_idle_loop(SearchWorker* worker);
void set_worker_count(WorkerPool& pool);
void set_worker_count(WorkerPool& pool, int n);
void wait_until_idle(SearchWorker* worker);
void wake_worker(SearchWorker* worker, bool start);
void wait_for_flag(SearchWorker* worker, const std::atomic<uint8_t>* flag);
uint64_t total_nodes(const WorkerPool& pool);
uint64_t total_tb_hits(const WorkerPool& pool);
int displayed_depth(const WorkerPool& pool, int d);
void clear_node_tables(WorkerPool& pool);
void shutdown_worker_pool(WorkerPool& pool);
// Writes zero over the memory, a share on each of the pool's threads when it is large (so its pages
// are faulted in on them); without `wait` it returns once the shares are handed out. Waits first
// for earlier shares. Only while no search runs.
void zero_with_pool(WorkerPool& pool, void* memory, uint64_t bytes, bool wait);
// Returns once every worker is idle.
void wait_for_pool(const WorkerPool& pool);
// Hands a search to the main worker ("go", "bench"); returns at once.
void start_search(WorkerPool& pool, Position& root, const SearchLimits& limits);

// Node counters are written by their own worker only and read by others while it searches.
inline uint64_t read_counter(const uint64_t& c) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(c)).load(std::memory_order_relaxed);
}
