#include "characters/anim/anim_jobs.h"

#include <atomic>

#include "base/job_scheduler.h"
#include "base/message.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_look.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_pose.h"

namespace {

anim_job g_batch[ANIM_JOB_BATCH];
anim_job g_overflow[ANIM_JOB_OVERFLOW];
int g_batch_count = 0;
int g_overflow_count = 0;
int g_overflowed_batches = 0;
anim_job* g_last = nullptr;
bool g_jobs_on = true;
job_event_trigger* g_trigger = nullptr;
bool g_running = false;  // between anim_jobs_run and anim_jobs_wait
// Players handed to the workers by the running batch.
int g_owned[ANIM_JOB_BATCH];
int g_owned_count = 0;
// The batch's worker records: each runner (one per worker, and the waiting thread) takes the next
// one until none is left, so the work splits evenly whatever each record costs, and one queued job
// a worker replaces one a record (a lock, a queue entry and a wake-up each).
anim_job* g_work[ANIM_JOB_BATCH];
int g_work_count = 0;
std::atomic<int> g_next_work{0};

void run_records(void*) {
  for (;;) {
    const int i = g_next_work.fetch_add(1, std::memory_order_relaxed);
    if (i >= g_work_count) return;
    anim_job_execute(*g_work[i]);
  }
}

void set_owned(int handle, bool owned) {
  if (anim_player_record* r = anim_player_resolve(handle)) r->job_owned = owned;
}

void release_owned() {
  for (int i = 0; i < g_owned_count; ++i) set_owned(g_owned[i], false);
  g_owned_count = 0;
}

}  // namespace

anim_job* anim_job_add() {
  anim_job* job = nullptr;
  if (g_batch_count < ANIM_JOB_BATCH) {
    job = &g_batch[g_batch_count++];
  } else if (g_overflow_count < ANIM_JOB_OVERFLOW) {
    job = &g_overflow[g_overflow_count++];
  } else {
    msg_set("animation jobs: all %d records are taken", ANIM_JOB_BATCH + ANIM_JOB_OVERFLOW);
    return nullptr;
  }
  *job = anim_job{};
  g_last = job;
  return job;
}

anim_job* anim_job_last() {
  if (g_last && !g_jobs_on) g_last->flags |= ANIM_JOB_CALLING_THREAD;
  return g_last;
}

void anim_job_execute(const anim_job& job) {
  if (!anim_player_resolve(job.player)) return;
  if (job.flags & ANIM_JOB_UPDATE) anim_player_update(job.player, job.dt_s);
  matrix43 local[ANIM_POSE_MAX_BONES];
  bool posed = false;
  if (job.flags & ANIM_JOB_POSE) posed = anim_player_compute_pose(job.player, local, job.levels, job.threshold) > 0;
  if ((job.flags & ANIM_JOB_LOOK) && job.look) {
    matrix43* model = nullptr;
    anim_player_get_model_matrices(job.player, &model);
    anim_look_controller_run_dt(job.look, model, job.dt_s);
  }
  if (job.flags & ANIM_JOB_MATRICES)
    anim_player_build_matrices(job.player, posed ? local : nullptr, job.levels, job.threshold);
}

void anim_jobs_run() {
  if (g_running) anim_jobs_wait();
  g_running = true;
  g_work_count = 0;
  g_next_work.store(0, std::memory_order_relaxed);
  for (int i = 0; i < g_batch_count; ++i) {
    anim_job& job = g_batch[i];
    if (job.flags & ANIM_JOB_CALLING_THREAD) continue;
    set_owned(job.player, true);
    g_owned[g_owned_count++] = job.player;
    g_work[g_work_count++] = &job;
  }
  if (g_work_count > 0) {
    g_trigger = job_event_trigger_alloc();
    const int runners = job_scheduler_worker_count() > 0 ? job_scheduler_worker_count() : 1;
    job_record record;
    record.callback = run_records;
    record.kind = ANIM_JOB_PRIORITY;
    // Without a trigger or room in the queue the records wait for anim_jobs_wait, which runs what
    // no worker took.
    for (int r = 0; g_trigger && r < runners; ++r)
      if (!job_submit(nullptr, &record, g_trigger)) break;
  }
  for (int i = 0; i < g_batch_count; ++i) {
    if (g_batch[i].flags & ANIM_JOB_CALLING_THREAD) anim_job_execute(g_batch[i]);
  }
  for (int i = 0; i < g_overflow_count; ++i) anim_job_execute(g_overflow[i]);
  if (g_overflow_count > 0) ++g_overflowed_batches;
}

void anim_jobs_wait() {
  // The waiting thread takes the records no worker has started, then waits for the rest.
  run_records(nullptr);
  if (g_trigger) job_event_trigger_wait(g_trigger, 1);
  g_trigger = nullptr;
  g_running = false;
  g_work_count = 0;
  release_owned();
  g_batch_count = 0;
  g_overflow_count = 0;
  g_last = nullptr;
}

int anim_jobs_overflowed_batches() { return g_overflowed_batches; }

int anim_jobs_count() { return g_batch_count + g_overflow_count; }

void anim_jobs_set_enabled(bool on) { g_jobs_on = on; }

bool anim_jobs_enabled() { return g_jobs_on; }
