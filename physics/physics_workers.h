#pragma once
// Kit thread memory for the job scheduler's workers. The kit steps on the main thread alone, so a
// worker's record carries only the accounting of its thread memory and stack buffer.

#include <cstdint>

#include "base/job_scheduler.h"

struct physics_worker_memory {
  void* thread_memory = nullptr;
  void* stack = nullptr;
  bool has_kit_memory = false;
};

// Gives the worker (0 .. JOB_WORKER_MAX - 1) its thread memory and stack buffer.
bool physics_thread_memory_init(int worker);
const physics_worker_memory& physics_worker_memory_get(int worker);
// One job per scheduler worker, held at a barrier until every worker has taken one; the number of
// jobs that ran on a worker.
int physics_workers_attach();
int physics_workers_detach();
