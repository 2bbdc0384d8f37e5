#pragma once
// The main audio thread: about every 10 ms it pumps the cue engine, runs the registered jobs and
// pumps again. Its clock and its sleep are injected. Free running, a pass of under 9 ms is followed
// by a sleep of 10 ms less the pass, a longer one by 1 ms. Stepped (tests, and runs with a fixed
// frame time), the thread runs only the passes it is given, each 10 ms on to its own clock, so that
// the mix repeats sample for sample.
//
// Jobs: at most 15, each called once a pass with its user data, the time and the time since its
// previous call; a job that answers true is finished and removed. A job may register or remove jobs
// while it runs: that takes effect at the end of the pass.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/thread.h"

constexpr int AUDIOLIB_JOB_CAPACITY = 15;
constexpr int AUDIOLIB_JOB_NAME_SIZE = 64;
constexpr int32_t AUDIOLIB_PASS_MS = 10;
constexpr int32_t AUDIOLIB_OVERRUN_MS = 30;

// (user data, now ms, ms since its previous call) -> finished.
using audiolib_job_fn = bool (*)(void* user, int64_t now_ms, int64_t elapsed_ms);

struct audiolib_thread_record;
using audiolib_thread_entry_fn = int (*)(audiolib_thread_record* record);

// A thread of the library (the main audio thread's, or another of the same shape).
struct audiolib_thread_record {
  char name[64] = {};
  audiolib_thread_entry_fn entry = nullptr;
  thread_handle handle = THREAD_HANDLE_NONE;
  int priority = 4;
  int flag = 1;
  size_t stack_size = 0x8000;
  std::atomic<bool> exit{false};
  void* user = nullptr;
};

// Where the thread's time comes from: a microsecond counter and a sleep.
struct audiolib_thread_clock {
  int64_t (*now_us)(void* user) = nullptr;
  void (*sleep_ms)(void* user, int32_t ms) = nullptr;
  void* user = nullptr;
};

struct audiolib_thread_stats {
  int64_t pass_us = 0;  // the last pass
  int64_t jobs_ms = 0;  // spent in jobs in the last pass
  int64_t overrun_ms = 0;
  int64_t passes = 0;
};

// The clock (null: the program's timer and sleep). Set it while the thread is stopped.
void audiolib_thread_set_clock(const audiolib_thread_clock* clock);
// Stepped passes (true) or free running; set it while the thread is stopped. Stepped, the clock is
// the thread's own: it starts at 0 and each pass moves it on by 10 ms.
void audiolib_thread_set_stepped(bool stepped);
bool audiolib_thread_stepped();
// The library's time in ms and µs (the thread's clock).
int64_t audiolib_now_ms();
int64_t audiolib_now_us();
// Sleeps by the clock's sleep (the injected one, or the program's).
void audiolib_sleep_ms(int32_t ms);

// Removes every job, fills the thread record and starts the thread; 0, or -7 when it cannot start.
int audiolib_start_main_thread();
// Sets the exit flag, waits for the thread and marks it not running; nothing when not running.
void audiolib_stop_main_thread();
bool audiolib_main_thread_running();
// Starts another thread from a record of the same shape; -7 when it cannot start.
int audiolib_start_thread(audiolib_thread_record* record);

// Stepped: lets the thread run one pass per 10 ms of `ms` (the remainder is kept for the next
// call) and waits for them. Without a running thread the passes run on the calling thread.
void audiolib_thread_step(int64_t ms);
// One pass on the calling thread; the ms the thread would sleep after it.
int32_t audiolib_thread_pass();

// 0, or -10 when the 15 records are used up.
int audiolib_job_register(audiolib_job_fn fn, const char* name, void* user);
// Removes every job with that function; 0.
int audiolib_job_unregister(audiolib_job_fn fn);
// Removes every job (none may be running).
void audiolib_jobs_clear();
int audiolib_job_count();
// The longest run of the job with that function (ms), -1 when none.
int64_t audiolib_job_longest_ms(audiolib_job_fn fn);

audiolib_thread_stats audiolib_thread_get_stats();
