/*
 * Runs submitted callbacks on worker threads that share one queue, one lock and one work event.
 * job_submit queues a job and raises the pending count of its completion trigger; a worker takes
 * the first job not held back by a prerequisite, runs it unlocked, and finish_job lowers the
 * count, which may release waiting jobs and threads. The queue, the pending counts and the events
 * that go with them change under the lock.
 */
#include "base/job_scheduler.h"

#include <cstdio>

#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"
#include "platform/os_thread.h"

struct job_event_trigger {
  int pending = 0;  // under the scheduler lock
  bool in_use = false;
  win_event* done = nullptr;  // manual reset: set while nothing is pending
};

namespace {

struct queued_job {
  job_record record;
  job_event_trigger* wait_for;
  job_event_trigger* done;
};

struct scheduler {
  critical_section lock;
  win_event* work = nullptr;  // manual reset: set when a job may be runnable
  queued_job queue[JOB_QUEUE_SIZE];
  int queued = 0;  // jobs in queue[0..queued), in submission order
  job_event_trigger triggers[JOB_TRIGGER_COUNT];
  // One initializer per worker: raising JOB_WORKER_MAX needs another here, since entries left out
  // are zero-initialized, not set to THREAD_HANDLE_NONE.
  thread_handle workers[JOB_WORKER_MAX] = {THREAD_HANDLE_NONE, THREAD_HANDLE_NONE};
  job_worker_context contexts[JOB_WORKER_MAX];
  int worker_count = 0;
  bool quit = false;

  scheduler() {
    critical_section_init(&lock);
    work = win_event_create(true, false);
    for (auto& trigger : triggers) trigger.done = win_event_create(true, true);
  }
};

scheduler& sched() {
  static scheduler instance;
  return instance;
}

// Takes the first queued job whose prerequisite is done; false when none can run. Under the lock.
bool take_runnable(scheduler& s, queued_job* out) {
  for (int i = 0; i < s.queued; ++i) {
    // A blocked job is skipped, not waited for: with A blocked and B free, B runs first and A
    // keeps its place at the front.
    if (s.queue[i].wait_for && s.queue[i].wait_for->pending > 0) continue;
    *out = s.queue[i];
    for (int j = i + 1; j < s.queued; ++j) s.queue[j - 1] = s.queue[j];
    --s.queued;
    return true;
  }
  return false;
}

void finish_job(scheduler& s, job_event_trigger* done) {
  if (!done) return;
  critical_section_guard hold(&s.lock);
  if (--done->pending == 0) {
    win_event_set(done->done);
    // Jobs waiting for this trigger may run now.
    win_event_set(s.work);
  }
}

int worker_main(void* data) {
  scheduler& s = sched();
  auto* context = static_cast<job_worker_context*>(data);
  thread_set_worker_index(context->index);
  thread_set_job_context(context);
  context->scratch = thread_scratch_pool();
  for (;;) {
    queued_job job;
    bool got;
    {
      critical_section_guard hold(&s.lock);
      got = take_runnable(s, &job);
      // Quit counts only when nothing is runnable. A job still blocked by the other worker's
      // running job is left to that worker, which scans again after finishing.
      if (!got && s.quit) return 0;
      // Reset under the same lock that guards each set, so a job submitted after the failed scan
      // cannot have its wake-up erased.
      if (!got) win_event_reset(s.work);
    }
    if (!got) {
      win_event_wait(s.work);
      continue;
    }
    job.record.callback(job.record.data);
    finish_job(s, job.done);
  }
}

void stop_workers(scheduler& s) {
  {
    critical_section_guard hold(&s.lock);
    s.quit = true;
    win_event_set(s.work);
  }
  for (int i = 0; i < JOB_WORKER_MAX; ++i) {
    // Joined without the lock, which the workers need in order to finish.
    if (s.workers[i] != THREAD_HANDLE_NONE) thread_join(s.workers[i]);
    s.workers[i] = THREAD_HANDLE_NONE;
    s.contexts[i].scratch = nullptr;
  }
  s.worker_count = 0;
  s.quit = false;
}

}  // namespace

bool job_scheduler_init(int worker_count) {
  scheduler& s = sched();
  if (s.worker_count) stop_workers(s);
  if (worker_count < 0) worker_count = 0;
  if (worker_count > JOB_WORKER_MAX) worker_count = JOB_WORKER_MAX;
  for (int i = 0; i < worker_count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "job worker %d", i);
    s.contexts[i].index = i;
    s.workers[i] = thread_create(worker_main, &s.contexts[i], 0, 3, name, 0);
    if (s.workers[i] == THREAD_HANDLE_NONE) {
      // Goes by handles rather than worker_count, so workers already started are joined too.
      stop_workers(s);
      return false;
    }
    s.worker_count = i + 1;
  }
  return true;
}

void job_scheduler_shutdown() {
  // Workers drain every runnable job before they see the quit flag.
  stop_workers(sched());
}

int job_scheduler_worker_count() { return sched().worker_count; }

mempool* job_worker_scratch_pool(int index) {
  scheduler& s = sched();
  if (index < 0 || index >= s.worker_count) return nullptr;
  return s.contexts[index].scratch;
}

job_event_trigger* job_event_trigger_alloc() {
  scheduler& s = sched();
  critical_section_guard hold(&s.lock);
  for (auto& trigger : s.triggers) {
    if (trigger.in_use) continue;
    trigger.in_use = true;
    trigger.pending = 0;
    win_event_set(trigger.done);
    return &trigger;
  }
  msg_set("job_event_trigger_alloc: all %d triggers are in use", JOB_TRIGGER_COUNT);
  return nullptr;
}

job_event_trigger* job_scheduling_trigger_alloc() { return job_event_trigger_alloc(); }

bool job_submit(job_event_trigger* wait_for, const job_record* job, job_event_trigger* done) {
  scheduler& s = sched();
  if (!job || !job->callback) {
    msg_set("job_submit: no job");
    return false;
  }
  // The done trigger is not counted on this path, so a freshly allocated one stays set and waiting
  // on it returns at once.
  if (s.worker_count == 0) {
    // Without workers every earlier job has already run, so the prerequisite is met.
    job->callback(job->data);
    return true;
  }
  critical_section_guard hold(&s.lock);
  if (s.queued == JOB_QUEUE_SIZE) {
    msg_set("job_submit: the job queue is full (%d jobs)", JOB_QUEUE_SIZE);
    return false;
  }
  queued_job& slot = s.queue[s.queued++];
  slot.record = *job;
  if (!slot.record.thread_id) slot.record.thread_id = os_thread_current_id();
  slot.wait_for = wait_for;
  slot.done = done;
  // Only the step from 0 to 1 resets the event; three queued jobs bring the count to 3, and
  // finish_job sets it again when the last is done.
  if (done && done->pending++ == 0) win_event_reset(done->done);
  win_event_set(s.work);
  return true;
}

void job_event_trigger_wait(job_event_trigger* trigger, int release) {
  if (!trigger) return;
  // Waits before locking, because finish_job needs the lock to set this event.
  win_event_wait(trigger->done);
  if (!release) return;
  critical_section_guard hold(&sched().lock);
  // From here another caller may be given this trigger, so the pointer must not be used again.
  trigger->in_use = false;
}

int job_event_trigger_pending(job_event_trigger* trigger) {
  critical_section_guard hold(&sched().lock);
  return trigger ? trigger->pending : 0;
}

job_worker_context* job_thread_context() { return static_cast<job_worker_context*>(thread_job_context()); }
