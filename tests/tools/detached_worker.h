// A search worker without a thread: a zeroed data block and follow-up table of its own, enough for
// tools and tests to set up positions, play moves and evaluate.
#pragma once

#include <cstdlib>

#include "search/worker_data.h"
#include "search/workers.h"

struct DetachedWorker {
  SearchWorker worker;

  DetachedWorker() {
    worker.data = static_cast<WorkerData*>(std::calloc(1, sizeof(WorkerData)));
    worker.cont_table = static_cast<FollowupHistory*>(std::calloc(1, sizeof(FollowupHistory)));
    if (worker.data) worker.position = &worker.data->root_position;
  }
  ~DetachedWorker() {
    std::free(worker.data);
    std::free(worker.cont_table);
  }
  DetachedWorker(const DetachedWorker&) = delete;
  DetachedWorker& operator=(const DetachedWorker&) = delete;

  bool ready() const { return worker.data && worker.cont_table; }
};
