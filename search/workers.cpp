/*
 * Runs a pool of threads that sleep on their own condition variable until handed a job, either a
 * search or a share of memory to zero. The caller sets the searching flag under the worker's mutex
 * and signals; the thread does the job and clears the flag once idle. Follow-up tables have to be
 * allocated before the workers, because a thread picks up its table as it starts. Shutdown goes
 * the other way: threads are joined first, then the tables are freed.
 */
#include "search/workers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "search/numa.h"
#include "search/pages.h"
#include "uci/options.h"
#include "uci/output.h"

namespace {

// Below this a share is not worth a thread's hand-over; shares end on huge-page boundaries.
constexpr uint64_t MIN_ZERO_SHARE = uint64_t(32) << 20;
constexpr uint64_t ZERO_SHARE_ALIGN = uint64_t(2) << 20;

}  // namespace

WorkerPool worker_pool;
FollowupHistory* shared_cont_table = nullptr;
std::atomic<uint8_t> stop_flag{0};
std::atomic<uint8_t> waiting_for_stop{0};
std::atomic<uint8_t> search_running{0};

void RootLineList::reset() {
  count = 0;
  for (RootLine& line : lines) {
    line.depth = 0;
    line.score = -SCORE_NONE;
    line.prior_score = -SCORE_NONE;
    // A length of 0 marks the line as empty; the moves in pv and the seed_score keep their old
    // values.
    line.pv_length = 0;
  }
}

void SearchWorker::destroy_worker() {
  {
    std::lock_guard<std::mutex> guard(lock);
    exit = true;
    wake.notify_one();
  }
  // Joined after the lock is released, since the thread needs that lock to leave its wait. The
  // joinable test makes a second call harmless.
  if (thread.joinable()) thread.join();
}

void SearchWorker::delete_worker() {
  destroy_worker();
  // The worker must come from new, and nothing may touch it afterwards; callers clear its pool
  // slot.
  delete this;
}

void MainWorker::destroy_worker() { SearchWorker::destroy_worker(); }

void MainWorker::delete_worker() {
  destroy_worker();
  delete this;
}

void construct_worker(SearchWorker* worker) {
  worker->root.reset();
  worker->exit = false;
  // The index is the current pool count, so callers raise the count only after this function
  // returns.
  worker->index = worker_pool.count;
  std::unique_lock<std::mutex> guard(worker->lock);
  // Set before the thread exists, so the wait below ends only when the new thread has set up its
  // data, position and follow-up table and reports itself idle.
  worker->searching = true;
  worker->thread = std::thread(worker_idle_loop, worker);
  worker->wake.wait(guard, [worker] { return !worker->searching; });
}

void worker_idle_loop(SearchWorker* worker) {
  // Bound first, so that the block's pages are faulted in on the worker's node.
  WorkerPool& pool = worker_pool;
  int node = -1;
  if (pool.numa_highest_node > 0) {
    bind_worker_to_node(pool, worker->index);
    node = pool.worker_node[worker->index];
    worker->cont_table = pool.node_cont_tables[node];
  } else {
    worker->cont_table = shared_cont_table;
  }
  void* block = alloc_pages(sizeof(WorkerData), nullptr, true, node);
  // No constructor runs on the block; all-zero bytes are the starting state of every history and
  // cache in it.
  std::memset(block, 0, sizeof(WorkerData));
  worker->data = static_cast<WorkerData*>(block);
  worker->position = &worker->data->root_position;

  std::unique_lock<std::mutex> guard(worker->lock);
  while (!worker->exit) {
    worker->searching = false;
    while (!worker->exit) {
      // Announces idleness to waiters on the same variable. A wake-up that brings no work loops
      // back here and so passes the signal on.
      worker->wake.notify_one();
      worker->wake.wait(guard);
      if (worker->searching) break;
    }
    const bool leaving = worker->exit;
    // The job is copied and its size cleared under the lock, so that the next wake-up means a
    // search unless a new share is set. The work itself runs unlocked, which lets other threads
    // lock and wait meanwhile.
    char* const zero_from = worker->zero_from;
    const uint64_t zero_bytes = worker->zero_bytes;
    worker->zero_bytes = 0;
    guard.unlock();
    if (!leaving && zero_bytes)
      std::memset(zero_from, 0, zero_bytes);
    else if (!leaving)
      worker->run_search();
    guard.lock();
  }
  guard.unlock();
  free_pages(worker->data);
  worker->data = nullptr;
}

void init_worker_pool(WorkerPool& pool) {
#if TALVERO_QUOREL
  resolve_kernel_functions();
#endif
#if TALVERO_QUOREL && TALVERO_64BIT
  if (option_as_int("NUMA Enabled")) {
    pool.numa_offset = option_as_int("NUMA Offset");
    read_numa_layout(pool);
  }
#endif
  // Node numbers run from 0 to the highest inclusive; a highest node of 0 means one table shared
  // by all workers.
  if (pool.numa_highest_node > 0) {
    for (int n = 0; n <= pool.numa_highest_node; ++n)
      pool.node_cont_tables[n] = static_cast<FollowupHistory*>(alloc_pages(FOLLOWUP_TABLE_BYTES, nullptr, true, n));
  } else {
    shared_cont_table = static_cast<FollowupHistory*>(alloc_pages(FOLLOWUP_TABLE_BYTES, nullptr, true, -1));
  }
  MainWorker* main = new MainWorker;
  construct_worker(main);
  pool.workers[0] = main;
  pool.count = 1;
  register_endgames(pool.endgames);
  set_worker_count(pool);
  pool.fifty_move_distance = 50;
  pool.multi_pv = 1;
}

void set_worker_count(WorkerPool& pool) { set_worker_count(pool, option_as_int("Threads")); }

void set_worker_count(WorkerPool& pool, int n) {
  // The lower bound of 1 keeps the main worker in slot 0 from being removed here.
  n = std::max(1, std::min(n, MAX_THREADS_OPTION));
  while (pool.count < n) {
    SearchWorker* w = new SearchWorker;
    construct_worker(w);
    pool.workers[pool.count] = w;
    pool.count += 1;
  }
  // Shrinking from the end keeps each remaining worker's index equal to its slot.
  while (pool.count > n) {
    pool.count -= 1;
    pool.workers[pool.count]->delete_worker();
    pool.workers[pool.count] = nullptr;
  }
  uci_print_line("info string " + std::to_string(n) + " thread" + (n >= 2 ? "s" : "") + " used");
}

void wait_until_idle(SearchWorker* worker) {
  std::unique_lock<std::mutex> guard(worker->lock);
  worker->wake.wait(guard, [worker] { return !worker->searching; });
}

void wake_worker(SearchWorker* worker, bool start) {
  std::lock_guard<std::mutex> guard(worker->lock);
  if (start) worker->searching = true;
  worker->wake.notify_one();
}

void wait_for_flag(SearchWorker* worker, const std::atomic<uint8_t>* flag) {
  std::unique_lock<std::mutex> guard(worker->lock);
  worker->wake.wait(guard, [flag] { return flag->load() != 0; });
}

uint64_t total_nodes(const WorkerPool& pool) {
  uint64_t s = 0;
  for (int i = 0; i < pool.workers_used; ++i) s += read_counter(pool.workers[i]->position->nodes);
  // Adds a seventh, rounded down: 700 counted nodes are returned as 800. While workers search, the
  // sum is only a snapshot.
  return s + s / 7;
}

uint64_t total_tb_hits(const WorkerPool& pool) {
  uint64_t s = 0;
  for (int i = 0; i < pool.workers_used; ++i) s += read_counter(pool.workers[i]->position->tb_hits);
  return s;
}

// With a step of 9 the depth is shown unchanged; otherwise a seventh is taken off, so 14 becomes
// 12 while 6 stays 6.
int displayed_depth(const WorkerPool& pool, int d) { return pool.iteration_step == 9 ? d : d - d / 7; }

void clear_node_tables(WorkerPool& pool) {
  if (pool.numa_highest_node > 0) {
    for (int n = 0; n <= pool.numa_highest_node; ++n)
      if (pool.node_cont_tables[n]) std::memset(pool.node_cont_tables[n], 0, FOLLOWUP_TABLE_BYTES);
  } else if (shared_cont_table) {
    std::memset(shared_cont_table, 0, FOLLOWUP_TABLE_BYTES);
  }
}

void shutdown_worker_pool(WorkerPool& pool) {
  while (pool.count > 0) {
    pool.count -= 1;
    pool.workers[pool.count]->delete_worker();
    pool.workers[pool.count] = nullptr;
  }
  if (pool.numa_highest_node > 0) {
    for (int n = 0; n <= pool.numa_highest_node; ++n) {
      free_pages(pool.node_cont_tables[n]);
      pool.node_cont_tables[n] = nullptr;
    }
  } else {
    free_pages(shared_cont_table);
    shared_cont_table = nullptr;
  }
}

void wait_for_pool(const WorkerPool& pool) {
  for (int i = 0; i < pool.count; ++i) wait_until_idle(pool.workers[i]);
}

void zero_with_pool(WorkerPool& pool, void* memory, uint64_t bytes, bool wait) {
  wait_for_pool(pool);
  // With 100 MiB and eight workers this gives 3 shares; the step of 33.3 MiB is rounded up to 34,
  // so the shares are 34, 34 and 32 MiB.
  const uint64_t shares = std::min<uint64_t>(uint64_t(pool.count), bytes / MIN_ZERO_SHARE);
  // A single share is zeroed by the caller only if it would wait anyway; otherwise one worker gets
  // it and the call returns at once.
  if (shares <= 1 && (wait || pool.count == 0)) {
    std::memset(memory, 0, bytes);
    return;
  }
  const uint64_t share = std::max<uint64_t>(1, shares);
  const uint64_t step = (bytes / share + ZERO_SHARE_ALIGN - 1) & ~(ZERO_SHARE_ALIGN - 1);
  char* const base = static_cast<char*>(memory);
  // Rounding up can use up the memory before the shares run out: 4097 MiB in 128 shares of 34 MiB
  // needs only 121. The test on done stops there, because a worker woken with zero bytes would
  // start a search instead.
  for (uint64_t i = 0, done = 0; i < share && done < bytes; ++i, done += step) {
    SearchWorker* w = pool.workers[i];
    std::lock_guard<std::mutex> guard(w->lock);
    w->zero_from = base + done;
    w->zero_bytes = std::min(step, bytes - done);
    w->searching = true;
    w->wake.notify_one();
  }
  if (wait) wait_for_pool(pool);
}
