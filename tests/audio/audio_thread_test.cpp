// The main audio thread's jobs, its pass timing under an injected clock and its stepped passes.

#include <gtest/gtest.h>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_types.h"

namespace {

// A clock that moves only when a job says so, and records the sleeps asked of it.
struct fake_clock {
  // In microseconds, while the sleeps and the jobs' times are in milliseconds.
  int64_t now_us = 0;
  std::vector<int32_t> sleeps;
};

int64_t fake_now(void* user) { return static_cast<fake_clock*>(user)->now_us; }
void fake_sleep(void* user, int32_t ms) { static_cast<fake_clock*>(user)->sleeps.push_back(ms); }

// The clock, the time to spend and the counters are globals because the job functions ignore their
// arguments. In g_calls, 0 belongs to job_spends, 1 to job_once, 2 to job_registers and 3 to
// job_second.
fake_clock g_clock;
int64_t g_job_spends_ms = 0;
int g_calls[4] = {};

// Makes a pass seem to last g_job_spends_ms by moving the fake clock. Returning false keeps a job
// registered, returning true ends it.
bool job_spends(void*, int64_t, int64_t) {
  g_clock.now_us += g_job_spends_ms * 1000;
  ++g_calls[0];
  return false;
}
bool job_once(void*, int64_t, int64_t) {
  ++g_calls[1];
  return true;
}
bool job_second(void*, int64_t, int64_t) {
  ++g_calls[3];
  return false;
}
bool job_registers(void*, int64_t, int64_t) {
  // The increment comes after the comparison, so the second job is registered on the first run and
  // not again.
  if (g_calls[2]++ == 0) {
    EXPECT_EQ(audiolib_job_register(job_second, "second", nullptr), 0);
    EXPECT_EQ(g_calls[3], 0) << "the new job waits for the next pass";
  }
  return false;
}
bool job_idle(void*, int64_t, int64_t) { return false; }

class audio_thread_test : public testing::Test {
 protected:
  void SetUp() override {
    // Assigning over the global keeps its address, which the clock handed to the library carries
    // as its user pointer.
    g_clock = fake_clock();
    g_job_spends_ms = 0;
    for (int& c : g_calls) c = 0;
    const audiolib_thread_clock clock{fake_now, fake_sleep, &g_clock};
    audiolib_thread_set_clock(&clock);
    audiolib_thread_set_stepped(false);
    audiolib_jobs_clear();
  }
  void TearDown() override {
    // The thread is stopped first, because it would otherwise still use the jobs and the clock
    // taken away below.
    audiolib_stop_main_thread();
    audiolib_jobs_clear();
    audiolib_thread_set_stepped(false);
    audiolib_thread_set_clock(nullptr);
  }
};

}  // namespace

// One function may be registered many times, with or without a name, and unregistering it removes
// all of its records at once.
TEST_F(audio_thread_test, the_job_pool_holds_fifteen) {
  for (int i = 0; i < AUDIOLIB_JOB_CAPACITY; ++i) ASSERT_EQ(audiolib_job_register(job_idle, nullptr, nullptr), 0) << i;
  EXPECT_EQ(audiolib_job_register(job_idle, "sixteenth", nullptr), AUDIOLIB_JOBS_FULL);
  EXPECT_EQ(audiolib_job_unregister(job_idle), 0);
  EXPECT_EQ(audiolib_job_count(), 0) << "every job of the function goes";
  EXPECT_EQ(audiolib_job_register(job_idle, "again", nullptr), 0) << "the records come back to the ring";
}

TEST_F(audio_thread_test, a_finished_job_runs_once) {
  ASSERT_EQ(audiolib_job_register(job_once, "once", nullptr), 0);
  for (int i = 0; i < 3; ++i) audiolib_thread_pass();
  EXPECT_EQ(g_calls[1], 1);
  EXPECT_EQ(audiolib_job_count(), 0);
}

TEST_F(audio_thread_test, pass_length_decides_the_sleep_and_the_overrun) {
  struct pass_case {
    int64_t spends_ms;
    int32_t sleep_ms;
    int64_t overrun_ms;
  };
  // The sleep is what is left of 10 ms, but at least 1: 4 ms spent leaves 6, while 12 would leave
  // -2 and gives 1. The overrun counts what goes past 30 ms, so 30 gives 0 and 35 gives 5.
  const pass_case cases[] = {{0, 10, 0}, {4, 6, 0}, {8, 2, 0}, {9, 1, 0}, {12, 1, 0}, {30, 1, 0}, {35, 1, 5}};
  ASSERT_EQ(audiolib_job_register(job_spends, "spends", nullptr), 0);
  for (const pass_case& c : cases) {
    SCOPED_TRACE(c.spends_ms);
    g_job_spends_ms = c.spends_ms;
    EXPECT_EQ(audiolib_thread_pass(), c.sleep_ms);
    const audiolib_thread_stats stats = audiolib_thread_get_stats();
    EXPECT_EQ(stats.overrun_ms, c.overrun_ms);
    EXPECT_EQ(stats.pass_us, c.spends_ms * 1000);
    EXPECT_EQ(stats.jobs_ms, c.spends_ms);
  }
  EXPECT_EQ(audiolib_job_longest_ms(job_spends), 35);
}

TEST_F(audio_thread_test, a_stepped_thread_runs_the_passes_it_is_given) {
  // Set before the start, so that passes run through audiolib_thread_step alone.
  audiolib_thread_set_stepped(true);
  ASSERT_EQ(audiolib_start_main_thread(), 0);
  ASSERT_EQ(audiolib_job_register(job_spends, "spends", nullptr), 0);
  audiolib_thread_step(35);
  EXPECT_EQ(g_calls[0], 3) << "one pass per 10 ms given, the rest kept";
  // The 5 ms left over from the 35 and these 5 make one more pass of 10, so four passes bring the
  // library's time to 40 ms.
  audiolib_thread_step(5);
  EXPECT_EQ(g_calls[0], 4);
  EXPECT_EQ(audiolib_now_ms(), 40);
  audiolib_stop_main_thread();
  EXPECT_FALSE(audiolib_main_thread_running());
}

TEST_F(audio_thread_test, a_job_that_registers_a_job_runs_on) {
  audiolib_thread_set_stepped(true);
  ASSERT_EQ(audiolib_start_main_thread(), 0);
  ASSERT_EQ(audiolib_job_register(job_registers, "registers", nullptr), 0);
  audiolib_thread_step(10);
  EXPECT_EQ(g_calls[2], 1);
  EXPECT_EQ(g_calls[3], 0);
  EXPECT_EQ(audiolib_job_count(), 2);
  // Two more passes: the registering job reaches three runs, the job it added reaches two, having
  // missed the pass that registered it.
  audiolib_thread_step(20);
  EXPECT_EQ(g_calls[2], 3);
  EXPECT_EQ(g_calls[3], 2);
}

TEST_F(audio_thread_test, stopping_a_thread_never_started_does_nothing) {
  EXPECT_FALSE(audiolib_main_thread_running());
  audiolib_stop_main_thread();
  EXPECT_FALSE(audiolib_main_thread_running());
  audiolib_thread_record record;
  // The start succeeds all the same; the missing entry shows up in the code collected by joining
  // the thread.
  EXPECT_EQ(audiolib_start_thread(&record), 0);  // a record without an entry: its runner answers -2
  EXPECT_EQ(thread_join(record.handle), -2);
}
