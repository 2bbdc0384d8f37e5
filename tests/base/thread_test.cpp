/*
 * Starts real threads and checks their handles, exit codes, slots and per-thread data. Most of
 * them park on an event until the test sets it, which lets the test decide when a thread may end;
 * the 42 they return shows that a join fetched the right result. The event is shared by address,
 * so it is destroyed only after the threads waiting on it are joined.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/mempool.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"

namespace {

int wait_then_answer(void* data) {
  win_event_wait(static_cast<win_event*>(data));
  return 42;
}

// The defaults are the opposite of what the test expects, so a probe that was never filled in
// fails the checks.
struct context_probe {
  mempool* scratch = nullptr;
  int worker_index = 0;
  bool main = true;
};

// The thread functions answer for the calling thread, so they have to be asked from inside the new
// one.
int probe_context(void* data) {
  auto* probe = static_cast<context_probe*>(data);
  probe->scratch = thread_scratch_pool();
  probe->worker_index = thread_worker_index();
  probe->main = thread_is_main();
  return probe->scratch && probe->scratch->allocate(1000, 16) ? 0 : 1;
}

}  // namespace

TEST(thread_create, exit_code_is_known_only_after_the_thread_ends) {
  win_event* go = win_event_create(true, false);
  // Linux keeps at most 15 characters of a thread name, so a longer one must not make the creation
  // fail.
  thread_handle handle = thread_create(wait_then_answer, go, 0, 4, "a name longer than fifteen", 8192);
  ASSERT_NE(handle, THREAD_HANDLE_NONE);
  int code = 0;
  // The event is not set yet, so the thread cannot have ended and this check does not race with
  // it.
  EXPECT_FALSE(thread_try_get_exit_code(handle, &code));
  win_event_set(go);
  while (!thread_try_get_exit_code(handle, &code)) {
  }
  EXPECT_EQ(code, 42);
  EXPECT_EQ(thread_join(handle), 42);
  // The slot is free again and the old handle no longer names a thread.
  EXPECT_FALSE(thread_is_valid(handle));
  EXPECT_EQ(thread_join(handle), -1);
  win_event_destroy(go);
}

TEST(thread_create, refuses_when_all_slots_are_taken_and_reuses_with_a_new_generation) {
  win_event* go = win_event_create(true, false);
  thread_handle handles[THREAD_SLOT_COUNT];
  for (auto& handle : handles) {
    // Each thread stays parked and keeps its slot. The loop succeeds only if no earlier thread
    // still occupies one.
    handle = thread_create(wait_then_answer, go, 0, 3);
    ASSERT_NE(handle, THREAD_HANDLE_NONE);
  }
  EXPECT_EQ(thread_create(wait_then_answer, go, 0, 3), THREAD_HANDLE_NONE);
  EXPECT_NE(std::string(thread_scratch_text()).find("slots"), std::string::npos);
  EXPECT_EQ(thread_create(wait_then_answer, go, 0, THREAD_PRIORITY_COUNT), THREAD_HANDLE_NONE);
  EXPECT_EQ(thread_create(nullptr), THREAD_HANDLE_NONE);
  win_event_set(go);
  // A slot is freed by the join, not by the thread's end, so only the slot of handles[5] is open
  // for the next creation.
  EXPECT_EQ(thread_join(handles[5]), 42);
  thread_descriptor descriptor;
  descriptor.entry = wait_then_answer;
  descriptor.data = go;
  strcpy(descriptor.name, "audio_stream_thread_main");
  thread_handle again = thread_create(&descriptor);
  // The handle modulo THREAD_SLOT_COUNT is the slot: the same slot with a different handle means
  // the old handle cannot be mistaken for the new thread.
  EXPECT_EQ(again % THREAD_SLOT_COUNT, handles[5] % THREAD_SLOT_COUNT);
  EXPECT_NE(again, handles[5]);
  handles[5] = again;
  for (auto handle : handles) EXPECT_EQ(thread_join(handle), 42);
  win_event_destroy(go);
}

TEST(thread_context, each_thread_has_its_own_scratch_pool) {
  context_probe probe;
  EXPECT_EQ(thread_join(thread_create(probe_context, &probe, 0, 3)), 0);
  EXPECT_NE(probe.scratch, nullptr);
  EXPECT_NE(probe.scratch, thread_scratch_pool());
  EXPECT_EQ(probe.worker_index, -1);
  EXPECT_FALSE(probe.main);
  EXPECT_TRUE(thread_is_main());
  EXPECT_EQ(thread_scratch_pool()->size(), MAIN_SCRATCH_SIZE);
}

TEST(thread_render, unset_until_a_render_thread_registers) {
  EXPECT_TRUE(thread_render_unset());
  // The event starts set, so the thread may end at once; its handle still counts as the render
  // thread until it is joined.
  win_event* go = win_event_create(true, true);
  thread_handle render = thread_create(wait_then_answer, go, 0, 5, "Boot_render");
  thread_render_set(render);
  EXPECT_FALSE(thread_render_unset());
  thread_join(render);
  EXPECT_TRUE(thread_render_unset());
  win_event_destroy(go);
}
