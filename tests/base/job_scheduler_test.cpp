#include <gtest/gtest.h>

#include <atomic>

#include "base/job_scheduler.h"
#include "base/thread.h"

namespace {

struct tally {
  std::atomic<int> count{0};
  std::atomic<int> seen_before{-1};
  std::atomic<int> worker_mask{0};
  std::atomic<int> barrier{0};
  int workers = 0;
};

void add_one(void* data) { static_cast<tally*>(data)->count.fetch_add(1); }

void read_count(void* data) {
  auto* t = static_cast<tally*>(data);
  t->seen_before = t->count.load();
}

// One job per worker: each waits until every worker has arrived, so each must run on its own worker.
void meet_at_barrier(void* data) {
  auto* t = static_cast<tally*>(data);
  job_worker_context* context = job_thread_context();
  if (!context || context->index != thread_worker_index() || !context->scratch) return;
  t->barrier.fetch_add(1);
  while (t->barrier.load() < t->workers) {
  }
  t->worker_mask.fetch_or(1 << context->index);
}

}  // namespace

class job_scheduler_workers : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(job_scheduler_init(GetParam())); }
  void TearDown() override { job_scheduler_shutdown(); }
};

TEST_P(job_scheduler_workers, runs_every_job_before_the_trigger_completes) {
  EXPECT_EQ(job_scheduler_worker_count(), GetParam());
  tally t;
  job_event_trigger* first = job_event_trigger_alloc();
  job_event_trigger* second = job_event_trigger_alloc();
  job_record add{add_one, &t, 0, 0};
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(job_submit(nullptr, &add, first));
  // This job starts only once the 200 before it are done.
  job_record read{read_count, &t, 4, 0};
  ASSERT_TRUE(job_submit(first, &read, second));
  job_event_trigger_wait(second, 1);
  EXPECT_EQ(t.seen_before.load(), 200);
  job_event_trigger_wait(first, 1);
  EXPECT_EQ(t.count.load(), 200);
  EXPECT_EQ(job_thread_context(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(counts, job_scheduler_workers, ::testing::Values(0, 1, 2));

TEST(job_scheduler, one_job_per_worker_meets_at_a_barrier) {
  for (int workers = 1; workers <= JOB_WORKER_MAX; ++workers) {
    ASSERT_TRUE(job_scheduler_init(workers));
    tally t;
    t.workers = workers;
    job_event_trigger* done = job_event_trigger_alloc();
    job_record meet{meet_at_barrier, &t, 0, 0};
    for (int i = 0; i < workers; ++i) ASSERT_TRUE(job_submit(nullptr, &meet, done));
    job_event_trigger_wait(done, 1);
    EXPECT_EQ(t.worker_mask.load(), (1 << workers) - 1);
    EXPECT_NE(job_worker_scratch_pool(workers - 1), nullptr);
    EXPECT_EQ(job_worker_scratch_pool(workers), nullptr);
    job_scheduler_shutdown();
  }
}

TEST(job_event_trigger, free_list_runs_out_and_refills) {
  job_event_trigger* triggers[JOB_TRIGGER_COUNT];
  for (auto& trigger : triggers) ASSERT_NE(trigger = job_event_trigger_alloc(), nullptr);
  EXPECT_EQ(job_event_trigger_alloc(), nullptr);
  job_event_trigger_wait(triggers[7], 1);
  EXPECT_EQ(job_event_trigger_alloc(), triggers[7]);
  for (auto trigger : triggers) job_event_trigger_wait(trigger, 1);
}
