#pragma once
// Threads, locks and events of the operating system (POSIX threads behind a small interface).
// Locks are recursive, like the critical sections the game code was written against.

#include <cstddef>
#include <cstdint>

using os_thread_fn = int (*)(void* data);

struct os_thread;  // opaque

// Starts a thread running entry(data). `stack_size` 0 takes the default; smaller requests are raised
// to the platform minimum. `nice_delta` adjusts the thread's scheduling (ignored when not allowed).
// Names longer than 15 characters are cut. Null on failure (errno tells why).
os_thread* os_thread_start(os_thread_fn entry, void* data, const char* name, size_t stack_size, int nice_delta);
// Waits for the thread, frees it and answers its exit code.
int os_thread_join(os_thread* thread);
// True (and the exit code) once the thread has returned; the thread stays joinable.
bool os_thread_finished(os_thread* thread, int* exit_code);

// Identifier of the calling thread (never 0).
uint64_t os_thread_current_id();

// Recursive mutex.
struct os_mutex {
  alignas(8) unsigned char storage[64];
};
void os_mutex_init(os_mutex* mutex);
void os_mutex_destroy(os_mutex* mutex);
void os_mutex_lock(os_mutex* mutex);
bool os_mutex_try_lock(os_mutex* mutex);
void os_mutex_unlock(os_mutex* mutex);

// Event with manual or automatic reset. An automatic event releases one waiter and clears itself.
struct os_event;  // opaque
os_event* os_event_create(bool manual_reset, bool initially_set);
void os_event_destroy(os_event* event);
void os_event_set(os_event* event);
void os_event_reset(os_event* event);
// Waits until set; a negative timeout waits forever. False on time-out.
bool os_event_wait(os_event* event, int64_t timeout_ms);
