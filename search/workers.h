// Search workers, their pool and the flags shared between the input thread and the search.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "board/position.h"
#include "search/history.h"
#include "search/worker_data.h"

constexpr int MAX_WORKERS = 128;
constexpr int MAX_PV = 63;
constexpr int MAX_ROOT_LINES = 220;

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

  virtual ~SearchWorker() = default;
  virtual void destroy_worker();
  virtual void delete_worker();
  virtual void run_search();
};

struct WorkerPool {
  int32_t count = 0;
  SearchWorker* workers[MAX_WORKERS] = {};
  int32_t workers_used = 0;
  int32_t iteration_step = 8;
  int32_t root_side = 0;
  int32_t contempt = 0;
  Position* root_position = nullptr;
  PlyState* root_state = nullptr;
  bool analysis_mode = false;
  bool tactical_mode = false;
  int32_t fifty_move_distance = 50;
  int32_t multi_pv = 1;
  int32_t multi_pv_cp = 0;
  int32_t multi_pv_option = 1;
  int32_t strength = 100;
  int64_t strength_node_limit = 0;
  int32_t numa_offset = 0;
  int32_t numa_highest_node = 0;
};

extern WorkerPool worker_pool;
extern std::atomic<uint8_t> stop_flag;
extern std::atomic<uint8_t> waiting_for_stop;
extern std::atomic<uint8_t> search_running;

struct SearchLimits;

void init_worker_pool(WorkerPool& pool);
void shutdown_worker_pool(WorkerPool& pool);
void start_search(WorkerPool& pool, Position& root, const SearchLimits& limits);
void wait_until_idle(SearchWorker* worker);
void wake_worker(SearchWorker* worker, bool start);
