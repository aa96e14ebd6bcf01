#include "search/workers.h"

WorkerPool worker_pool;
std::atomic<uint8_t> stop_flag{0};
std::atomic<uint8_t> waiting_for_stop{0};
std::atomic<uint8_t> search_running{0};

void RootLineList::reset() {
  count = 0;
  for (RootLine& line : lines) {
    line.depth = 0;
    line.score = -SCORE_NONE;
    line.prior_score = -SCORE_NONE;
    line.pv_length = 0;
  }
}

void SearchWorker::destroy_worker() {}
void SearchWorker::delete_worker() {
  destroy_worker();
  delete this;
}
void SearchWorker::run_search() {}
