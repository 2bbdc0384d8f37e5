#include "physics/physics_workers.h"

#include <atomic>

#include "base/message.h"
#include "base/sync.h"
#include "physics/physics_memory.h"
#include "platform/physics/kit_memory.h"

namespace {

constexpr size_t THREAD_MEMORY_RECORD = 256;

physics_worker_memory g_workers[JOB_WORKER_MAX];

struct section_holder {
  critical_section section;
  section_holder() { critical_section_init(&section); }
};

critical_section& thread_memory_lock() {
  static section_holder holder;
  return holder.section;
}

struct barrier {
  std::atomic<int> counter{0};
  std::atomic<int> on_workers{0};
  int workers = 0;
  bool attach = true;
};

void release_worker(int worker) {
  critical_section_guard guard(&thread_memory_lock());
  physics_worker_memory& m = g_workers[worker];
  if (m.stack) kit_memory_free(m.stack);
  if (m.thread_memory) kit_memory_free(m.thread_memory);
  m = physics_worker_memory{};
}

// Every job has arrived (or was counted in for a refused one): wake the waiting workers.
void barrier_arrive(barrier* b, int count) {
  if (b->counter.fetch_add(count) + count >= b->workers) b->counter.notify_all();
}

// Each job runs once on a worker; the barrier keeps the worker until every job has started, so no
// worker takes two. The wait blocks on the counter rather than polling with sleeps: a sleep goes
// through the clock source, and on a driven clock each poll would move the game's time on by an
// amount that depends on how the workers were scheduled.
void worker_job(void* data) {
  barrier* b = static_cast<barrier*>(data);
  job_worker_context* context = job_thread_context();
  if (context && context->index >= 0 && context->index < JOB_WORKER_MAX) {
    if (b->attach) {
      if (physics_thread_memory_init(context->index)) g_workers[context->index].has_kit_memory = true;
    } else {
      release_worker(context->index);
    }
    b->on_workers.fetch_add(1);
  }
  barrier_arrive(b, 1);
  for (int seen = b->counter.load(); seen < b->workers; seen = b->counter.load()) b->counter.wait(seen);
}

int run_on_workers(bool attach) {
  barrier b;
  b.workers = job_scheduler_worker_count();
  b.attach = attach;
  if (b.workers == 0) return 0;
  job_event_trigger* done = job_event_trigger_alloc();
  if (!done) {
    msg_set("No job trigger for the physics workers");
    return 0;
  }
  job_record job;
  job.callback = worker_job;
  job.data = &b;
  int queued = 0;
  for (int i = 0; i < b.workers; ++i) queued += job_submit(nullptr, &job, done) ? 1 : 0;
  // A job the queue refused never reaches the barrier: count it in so that the others end.
  if (queued < b.workers) barrier_arrive(&b, b.workers - queued);
  job_event_trigger_wait(done, 1);
  return b.on_workers.load();
}

}  // namespace

bool physics_thread_memory_init(int worker) {
  if (worker < 0 || worker >= JOB_WORKER_MAX) return false;
  critical_section_guard guard(&thread_memory_lock());
  physics_worker_memory& m = g_workers[worker];
  if (!m.thread_memory) m.thread_memory = kit_memory_alloc(THREAD_MEMORY_RECORD, 16);
  if (!m.stack) m.stack = kit_memory_alloc(PHYSICS_WORKER_STACK_SIZE, 16);
  if (!m.thread_memory || !m.stack) {
    msg_set("No kit thread memory for worker %d", worker);
    return false;
  }
  return true;
}

const physics_worker_memory& physics_worker_memory_get(int worker) {
  static const physics_worker_memory none;
  return worker >= 0 && worker < JOB_WORKER_MAX ? g_workers[worker] : none;
}

int physics_workers_attach() { return run_on_workers(true); }

int physics_workers_detach() {
  int n = run_on_workers(false);
  // Records of workers that are gone are freed here.
  for (int i = 0; i < JOB_WORKER_MAX; ++i) release_worker(i);
  return n;
}
