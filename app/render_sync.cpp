// MINIMAL: switch to thread_create and win_event (the base library's thread wrapper and
// events); standard-library threads, mutexes and condition variables stand in for now.
#include "app/render_sync.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "base/message.h"

struct glue_event {
  std::mutex mutex;
  std::condition_variable signalled;
  // Guarded by the mutex. It keeps a signal sent before anyone waits; two signals with no wait
  // between them count as one.
  bool set = false;
};

struct glue_lock {
  std::mutex mutex;
};

struct glue_thread {
  std::thread thread;
};

glue_event* glue_event_create() { return new (std::nothrow) glue_event; }

void glue_event_destroy(glue_event* event) { delete event; }

void glue_event_signal(glue_event* event) {
  {
    std::lock_guard<std::mutex> hold(event->mutex);
    event->set = true;
  }
  event->signalled.notify_one();
}

void glue_event_wait(glue_event* event) {
  std::unique_lock<std::mutex> hold(event->mutex);
  // The predicate lets the wait return at once when the flag is already set, and sends a spurious
  // wake-up back to sleep.
  event->signalled.wait(hold, [event] { return event->set; });
  // Cleared while the mutex is still held, so one signal lets one waiter through.
  event->set = false;
}

glue_lock* glue_lock_create() { return new (std::nothrow) glue_lock; }

void glue_lock_destroy(glue_lock* lock) { delete lock; }

void glue_lock_enter(glue_lock* lock) { lock->mutex.lock(); }

void glue_lock_leave(glue_lock* lock) { lock->mutex.unlock(); }

glue_thread* glue_thread_start(const char* name, void (*body)(void* arg), void* arg) {
  glue_thread* thread = new (std::nothrow) glue_thread;
  if (!thread) {
    msg_set("Out of memory starting thread \"%s\"", name);
    return nullptr;
  }
  thread->thread = std::thread(body, arg);
  return thread;
}

void glue_thread_join(glue_thread* thread) {
  if (!thread) return;
  // Destroying a std::thread that is still joinable ends the program, so the join comes before the
  // delete.
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}
