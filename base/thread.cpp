/*
 * Keeps started threads in a fixed table of slots and hands out small handles that go stale once a
 * thread is joined. Creating a thread fills a slot and joining empties it, both under the table's
 * lock, which also covers the lookups and the render registration. Apart from the table, each
 * thread has its own context with a lazily made scratch pool, a worker index and a job pointer,
 * which need no lock. The main thread's id decides how large a scratch pool is.
 */
#include "base/thread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/mempool.h"
#include "base/message.h"
#include "base/sync.h"
#include "platform/os_thread.h"

namespace {

// Scheduling adjustment per priority index (Win32 idle .. time critical). Raising needs privileges
// on Linux; the platform ignores a refused change.
constexpr int PRIORITY_NICE[THREAD_PRIORITY_COUNT] = {19, 10, 5, 0, -5, -10, -15};
// Works out to 65535 / 32 - 1 = 2046. The largest handle is then 2046 * 32 + 31 = 65503, below
// 0xffff.
constexpr int GENERATION_LIMIT = 0xffff / THREAD_SLOT_COUNT - 1;  // keeps THREAD_HANDLE_NONE unused

// The generation outlives the thread: it stays in the freed slot so that the next handle made from
// it differs.
struct thread_slot {
  os_thread* thread = nullptr;
  uint16_t generation = 0;
  bool used = false;
  char name[64] = {};
};

struct thread_table {
  critical_section lock;
  thread_slot slots[THREAD_SLOT_COUNT];
  thread_handle render = THREAD_HANDLE_NONE;
  thread_table() { critical_section_init(&lock); }
};

// Built on first use, so threads can be created during static initialisation without depending on
// its order.
thread_table& table() {
  static thread_table instance;
  return instance;
}

// Slot of a live handle, or null.
thread_slot* slot_of(thread_handle handle) {
  // Callers hold the table lock, and the returned pointer is only good while they keep it. A
  // handle of 75 means slot 11, generation 2; it is refused once that slot is free or has moved to
  // another generation.
  if (handle == THREAD_HANDLE_NONE) return nullptr;
  thread_slot& slot = table().slots[handle % THREAD_SLOT_COUNT];
  if (!slot.used || slot.generation != handle / THREAD_SLOT_COUNT) return nullptr;
  return &slot;
}

// Lives as long as its thread. The scratch block is freed at thread exit, so pointers into it must
// not be kept by other threads.
struct thread_context {
  mempool scratch;
  void* scratch_block = nullptr;
  int worker_index = -1;
  void* job_context = nullptr;
  ~thread_context() { free(scratch_block); }
};

thread_local thread_context t_context;
// Set during static initialisation, by the thread that loads the program. It is a plain variable
// without a lock, so change it only while no other thread may be reading it.
uint64_t g_main_thread = os_thread_current_id();

}  // namespace

thread_handle thread_create(thread_entry_fn entry, void* data, int unused, int priority, const char* name,
                            size_t stack_size) {
  if (!entry || priority < 0 || priority >= THREAD_PRIORITY_COUNT) {
    msg_set("thread_create \"%s\": bad entry or priority %d", name ? name : "", priority);
    return THREAD_HANDLE_NONE;
  }
  thread_table& threads = table();
  // Held across the start as well: a new thread that asks about handles waits until its slot has
  // been filled in.
  critical_section_guard hold(&threads.lock);
  for (int index = 0; index < THREAD_SLOT_COUNT; ++index) {
    thread_slot& slot = threads.slots[index];
    if (slot.used) continue;
    os_thread* thread = os_thread_start(entry, data, name, stack_size, PRIORITY_NICE[priority]);
    if (!thread) {
      msg_set("thread_create \"%s\": cannot start the thread (%s)", name ? name : "", strerror(errno));
      return THREAD_HANDLE_NONE;
    }
    slot.thread = thread;
    slot.used = true;
    // Runs through 1..2046 and then back to 1, skipping 0, so the smallest handle is 32. An old
    // handle could match again only after its slot has been reused 2046 times.
    slot.generation = static_cast<uint16_t>(slot.generation % GENERATION_LIMIT + 1);
    slot.name[0] = 0;
    if (name) strncpy(slot.name, name, sizeof slot.name - 1);
    return static_cast<thread_handle>(slot.generation * THREAD_SLOT_COUNT + index);
  }
  msg_set("thread_create \"%s\": all %d thread slots are in use", name ? name : "", THREAD_SLOT_COUNT);
  return THREAD_HANDLE_NONE;
}

thread_handle thread_create(const thread_descriptor* descriptor) {
  if (!descriptor) {
    msg_set("thread_create: no descriptor");
    return THREAD_HANDLE_NONE;
  }
  return thread_create(descriptor->entry, descriptor->data, 0, descriptor->priority, descriptor->name,
                       descriptor->stack_size);
}

// Takes the thread out of the table under the lock, then waits without it, so other threads can
// use the table meanwhile. The handle is stale as soon as the wait begins: a second join gets -1,
// and the slot may be reused before the thread has ended.
int thread_join(thread_handle handle) {
  os_thread* thread;
  {
    critical_section_guard hold(&table().lock);
    thread_slot* slot = slot_of(handle);
    if (!slot) {
      msg_set("thread_join: no thread with handle 0x%04x", handle);
      return -1;
    }
    thread = slot->thread;
    slot->thread = nullptr;
    slot->used = false;
    // Drops the render registration along with the handle, so it does not go on naming a joined
    // thread.
    if (table().render == handle) table().render = THREAD_HANDLE_NONE;
  }
  return os_thread_join(thread);
}

// Leaves the slot occupied even when the thread has finished; thread_join() is still needed to
// free it. The lock keeps a join from taking the thread during the query.
bool thread_try_get_exit_code(thread_handle handle, int* exit_code) {
  critical_section_guard hold(&table().lock);
  thread_slot* slot = slot_of(handle);
  return slot && os_thread_finished(slot->thread, exit_code);
}

bool thread_is_valid(thread_handle handle) {
  critical_section_guard hold(&table().lock);
  return slot_of(handle) != nullptr;
}

void thread_render_set(thread_handle handle) {
  critical_section_guard hold(&table().lock);
  // The handle is stored without a check that it names a live thread.
  table().render = handle;
}

void thread_render_clear() { thread_render_set(THREAD_HANDLE_NONE); }

bool thread_render_unset() {
  critical_section_guard hold(&table().lock);
  return table().render == THREAD_HANDLE_NONE;
}

void thread_set_main() { g_main_thread = os_thread_current_id(); }
uint64_t thread_main_id() { return g_main_thread; }
bool thread_is_main() { return os_thread_current_id() == g_main_thread; }

mempool* thread_scratch_pool() {
  thread_context& context = t_context;
  if (!context.scratch_block) {
    // The size is settled on the first call; a later thread_set_main() does not resize an existing
    // pool. Both sizes are multiples of 64, as aligned_alloc expects.
    size_t size = thread_is_main() ? MAIN_SCRATCH_SIZE : THREAD_SCRATCH_SIZE;
    context.scratch_block = aligned_alloc(64, size);
    // The block stays null after a failure, so the next call tries again.
    if (!context.scratch_block) {
      msg_set("thread_scratch_pool: cannot reserve %zu bytes", size);
      return nullptr;
    }
    context.scratch.attach(context.scratch_block, size, thread_is_main() ? "main scratch" : "thread scratch", 16);
  }
  return &context.scratch;
}

int thread_worker_index() { return t_context.worker_index; }
void thread_set_worker_index(int index) { t_context.worker_index = index; }
void* thread_job_context() { return t_context.job_context; }
void thread_set_job_context(void* context) { t_context.job_context = context; }
