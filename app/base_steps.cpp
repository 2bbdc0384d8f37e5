/*
 * Wraps the base library's start-up calls as steps that return true, or false with a message set
 * by msg_set. The worker count is read when the scheduler step runs, so a later change leaves
 * running workers alone.
 */
#include "app/base_steps.h"

#include "base/job_scheduler.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/thread.h"

namespace {
int g_job_workers = 2;
}

void base_steps_set_job_workers(int count) { g_job_workers = count; }

bool base_library_step() {
  thread_set_main();
  return true;
}

bool memory_pools_step() {
  if (named_pools_create()) return true;
  msg_set("Failed to create the start-up memory pools.");
  return false;
}

bool job_scheduler_step() {
  if (job_scheduler_init(g_job_workers)) return true;
  msg_set("Failed to start the job scheduler's worker threads.");
  return false;
}

void base_steps_shutdown() {
  // The workers stop before the pools go, so no job outlives the memory it may use.
  job_scheduler_shutdown();
  named_pools_destroy();
}
