#pragma once
// Locks, events and the lock-free lists the game's threads share.
// Critical sections are re-entrant: the owning thread may enter again and must leave as often.

#include <atomic>
#include <cstdint>
#include <sys/single_threaded.h>

#include "platform/os_thread.h"

struct critical_section {
  os_mutex mutex;
  int spin_count = 0;  // kept for callers; blocking waits do not spin
};

void critical_section_init(critical_section* section, int spin_count = 0);
void critical_section_enter(critical_section* section);
// Enters only when no other thread holds the section.
bool critical_section_try_enter(critical_section* section);
void critical_section_leave(critical_section* section);
void critical_section_delete(critical_section* section);

// A unit's own lock, made on its first use (the making is thread-safe): one section for each
// distinct `Tag` type, which the unit names after the lock (`critical_section_of<struct x_lock>()`).
template <typename Tag>
critical_section* critical_section_of() {
  static critical_section* const section = [] {
    static critical_section made;
    critical_section_init(&made);
    return &made;
  }();
  return section;
}

// Holds a critical section for one scope.
class critical_section_guard {
 public:
  explicit critical_section_guard(critical_section* section) : section_(section) { critical_section_enter(section_); }
  ~critical_section_guard() { critical_section_leave(section_); }
  critical_section_guard(const critical_section_guard&) = delete;
  critical_section_guard& operator=(const critical_section_guard&) = delete;

 private:
  critical_section* section_;
};

// A lock that is not re-entrant, for a few instructions of list update: taking it free costs one
// atomic exchange; a waiter spins briefly, then yields its time slice until the holder lets go.
// While the process has one thread (the C library tracks it) no other thread can be waiting, so
// taking it is a plain store, as the C library's own locks do. Never start a thread while holding it.
class short_lock {
 public:
  void lock() {
    if (__libc_single_threaded) {
      held_.store(true, std::memory_order_relaxed);
    } else if (held_.exchange(true, std::memory_order_acquire)) {
      lock_contended();
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  void lock_contended();
  std::atomic<bool> held_{false};
};

// Holds a short lock for one scope.
class short_lock_guard {
 public:
  explicit short_lock_guard(short_lock& lock) : lock_(lock) { lock_.lock(); }
  ~short_lock_guard() { lock_.unlock(); }
  short_lock_guard(const short_lock_guard&) = delete;
  short_lock_guard& operator=(const short_lock_guard&) = delete;

 private:
  short_lock& lock_;
};

// Events: manual-reset events stay set until reset; automatic ones release one waiter each time.
using win_event = os_event;
win_event* win_event_create(bool manual_reset, bool initially_set);
void win_event_destroy(win_event* event);
void win_event_set(win_event* event);
void win_event_reset(win_event* event);
// Waits without a time limit.
void win_event_wait(win_event* event);
// Waits at most `timeout_ms`; false on time-out.
bool win_event_wait_timeout(win_event* event, int64_t timeout_ms);

// The network mutex: a lock that can be tried or waited for.
struct win_mutex {
  os_mutex mutex;
};
void win_mutex_init(win_mutex* mutex);
void win_mutex_destroy(win_mutex* mutex);
// Waits for the mutex when `forever` is set, else only tries; true when held.
bool win_mutex_lock(win_mutex* mutex, bool forever);
void win_mutex_unlock(win_mutex* mutex);

// Singly linked stack that any thread may push, pop or flush. Entries are embedded in the caller's
// records (8-byte aligned). A 64-bit lock-free list needs double-word compare-and-swap to stay safe
// from reuse races, so this one guards its head with a short lock; callers rely only on thread safety.
struct slist_entry {
  slist_entry* next;
};

class slist_lock_free_stack {
 public:
  slist_lock_free_stack();
  ~slist_lock_free_stack();
  slist_lock_free_stack(const slist_lock_free_stack&) = delete;
  slist_lock_free_stack& operator=(const slist_lock_free_stack&) = delete;

  void push(slist_entry* entry);
  // Null when empty.
  slist_entry* pop();
  // Takes the whole chain (most recent first) and leaves the stack empty.
  slist_entry* flush();

 private:
  critical_section lock_;
  slist_entry* head_ = nullptr;
};

// First-in first-out queue of record pointers. One permanent dummy node heads the chain; pushing and
// popping take the queue's critical section. Nodes come from one program-wide pool of 256.
constexpr int FOBER_QUEUE_NODE_COUNT = 256;

struct fober_queue_node {
  fober_queue_node* next;
  void* value;
};

class fober_lock_free_queue {
 public:
  fober_lock_free_queue();
  ~fober_lock_free_queue();
  fober_lock_free_queue(const fober_lock_free_queue&) = delete;
  fober_lock_free_queue& operator=(const fober_lock_free_queue&) = delete;

  // False when the program-wide node pool is empty.
  bool push(void* value);
  // False when the queue is empty.
  bool pop(void** value);
  bool empty();

 private:
  critical_section lock_;
  fober_queue_node dummy_{nullptr, nullptr};
  fober_queue_node* tail_ = &dummy_;
};

// Free nodes left in the program-wide pool (tests and diagnostics).
int fober_queue_nodes_free();
