#pragma once
// Program threads: one wrapper over 32 slots (handle = generation * 32 + slot), priorities from a
// table, and the per-thread context (scratch pool, worker index, scheduler context).

#include <cstddef>
#include <cstdint>

class mempool;

using thread_entry_fn = int (*)(void* data);
using thread_handle = uint16_t;

constexpr int THREAD_SLOT_COUNT = 32;
constexpr thread_handle THREAD_HANDLE_NONE = 0xffff;
constexpr int THREAD_PRIORITY_COUNT = 7;  // 0 idle .. 3 normal .. 6 time critical
constexpr size_t THREAD_SCRATCH_SIZE = 256 * 1024;
constexpr size_t MAIN_SCRATCH_SIZE = 4 * 1024 * 1024;

// Starts entry(data) in a free slot. `unused` is kept for callers that pass a third argument.
// THREAD_HANDLE_NONE when every slot is taken, the priority is out of range or the thread cannot start.
thread_handle thread_create(thread_entry_fn entry, void* data, int unused, int priority, const char* name = nullptr,
                            size_t stack_size = 0);
// The same from a descriptor (the audio threads keep one).
struct thread_descriptor {
  thread_entry_fn entry = nullptr;
  void* data = nullptr;
  int priority = 3;
  char name[64] = {};
  size_t stack_size = 0;
};
thread_handle thread_create(const thread_descriptor* descriptor);
// Waits for the thread to end, frees its slot and answers its exit code (-1 for a bad handle).
int thread_join(thread_handle handle);
// False while the thread runs (or for a bad handle); else true with its exit code.
bool thread_try_get_exit_code(thread_handle handle, int* exit_code);
// True while the handle names a started thread that has not been joined.
bool thread_is_valid(thread_handle handle);

// The render thread registration.
void thread_render_set(thread_handle handle);
void thread_render_clear();
bool thread_render_unset();

// The recorded main thread (the thread that started the program unless rewritten).
void thread_set_main();
uint64_t thread_main_id();
bool thread_is_main();

// Per-thread context. Scratch pools are made on first use: MAIN_SCRATCH_SIZE on the main thread,
// THREAD_SCRATCH_SIZE elsewhere; null when the block cannot be had.
mempool* thread_scratch_pool();
// Worker index of a scheduler thread, -1 on other threads.
int thread_worker_index();
void thread_set_worker_index(int index);
// Opaque context the job scheduler binds to its workers (null elsewhere).
void* thread_job_context();
void thread_set_job_context(void* context);
