/*
 * Calls a small table of registered jobs, once a pass, between two pumps of the cue engine. Job
 * records sit either in a ring of free indices or in a linked active list, and once set up both
 * change under job_lock, which a pass holds while its jobs run. Changes a job asks for from inside
 * the pass are queued and applied when the walk is over. Time comes from the injected clock or,
 * stepped, from a counter that moves on once a pass, with two events handing each pass to the
 * thread and back. The figures have a lock of their own, so reading them does not wait for the
 * jobs.
 */
#include "audio/audiolib/audio_thread.h"

#include <cstdio>
#include <cstring>

#include "audio/audiolib/voice_layer.h"
#include "base/clock.h"
#include "base/message.h"
#include "base/sync.h"

namespace {

struct job_record {
  audiolib_job_fn fn = nullptr;
  void* user = nullptr;
  int64_t last_call_ms = 0;
  int64_t longest_ms = 0;
  char name[AUDIOLIB_JOB_NAME_SIZE] = {};
  int next = -1;  // in the active list
};

// A registration or removal asked for while a pass walks the jobs.
struct job_change {
  audiolib_job_fn fn = nullptr;
  void* user = nullptr;
  char name[AUDIOLIB_JOB_NAME_SIZE] = {};
  bool remove = false;
};

struct thread_state {
  job_record jobs[AUDIOLIB_JOB_CAPACITY];
  int free_ring[AUDIOLIB_JOB_CAPACITY] = {};
  int free_head = 0;  // the next free record to take
  int free_count = 0;
  int active = -1;  // head of the active list
  int active_count = 0;
  job_change changes[AUDIOLIB_JOB_CAPACITY * 2];
  int change_count = 0;
  // Adds queued in this pass. They count against free_count, so a job learns at once that the
  // table is full and not only when the queue is applied.
  int pending_adds = 0;
  // Written and read under job_lock: a call from another thread waits until the jobs are done and
  // finds it false, while a call from inside a job finds it true.
  bool in_pass = false;
  critical_section job_lock;
  critical_section stats_lock;
  audiolib_thread_stats stats;
  audiolib_thread_clock clock;
  bool stepped = false;
  // Atomic because the audio thread moves it on while other threads ask for the time.
  std::atomic<int64_t> stepped_us{0};
  int64_t step_remainder_ms = 0;
  // The stepped hand-over: go asks the thread for one pass, done tells audiolib_thread_step that
  // the pass has ended. Both are made at the first start and kept for later ones.
  win_event* go = nullptr;
  win_event* done = nullptr;
  audiolib_thread_record main;
  bool made = false;
};

thread_state g_thread;

int64_t timer_now_us(void*) { return timer_get_time(1000000); }
void timer_sleep_ms(void*, int32_t ms) { sleep_ms(ms); }

void free_ring_fill() {
  for (int i = 0; i < AUDIOLIB_JOB_CAPACITY; ++i) {
    g_thread.jobs[i] = job_record();
    g_thread.free_ring[i] = i;
  }
  g_thread.free_head = 0;
  g_thread.free_count = AUDIOLIB_JOB_CAPACITY;
  g_thread.active = -1;
  g_thread.active_count = 0;
  g_thread.change_count = 0;
  g_thread.pending_adds = 0;
}

// Runs once, at the first call that needs the state. Later calls change nothing, so a clock or a
// stepped setting given before the thread starts is kept.
void state_make() {
  if (g_thread.made) return;
  g_thread.made = true;
  critical_section_init(&g_thread.job_lock);
  critical_section_init(&g_thread.stats_lock);
  g_thread.clock = {timer_now_us, timer_sleep_ms, nullptr};
  free_ring_fill();
}

void copy_name(char* out, const char* name) {
  snprintf(out, AUDIOLIB_JOB_NAME_SIZE, "%s", name && *name ? name : "UN-NAMED");
}

// Takes a free record onto the end of the active list.
void job_add(audiolib_job_fn fn, const char* name, void* user, int64_t now_ms) {
  const int index = g_thread.free_ring[g_thread.free_head];
  g_thread.free_head = (g_thread.free_head + 1) % AUDIOLIB_JOB_CAPACITY;
  --g_thread.free_count;
  job_record& job = g_thread.jobs[index];
  job = job_record();
  job.fn = fn;
  job.user = user;
  job.last_call_ms = now_ms;
  copy_name(job.name, name);
  // Follows the links and not the records, so an empty list needs no case of its own. Appending
  // makes the order of registration the order of the calls.
  int* link = &g_thread.active;
  while (*link >= 0) link = &g_thread.jobs[*link].next;
  *link = index;
  ++g_thread.active_count;
}

// Unlinks the record after `previous` (-1: the head) and gives it back to the ring.
int job_remove_at(int previous, int index) {
  // Read before the record is cleared, because the caller goes on with its walk from here. The
  // caller's own previous stays as it is, since that record now links to the next one.
  const int next = g_thread.jobs[index].next;
  if (previous < 0) {
    g_thread.active = next;
  } else {
    g_thread.jobs[previous].next = next;
  }
  g_thread.jobs[index] = job_record();
  // The ring's end wraps: with 3 jobs active after a fresh start the head is 3 and the count 12,
  // so the index goes to (3 + 12) % 15 = 0.
  const int tail = (g_thread.free_head + g_thread.free_count) % AUDIOLIB_JOB_CAPACITY;
  g_thread.free_ring[tail] = index;
  ++g_thread.free_count;
  --g_thread.active_count;
  return next;
}

void job_remove_fn(audiolib_job_fn fn) {
  int previous = -1;
  for (int i = g_thread.active; i >= 0;) {
    if (g_thread.jobs[i].fn == fn) {
      i = job_remove_at(previous, i);
    } else {
      previous = i;
      i = g_thread.jobs[i].next;
    }
  }
}

// Works through the queue in the order of the calls, so a function registered and then removed in
// the same pass ends up removed. Runs after in_pass is cleared, with job_lock still held.
void apply_changes(int64_t now_ms) {
  for (int i = 0; i < g_thread.change_count; ++i) {
    const job_change& c = g_thread.changes[i];
    if (c.remove) {
      job_remove_fn(c.fn);
    } else if (g_thread.free_count > 0) {
      job_add(c.fn, c.name, c.user, now_ms);
    }
  }
  g_thread.change_count = 0;
  g_thread.pending_adds = 0;
}

// Walks the active list with job_lock held. The list keeps its shape while a job runs, as
// registering and removing only queue their changes during a pass; the one removal made here is
// that of a finished job.
void run_jobs() {
  int64_t spent = 0;
  int previous = -1;
  for (int i = g_thread.active; i >= 0;) {
    job_record& job = g_thread.jobs[i];
    const int64_t now = audiolib_now_ms();
    // A clock that went back gives 0 and not a negative time: last call at 500, now 480, elapsed
    // 0.
    const int64_t elapsed = now - job.last_call_ms > 0 ? now - job.last_call_ms : 0;
    job.last_call_ms = now;
    const bool finished = job.fn(job.user, now, elapsed);
    const int64_t ran = audiolib_now_ms() - now;
    spent += ran;
    if (finished) {
      // The record is cleared here, so nothing may be read from job afterwards. The last run of a
      // finished job counts in the pass's total but not as a longest run.
      i = job_remove_at(previous, i);
      continue;
    }
    if (ran > job.longest_ms) job.longest_ms = ran;
    previous = i;
    i = job.next;
  }
  critical_section_guard guard(&g_thread.stats_lock);
  g_thread.stats.jobs_ms = spent;
}

int thread_runner(void* data) {
  audiolib_thread_record* record = static_cast<audiolib_thread_record*>(data);
  if (!record) return -1;
  if (!record->entry) return -2;
  return record->entry(record);
}

int main_thread_entry(audiolib_thread_record* record) {
  while (!record->exit.load()) {
    if (g_thread.stepped) {
      win_event_wait(g_thread.go);
      // The stop wakes the thread through the same event, so the flag is looked at again before a
      // pass is run.
      if (record->exit.load()) break;
      // The time moves before the pass, so the jobs of the first stepped pass see 10 ms, not 0. It
      // then stands still until the next pass, and the times measured inside a stepped pass come
      // out as 0.
      g_thread.stepped_us += static_cast<int64_t>(AUDIOLIB_PASS_MS) * 1000;
      audiolib_thread_pass();
      win_event_set(g_thread.done);
    } else {
      const int32_t sleep = audiolib_thread_pass();
      g_thread.clock.sleep_ms(g_thread.clock.user, sleep);
    }
  }
  return 0;
}

}  // namespace

void audiolib_thread_set_clock(const audiolib_thread_clock* clock) {
  state_make();
  g_thread.clock = clock ? *clock : audiolib_thread_clock{timer_now_us, timer_sleep_ms, nullptr};
}

void audiolib_thread_set_stepped(bool stepped) {
  state_make();
  g_thread.stepped = stepped;
  g_thread.stepped_us = 0;
  g_thread.step_remainder_ms = 0;
}

bool audiolib_thread_stepped() { return g_thread.stepped; }

int64_t audiolib_now_us() {
  state_make();
  if (g_thread.stepped) return g_thread.stepped_us.load();
  return g_thread.clock.now_us(g_thread.clock.user);
}

int64_t audiolib_now_ms() { return audiolib_now_us() / 1000; }

void audiolib_sleep_ms(int32_t ms) {
  state_make();
  g_thread.clock.sleep_ms(g_thread.clock.user, ms);
}

int audiolib_start_thread(audiolib_thread_record* record) {
  if (!record) return AUDIOLIB_BAD_ARGUMENT;
  record->exit = false;
  record->handle =
      thread_create(thread_runner, record, record->flag, record->priority, record->name, record->stack_size);
  if (record->handle == THREAD_HANDLE_NONE) {
    msg_set("audiolib: the thread \"%s\" did not start", record->name);
    return AUDIOLIB_THREAD_FAILED;
  }
  return 0;
}

int audiolib_start_main_thread() {
  state_make();
  if (g_thread.main.handle != THREAD_HANDLE_NONE) return 0;
  // Jobs registered before the start are lost here, so registration has to follow it.
  audiolib_jobs_clear();
  audiolib_thread_record& r = g_thread.main;
  snprintf(r.name, sizeof r.name, "Main Audio Thread");
  r.entry = main_thread_entry;
  r.priority = 4;
  r.flag = 1;
  r.stack_size = 0x8000;
  if (!g_thread.go) {
    g_thread.go = win_event_create(false, false);
    g_thread.done = win_event_create(false, false);
  }
  return audiolib_start_thread(&r);
}

void audiolib_stop_main_thread() {
  audiolib_thread_record& r = g_thread.main;
  if (r.handle == THREAD_HANDLE_NONE) return;
  // The flag goes first: a thread waiting for a step then finds it set when the event wakes it,
  // and leaves without another pass.
  r.exit = true;
  win_event_set(g_thread.go);
  thread_join(r.handle);
  r.handle = THREAD_HANDLE_NONE;
  // The thread may have ended without waiting for the signal that woke it.
  win_event_reset(g_thread.go);
}

bool audiolib_main_thread_running() { return g_thread.main.handle != THREAD_HANDLE_NONE; }

// With a running thread this blocks until the thread has done each pass, so it must not be called
// from a job: that job would wait for a pass that cannot begin before it returns.
void audiolib_thread_step(int64_t ms) {
  state_make();
  if (!g_thread.stepped || ms <= 0) return;
  // Steps of 16 ms run one pass and keep 6, then make 22, run two passes and keep 2.
  g_thread.step_remainder_ms += ms;
  while (g_thread.step_remainder_ms >= AUDIOLIB_PASS_MS) {
    g_thread.step_remainder_ms -= AUDIOLIB_PASS_MS;
    if (audiolib_main_thread_running()) {
      win_event_set(g_thread.go);
      win_event_wait(g_thread.done);
    } else {
      g_thread.stepped_us += static_cast<int64_t>(AUDIOLIB_PASS_MS) * 1000;
      audiolib_thread_pass();
    }
  }
}

int32_t audiolib_thread_pass() {
  state_make();
  const int64_t start_us = audiolib_now_us();
  audiolib_engine_pump(start_us);
  {
    critical_section_guard guard(&g_thread.job_lock);
    g_thread.in_pass = true;
    run_jobs();
    g_thread.in_pass = false;
    // Jobs added here take the time at the end of the pass as their last call, so their first
    // elapsed time does not include the pass that registered them.
    apply_changes(audiolib_now_ms());
  }
  audiolib_engine_pump(audiolib_now_us());
  const int64_t pass_us = audiolib_now_us() - start_us;
  const int64_t pass_ms = pass_us / 1000;
  {
    critical_section_guard guard(&g_thread.stats_lock);
    g_thread.stats.overrun_ms = pass_ms > AUDIOLIB_OVERRUN_MS ? pass_ms - AUDIOLIB_OVERRUN_MS : 0;
    g_thread.stats.pass_us = pass_us;
    ++g_thread.stats.passes;
  }
  // A pass of 8 ms gives a sleep of 2, one of 9 or of 40 gives 1, so the thread gives way even
  // when it is late.
  return pass_ms < 9 ? static_cast<int32_t>(AUDIOLIB_PASS_MS - pass_ms) : 1;
}

int audiolib_job_register(audiolib_job_fn fn, const char* name, void* user) {
  state_make();
  if (!fn) return AUDIOLIB_BAD_ARGUMENT;
  critical_section_guard guard(&g_thread.job_lock);
  // A removal queued in the same pass does not make room yet; its record comes back only when the
  // queue is applied.
  if (g_thread.free_count - g_thread.pending_adds <= 0) {
    msg_set("audiolib: the %d jobs are all used (\"%s\" refused)", AUDIOLIB_JOB_CAPACITY, name ? name : "UN-NAMED");
    return AUDIOLIB_JOBS_FULL;
  }
  if (!g_thread.in_pass) {
    job_add(fn, name, user, audiolib_now_ms());
    return 0;
  }
  job_change& c = g_thread.changes[g_thread.change_count++];
  c = job_change();
  c.fn = fn;
  c.user = user;
  copy_name(c.name, name);
  ++g_thread.pending_adds;
  return 0;
}

int audiolib_job_unregister(audiolib_job_fn fn) {
  state_make();
  critical_section_guard guard(&g_thread.job_lock);
  if (!g_thread.in_pass) {
    job_remove_fn(fn);
    return 0;
  }
  if (g_thread.change_count < AUDIOLIB_JOB_CAPACITY * 2) {
    job_change& c = g_thread.changes[g_thread.change_count++];
    c = job_change();
    c.fn = fn;
    c.remove = true;
  }
  return 0;
}

void audiolib_jobs_clear() {
  state_make();
  critical_section_guard guard(&g_thread.job_lock);
  free_ring_fill();
}

int audiolib_job_count() {
  state_make();
  critical_section_guard guard(&g_thread.job_lock);
  return g_thread.active_count;
}

int64_t audiolib_job_longest_ms(audiolib_job_fn fn) {
  state_make();
  critical_section_guard guard(&g_thread.job_lock);
  for (int i = g_thread.active; i >= 0; i = g_thread.jobs[i].next)
    if (g_thread.jobs[i].fn == fn) return g_thread.jobs[i].longest_ms;
  return -1;
}

audiolib_thread_stats audiolib_thread_get_stats() {
  state_make();
  critical_section_guard guard(&g_thread.stats_lock);
  return g_thread.stats;
}
