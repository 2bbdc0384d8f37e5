#pragma once
// The job scheduler: 0, 1 or 2 worker threads running queued jobs. A job may wait for a trigger
// (it starts only after that trigger's jobs are done) and counts towards a completion trigger.
// Without workers a job runs at once on the submitting thread.

#include <cstdint>

class mempool;

constexpr int JOB_WORKER_MAX = 2;
constexpr int JOB_QUEUE_SIZE = 256;
constexpr int JOB_TRIGGER_COUNT = 64;

using job_fn = void (*)(void* data);

// One queued job: what to run, with what, its kind (4: character casts and loading jobs) and the
// thread that submitted it.
struct job_record {
  job_fn callback = nullptr;
  void* data = nullptr;
  int kind = 0;
  uint64_t thread_id = 0;
};

struct job_event_trigger;

// Scheduler context bound to each worker thread.
struct job_worker_context {
  int index = -1;
  mempool* scratch = nullptr;
};

// Starts `worker_count` workers (clamped to 0..2). False when a worker cannot start (those that
// did are stopped again and the scheduler runs without workers).
bool job_scheduler_init(int worker_count);
// Runs what is queued, stops and joins the workers.
void job_scheduler_shutdown();
int job_scheduler_worker_count();
// Scratch pool of a running worker, null when that worker does not run.
mempool* job_worker_scratch_pool(int index);

// A reset completion trigger from the free list, or null when all are in use.
job_event_trigger* job_event_trigger_alloc();
job_event_trigger* job_scheduling_trigger_alloc();
// Queues `job` (copied). It starts once `wait_for` (may be null) has no pending jobs and counts
// towards `done` (may be null). False when the queue is full (the job is not run).
bool job_submit(job_event_trigger* wait_for, const job_record* job, job_event_trigger* done);
// Waits until the trigger's jobs are done; with `release` set the trigger goes back to the free list.
void job_event_trigger_wait(job_event_trigger* trigger, int release);
// Jobs still pending on the trigger.
int job_event_trigger_pending(job_event_trigger* trigger);
// The calling worker's context, null on other threads.
job_worker_context* job_thread_context();
