/*
 * Runs the locks, events, lock-free stack and queue against real threads and checks what each
 * thread saw. A thread body hands its answer back as its exit code, which the test reads through
 * thread_join, so a join both fetches the result and makes the thread's writes visible. The
 * objects and job structs live in the test's own scope and must outlast those joins. The last test
 * runs producers and consumers on one shared queue_stress and counts every item by its index.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/sync.h"
#include "base/thread.h"

namespace {

struct counter_job {
  critical_section* section;
  long* counter;
  int rounds;
};

int count_under_lock(void* data) {
  auto* job = static_cast<counter_job*>(data);
  // Each round enters twice, so the section stays owned after the first leave and only the second
  // lets another thread in.
  for (int i = 0; i < job->rounds; ++i) {
    critical_section_enter(job->section);
    critical_section_enter(job->section);  // re-entrant
    // The counter is a plain long: two threads inside at once could lose an increment and leave
    // the total under 4 * 20000 = 80000.
    ++*job->counter;
    critical_section_leave(job->section);
    critical_section_leave(job->section);
  }
  return 0;
}

// Has to run on another thread, since the owner may re-enter and its own try would succeed. It
// does not leave the section after a successful try.
int try_enter_elsewhere(void* data) { return critical_section_try_enter(static_cast<critical_section*>(data)); }

}  // namespace

TEST(critical_section, reenters_and_excludes_other_threads) {
  critical_section section;
  critical_section_init(&section, 4000);
  long counter = 0;
  counter_job job{&section, &counter, 20000};
  thread_handle threads[4];
  for (auto& handle : threads) handle = thread_create(count_under_lock, &job, 0, 3, "counter");
  for (auto handle : threads) EXPECT_EQ(thread_join(handle), 0);
  EXPECT_EQ(counter, 4 * 20000);

  critical_section_enter(&section);
  EXPECT_EQ(thread_join(thread_create(try_enter_elsewhere, &section, 0, 3)), 0);
  critical_section_leave(&section);
  critical_section_delete(&section);
}

TEST(win_event, manual_stays_set_and_automatic_releases_one_wait) {
  win_event* manual = win_event_create(true, true);
  // A timeout of 0 only polls. The event is created manual and already set, so two polls in a row
  // succeed until the reset.
  EXPECT_TRUE(win_event_wait_timeout(manual, 0));
  EXPECT_TRUE(win_event_wait_timeout(manual, 0));
  win_event_reset(manual);
  EXPECT_FALSE(win_event_wait_timeout(manual, 0));

  win_event* automatic = win_event_create(false, false);
  EXPECT_FALSE(win_event_wait_timeout(automatic, 0));
  win_event_set(automatic);
  EXPECT_TRUE(win_event_wait_timeout(automatic, 0));
  EXPECT_FALSE(win_event_wait_timeout(automatic, 0));
  win_event_destroy(manual);
  win_event_destroy(automatic);
}

namespace {
int lock_without_waiting(void* data) { return win_mutex_lock(static_cast<win_mutex*>(data), false) ? 1 : 0; }
}  // namespace

TEST(win_mutex, try_lock_fails_while_another_thread_holds_it) {
  win_mutex mutex;
  win_mutex_init(&mutex);
  ASSERT_TRUE(win_mutex_lock(&mutex, true));
  EXPECT_EQ(thread_join(thread_create(lock_without_waiting, &mutex, 0, 3)), 0);
  win_mutex_unlock(&mutex);
  thread_handle other = thread_create(lock_without_waiting, &mutex, 0, 3);
  EXPECT_EQ(thread_join(other), 1);
  win_mutex_destroy(&mutex);
}

TEST(slist_lock_free_stack, pops_last_pushed_and_flushes_chain) {
  slist_lock_free_stack stack;
  slist_entry entries[3];
  EXPECT_EQ(stack.pop(), nullptr);
  for (auto& entry : entries) stack.push(&entry);
  EXPECT_EQ(stack.pop(), &entries[2]);
  // Entries 0, 1, 2 were pushed and 2 was popped, so the flushed chain is 1, then 0, then null.
  slist_entry* chain = stack.flush();
  ASSERT_EQ(chain, &entries[1]);
  EXPECT_EQ(chain->next, &entries[0]);
  EXPECT_EQ(chain->next->next, nullptr);
  EXPECT_EQ(stack.pop(), nullptr);
}

TEST(fober_lock_free_queue, keeps_order_and_refuses_when_nodes_run_out) {
  int free_before = fober_queue_nodes_free();
  fober_lock_free_queue queue;
  // One value more than there are nodes, so the push loop must end by a refusal and not by running
  // out of values.
  std::vector<int> values(FOBER_QUEUE_NODE_COUNT + 1);
  int pushed = 0;
  while (pushed < (int)values.size() && queue.push(&values[pushed])) ++pushed;
  // free_before was read before the queue existed, so this also shows that an empty queue holds no
  // node of the shared supply.
  EXPECT_EQ(pushed, free_before);
  EXPECT_EQ(fober_queue_nodes_free(), 0);
  for (int i = 0; i < pushed; ++i) {
    void* value = nullptr;
    ASSERT_TRUE(queue.pop(&value));
    EXPECT_EQ(value, &values[i]);
  }
  void* value;
  EXPECT_FALSE(queue.pop(&value));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(fober_queue_nodes_free(), free_before);
}

namespace {

constexpr int STRESS_ITEMS = 10000;

struct queue_stress {
  fober_lock_free_queue queue;
  slist_lock_free_stack stack;
  std::atomic<int> popped{0};
  // Two counts per index: a queue pop adds 1 and a stack pop adds 0x10000, so 0x10001 means
  // exactly once from each.
  std::atomic<int> seen[4 * STRESS_ITEMS];
  int values[4 * STRESS_ITEMS];
  slist_entry entries[4 * STRESS_ITEMS];
};

struct producer_arg {
  queue_stress* stress;
  int first;
};

int produce(void* data) {
  auto* arg = static_cast<producer_arg*>(data);
  for (int i = 0; i < STRESS_ITEMS; ++i) {
    // Producers own separate ranges: with first = 20000 this one covers 20000 to 29999.
    int index = arg->first + i;
    // A push is refused while no node is free, so spin until a consumer returns one.
    while (!arg->stress->queue.push(&arg->stress->values[index])) {
    }
    arg->stress->stack.push(&arg->stress->entries[index]);
  }
  return 0;
}

int consume(void* data) {
  auto* stress = static_cast<queue_stress*>(data);
  while (stress->popped.load() < 4 * STRESS_ITEMS) {
    void* value;
    // An empty queue is no reason to stop; going back to the loop test lets a consumer end once
    // the others have taken the last item.
    if (!stress->queue.pop(&value)) continue;
    stress->seen[static_cast<int*>(value) - stress->values].fetch_add(1);
    stress->popped.fetch_add(1);
    if (slist_entry* entry = stress->stack.pop()) stress->seen[entry - stress->entries].fetch_add(0x10000);
  }
  return 0;
}

}  // namespace

TEST(fober_lock_free_queue, many_producers_and_consumers_lose_nothing) {
  auto stress = std::make_unique<queue_stress>();
  for (auto& seen : stress->seen) seen = 0;
  producer_arg args[4];
  thread_handle threads[8];
  for (int i = 0; i < 4; ++i) {
    args[i] = {stress.get(), i * STRESS_ITEMS};
    threads[i] = thread_create(produce, &args[i], 0, 3, "producer");
    threads[4 + i] = thread_create(consume, stress.get(), 0, 3, "consumer");
  }
  // The consumers stop by the queue count alone and may leave entries on the stack, which are
  // drained after all threads have ended.
  for (auto handle : threads) ASSERT_EQ(thread_join(handle), 0);
  while (slist_entry* entry = stress->stack.pop()) stress->seen[entry - stress->entries].fetch_add(0x10000);
  for (int i = 0; i < 4 * STRESS_ITEMS; ++i) ASSERT_EQ(stress->seen[i].load(), 0x10001) << i;
  EXPECT_EQ(fober_queue_nodes_free(), FOBER_QUEUE_NODE_COUNT);
}
