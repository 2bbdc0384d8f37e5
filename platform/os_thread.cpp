/*
 * Runs threads, recursive locks and events on pthreads. os_thread_start hands a heap record to
 * thread_trampoline, which runs the entry in the new thread and publishes its exit code through an
 * atomic flag. os_thread_join frees that record, so a started thread needs exactly one join and
 * its pointer is dead afterwards. An event is a flag under a lock, with a condition variable that
 * only tells waiters to look at the flag again.
 */
#include "platform/os_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

struct os_thread {
  pthread_t id{};
  os_thread_fn entry = nullptr;
  void* data = nullptr;
  int nice_delta = 0;
  char name[16] = {};
  std::atomic<bool> done{false};
  int exit_code = 0;
};

namespace {

void* thread_trampoline(void* arg) {
  auto* thread = static_cast<os_thread*>(arg);
  // Name and priority are set from inside the new thread, where its kernel thread id can be asked
  // for.
  if (thread->name[0]) pthread_setname_np(pthread_self(), thread->name);
  // Raising priority needs privileges; lowering always works. Failure just keeps the default.
  if (thread->nice_delta != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), thread->nice_delta);
  thread->exit_code = thread->entry(thread->data);
  // Stored after exit_code with release order; the acquire load in os_thread_finished then
  // guarantees that whoever sees true also sees the code.
  thread->done.store(true, std::memory_order_release);
  return nullptr;
}

pthread_mutex_t* as_mutex(os_mutex* mutex) { return reinterpret_cast<pthread_mutex_t*>(mutex->storage); }

}  // namespace

static_assert(sizeof(pthread_mutex_t) <= sizeof(os_mutex::storage), "os_mutex storage too small");

os_thread* os_thread_start(os_thread_fn entry, void* data, const char* name, size_t stack_size, int nice_delta) {
  if (!entry) return nullptr;
  auto* thread = new (std::nothrow) os_thread;
  if (!thread) return nullptr;
  thread->entry = entry;
  thread->data = data;
  thread->nice_delta = nice_delta;
  // strncpy leaves a cut name unterminated; the last byte, zero from the start, ends it.
  if (name) strncpy(thread->name, name, sizeof thread->name - 1);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (stack_size) {
    // Requests below the platform minimum (callers ask for 8 KB) are raised.
    size_t size = stack_size < 256 * 1024 ? 256 * 1024 : stack_size;
    pthread_attr_setstacksize(&attr, size);
  }
  int error = pthread_create(&thread->id, &attr, thread_trampoline, thread);
  pthread_attr_destroy(&attr);
  if (error) {
    delete thread;
    // pthread_create returns its error instead of setting errno. It is copied after the delete so
    // that freeing cannot disturb it.
    errno = error;
    return nullptr;
  }
  return thread;
}

int os_thread_join(os_thread* thread) {
  if (!thread) return -1;
  pthread_join(thread->id, nullptr);
  // Read before the record goes, and after the join, when the thread can no longer write it.
  int code = thread->exit_code;
  delete thread;
  return code;
}

bool os_thread_finished(os_thread* thread, int* exit_code) {
  if (!thread || !thread->done.load(std::memory_order_acquire)) return false;
  if (exit_code) *exit_code = thread->exit_code;
  return true;
}

uint64_t os_thread_current_id() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

void os_mutex_init(os_mutex* mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The owner may lock again, and must unlock as many times as it locked.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(as_mutex(mutex), &attr);
  pthread_mutexattr_destroy(&attr);
}

void os_mutex_destroy(os_mutex* mutex) { pthread_mutex_destroy(as_mutex(mutex)); }
void os_mutex_lock(os_mutex* mutex) { pthread_mutex_lock(as_mutex(mutex)); }
bool os_mutex_try_lock(os_mutex* mutex) { return pthread_mutex_trylock(as_mutex(mutex)) == 0; }
void os_mutex_unlock(os_mutex* mutex) { pthread_mutex_unlock(as_mutex(mutex)); }

struct os_event {
  pthread_mutex_t lock;
  pthread_cond_t signal;
  bool manual_reset;
  bool set;
};

os_event* os_event_create(bool manual_reset, bool initially_set) {
  auto* event = new (std::nothrow) os_event;
  if (!event) return nullptr;
  pthread_mutex_init(&event->lock, nullptr);
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // os_event_wait computes its deadline on this clock; the default wall clock would misread it and
  // jump when the time is set.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&event->signal, &attr);
  pthread_condattr_destroy(&attr);
  event->manual_reset = manual_reset;
  event->set = initially_set;
  return event;
}

void os_event_destroy(os_event* event) {
  if (!event) return;
  pthread_cond_destroy(&event->signal);
  pthread_mutex_destroy(&event->lock);
  delete event;
}

void os_event_set(os_event* event) {
  pthread_mutex_lock(&event->lock);
  event->set = true;
  // A manual event stays set, so all waiters may pass. An automatic one is used up by a single
  // waiter, so waking one is enough.
  if (event->manual_reset)
    pthread_cond_broadcast(&event->signal);
  else
    pthread_cond_signal(&event->signal);
  pthread_mutex_unlock(&event->lock);
}

void os_event_reset(os_event* event) {
  pthread_mutex_lock(&event->lock);
  event->set = false;
  pthread_mutex_unlock(&event->lock);
}

bool os_event_wait(os_event* event, int64_t timeout_ms) {
  timespec deadline{};
  // The deadline is absolute, so early wake-ups do not lengthen the wait. 1500 ms from 10.7 s
  // gives 11 s and 1.2e9 ns, carried over to 12.2 s.
  if (timeout_ms >= 0) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += (timeout_ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000;
    }
  }
  pthread_mutex_lock(&event->lock);
  bool timed_out = false;
  // A wake-up proves nothing: it may be spurious, or another waiter may have taken the automatic
  // event first.
  while (!event->set && !timed_out) {
    if (timeout_ms < 0)
      pthread_cond_wait(&event->signal, &event->lock);
    else
      timed_out = pthread_cond_timedwait(&event->signal, &event->lock, &deadline) == ETIMEDOUT;
  }
  // The flag decides, not the time-out, so an event set right at the deadline still counts. A
  // timeout of 0 works as a poll.
  bool got = event->set;
  if (got && !event->manual_reset) event->set = false;
  pthread_mutex_unlock(&event->lock);
  return got;
}
