/*
 * Wraps the os_ mutex and event calls, adds the waiting path of a spin lock, and builds a stack
 * and a queue of pointers. Despite their names, both containers take a critical section for each
 * operation. All queues draw their nodes from one fixed pool, so a long queue can leave none for
 * the others.
 */
#include "base/sync.h"

#include <thread>

#include "base/message.h"

void critical_section_init(critical_section* section, int spin_count) {
  os_mutex_init(&section->mutex);
  section->spin_count = spin_count;
}

void critical_section_enter(critical_section* section) { os_mutex_lock(&section->mutex); }
bool critical_section_try_enter(critical_section* section) { return os_mutex_try_lock(&section->mutex); }
void critical_section_leave(critical_section* section) { os_mutex_unlock(&section->mutex); }
void critical_section_delete(critical_section* section) { os_mutex_destroy(&section->mutex); }

void short_lock::lock_contended() {
  // The exchange runs only after the lock looks free, and its acquire order makes the previous
  // holder's writes visible. After 64 failed tries each further one yields the processor.
  for (int tries = 0;; ++tries) {
    // Waiting on a plain load keeps the cache line shared until the holder lets go.
    if (!held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire)) return;
    if (tries >= 64) std::this_thread::yield();
  }
}

win_event* win_event_create(bool manual_reset, bool initially_set) {
  win_event* event = os_event_create(manual_reset, initially_set);
  if (!event) msg_set("win_event_create: out of memory");
  return event;
}

void win_event_destroy(win_event* event) { os_event_destroy(event); }
void win_event_set(win_event* event) { os_event_set(event); }
void win_event_reset(win_event* event) { os_event_reset(event); }
void win_event_wait(win_event* event) { os_event_wait(event, -1); }
bool win_event_wait_timeout(win_event* event, int64_t timeout_ms) { return os_event_wait(event, timeout_ms); }

void win_mutex_init(win_mutex* mutex) { os_mutex_init(&mutex->mutex); }
void win_mutex_destroy(win_mutex* mutex) { os_mutex_destroy(&mutex->mutex); }

// Without `forever` this makes one attempt and returns its result at once; with it the call blocks
// and the answer is true.
bool win_mutex_lock(win_mutex* mutex, bool forever) {
  if (!forever) return os_mutex_try_lock(&mutex->mutex);
  os_mutex_lock(&mutex->mutex);
  return true;
}

void win_mutex_unlock(win_mutex* mutex) { os_mutex_unlock(&mutex->mutex); }

slist_lock_free_stack::slist_lock_free_stack() { critical_section_init(&lock_); }
slist_lock_free_stack::~slist_lock_free_stack() { critical_section_delete(&lock_); }

// The link lives inside the entry, so nothing is allocated, but an entry can be on only one stack
// at a time.
void slist_lock_free_stack::push(slist_entry* entry) {
  critical_section_guard hold(&lock_);
  entry->next = head_;
  head_ = entry;
}

slist_entry* slist_lock_free_stack::pop() {
  critical_section_guard hold(&lock_);
  slist_entry* entry = head_;
  if (entry) head_ = entry->next;
  return entry;
}

// Detaches the whole chain in one step, newest entry first and linked by next; null when the stack
// is empty.
slist_entry* slist_lock_free_stack::flush() {
  critical_section_guard hold(&lock_);
  slist_entry* chain = head_;
  head_ = nullptr;
  return chain;
}

namespace {

// The program-wide node pool, a free stack of 256 nodes under its own lock.
struct fober_node_pool {
  critical_section lock;
  fober_queue_node nodes[FOBER_QUEUE_NODE_COUNT];
  fober_queue_node* free_head = nullptr;
  int free_count = 0;

  fober_node_pool() {
    critical_section_init(&lock);
    for (auto& node : nodes) {
      node.next = free_head;
      free_head = &node;
    }
    free_count = FOBER_QUEUE_NODE_COUNT;
  }

  fober_queue_node* take() {
    critical_section_guard hold(&lock);
    fober_queue_node* node = free_head;
    if (!node) return nullptr;
    free_head = node->next;
    --free_count;
    return node;
  }

  void give_back(fober_queue_node* node) {
    critical_section_guard hold(&lock);
    node->next = free_head;
    free_head = node;
    ++free_count;
  }
};

fober_node_pool& node_pool() {
  // Built on first use, which C++ makes safe when several threads arrive together.
  static fober_node_pool pool;
  return pool;
}

}  // namespace

int fober_queue_nodes_free() {
  critical_section_guard hold(&node_pool().lock);
  return node_pool().free_count;
}

fober_lock_free_queue::fober_lock_free_queue() { critical_section_init(&lock_); }

// Draining returns the nodes to the shared pool. The queued values are dropped, not freed.
fober_lock_free_queue::~fober_lock_free_queue() {
  void* value;
  while (pop(&value)) {
  }
  critical_section_delete(&lock_);
}

bool fober_lock_free_queue::push(void* value) {
  // The node is taken before this queue's lock, so the pool lock and a queue lock are never held
  // together. When the pool is empty the push fails and the queue is unchanged.
  fober_queue_node* node = node_pool().take();
  if (!node) {
    msg_set("fober_lock_free_queue: all %d queue nodes are in use", FOBER_QUEUE_NODE_COUNT);
    return false;
  }
  node->next = nullptr;
  node->value = value;
  critical_section_guard hold(&lock_);
  tail_->next = node;
  tail_ = node;
  return true;
}

bool fober_lock_free_queue::pop(void** value) {
  fober_queue_node* node;
  {
    critical_section_guard hold(&lock_);
    node = dummy_.next;
    if (!node) return false;
    dummy_.next = node->next;
    // Taking the last node must move the tail back to the dummy, or the next push would link onto
    // a node already returned to the pool.
    if (tail_ == node) tail_ = &dummy_;
  }
  *value = node->value;
  // Comes after the value is read, because another thread may reuse the node as soon as it is
  // back.
  node_pool().give_back(node);
  return true;
}

// The answer can be out of date once the lock is released, so a consumer should rely on the result
// of pop.
bool fober_lock_free_queue::empty() {
  critical_section_guard hold(&lock_);
  return dummy_.next == nullptr;
}
