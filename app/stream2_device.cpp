/*
 * Runs file reads in the background through per-device priority queues. stream2_select_device
 * checks a request, copies it into a slot and queues the slot's index; device_thread takes the
 * front index, reads with the lock released and stores the result in the slot, which the caller
 * polls through a handle. One lock guards slots, queues and counters, and the busy flag keeps a
 * slot from being freed during the unlocked read. A finished request holds its slot until it is
 * released. Before stream2_devices_init the other calls only report failure or an empty result.
 */
#include "app/stream2_device.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"

namespace {

constexpr int DEVICE_COUNT = 3;
constexpr int HANDLE_INDEX_BITS = 10;  // STREAM2_REQUEST_COUNT slots
constexpr int HANDLE_INDEX_MASK = (1 << HANDLE_INDEX_BITS) - 1;
static_assert(STREAM2_REQUEST_COUNT == 1 << HANDLE_INDEX_BITS, "handle index bits cover the ring");

// The lock guards a slot except while `busy` is set: then the reader uses `request` and `name` and
// writes `error` without it, so the slot must not be reused until `busy` clears.
struct request_slot {
  stream2_read_request request;
  char name[128]{};
  uint32_t generation = 0;  // bumped on release; part of the handle
  uint32_t queue_order = 0;
  uint32_t start_order = 0;
  uint32_t finish_order = 0;
  uint8_t status = 0;
  uint8_t device = 0;
  bool used = false;
  bool busy = false;  // a device thread is reading it
  // Atomic because the reader polls it between chunks without holding the lock.
  std::atomic<bool> cancel{false};
  char error[160]{};
};

struct device {
  thread_handle threads[STREAM2_HDD_READERS] = {};
  int thread_count = 0;                // threads started
  win_event* wake = nullptr;           // automatic: a reader that takes a request wakes the next while more wait
  int queue[STREAM2_REQUEST_COUNT]{};  // sorted: priority high first, then queue order
  int queued = 0;
};

// State shared by callers and readers. The lock exists only between init and shutdown, so the
// public calls test `running` before entering it.
struct device_state {
  critical_section lock{};
  win_event* finished = nullptr;  // manual reset: a busy request finished (cancel waits on it)
  win_event* any_done = nullptr;  // automatic: some request finished (pump waiters)
  device devices[DEVICE_COUNT]{};
  request_slot slots[STREAM2_REQUEST_COUNT]{};
  int free_slots = 0;
  int busy_count = 0;
  uint32_t next_queue_order = 0;
  uint32_t next_start_order = 0;
  uint32_t next_finish_order = 0;
  bool running = false;
  bool quit = false;
  bool hold = false;
};

// Constant-initialised: no start-up code touches the slots' pages.
constinit device_state g;

// Generation 3 in slot 5 gives 3 * 1024 + 5 = 3077, and masking with 1023 gives the slot back.
int make_handle(int index) { return static_cast<int>((g.slots[index].generation << HANDLE_INDEX_BITS) | index); }

// The slot of a live handle, or null.
request_slot* slot_of(int handle) {
  if (handle < 0) return nullptr;
  request_slot& s = g.slots[handle & HANDLE_INDEX_MASK];
  // Rebuilding the handle exposes a stale one: once 3077 is released, slot 5 has generation 4 and
  // its handle is 4101.
  if (!s.used || make_handle(handle & HANDLE_INDEX_MASK) != handle) return nullptr;
  return &s;
}

bool runs_before(int a, int b) {
  const request_slot& x = g.slots[a];
  const request_slot& y = g.slots[b];
  if (x.request.priority != y.request.priority) return x.request.priority > y.request.priority;
  // The signed difference keeps first-come order when the counter wraps: 0xFFFFFFFF - 0 reads as
  // -1, so the older request still runs first.
  return static_cast<int32_t>(x.queue_order - y.queue_order) < 0;
}

// Lock held. A slot index is queued at most once, so the array has room for the shift by one.
void queue_insert(device& d, int index) {
  int* end = d.queue + d.queued;
  int* at = std::upper_bound(d.queue, end, index, runs_before);
  std::move_backward(at, end, end + 1);
  *at = index;
  ++d.queued;
}

// Searches by index, not by order. False when the request is not waiting in this queue.
bool queue_remove(device& d, int index) {
  int* end = d.queue + d.queued;
  int* at = std::find(d.queue, end, index);
  if (at == end) return false;
  std::move(at + 1, end, at);
  --d.queued;
  return true;
}

void finish_locked(request_slot& s, uint8_t status) {
  s.status = status;
  s.finish_order = ++g.next_finish_order;
  win_event_set(g.any_done);
}

// Names the request's file in its failure reason.
void set_error(request_slot& s, const char* what, int64_t at) {
  char text[sizeof s.error];
  snprintf(text, sizeof text, "%s: %s (offset %lld)", s.name, what, static_cast<long long>(at));
  memcpy(s.error, text, sizeof text);
}

// Reads one request in chunks straight into the caller's buffer; false with the reason in `s.error`.
bool read_request(request_slot& s) {
  const stream2_read_request& r = s.request;
  cfile* file = r.file;
  // Set only when the file is opened here, so that a file supplied by the caller is never closed.
  cfile* opened = nullptr;
  if (!file) {
    file = opened = cf_open(s.name, "rb");
    if (!file) {
      set_error(s, "cannot open", 0);
      return false;
    }
  }
  bool ok = true;
  uint8_t* out = static_cast<uint8_t*>(r.buffer);
  uint64_t file_size = cf_get_size(file);
  size_t done = 0;
  // A read of two and a half chunks takes three passes, with cancel tested before each. Size 0
  // skips the loop and succeeds. A cancel that arrives during the last chunk goes unseen and the
  // request ends as DONE.
  while (done < r.size) {
    if (s.cancel.load(std::memory_order_acquire)) {
      set_error(s, "read cancelled", r.offset + static_cast<int64_t>(done));
      ok = false;
      break;
    }
    size_t n = std::min(STREAM2_READ_CHUNK, r.size - done);
    int64_t at = r.offset + static_cast<int64_t>(done);
    // For a file opened by name this is the first range check, since stream2_select_device can
    // only measure a file it was handed. Earlier chunks may already be in the buffer when it
    // fails.
    if (static_cast<uint64_t>(at) + n > file_size) {
      set_error(s, "read past the end of the file", at);
      ok = false;
      break;
    }
    if (cf_read_at(file, out + done, n, at) != n) {
      set_error(s, "short read", at);
      ok = false;
      break;
    }
    done += n;
  }
  if (opened) cf_close(opened);
  return ok;
}

int device_thread(void* data) {
  device& d = *static_cast<device*>(data);
  critical_section_enter(&g.lock);
  for (;;) {
    // `quit` comes first so that held devices still stop. The automatic event stays set until a
    // waiter takes it, so a wake sent between leaving the lock and waiting is not lost.
    while (!g.quit && (g.hold || d.queued == 0)) {
      critical_section_leave(&g.lock);
      win_event_wait(d.wake);
      critical_section_enter(&g.lock);
    }
    if (g.quit) break;
    int index = d.queue[0];
    queue_remove(d, index);
    if (d.queued > 0) win_event_set(d.wake);  // another reader may take the next one
    request_slot& s = g.slots[index];
    s.start_order = ++g.next_start_order;
    // Set before the lock is left: the request is now in no queue, and `busy` tells cancel_locked
    // to wait for it instead of dropping it.
    s.busy = true;
    ++g.busy_count;
    critical_section_leave(&g.lock);
    bool ok = read_request(s);
    critical_section_enter(&g.lock);
    // Cleared in the same lock hold that sets the status, so a cancel waiting on `busy` finds the
    // result in place.
    s.busy = false;
    --g.busy_count;
    finish_locked(s, ok ? STREAM2_REQUEST_DONE : STREAM2_REQUEST_FAILED);
    win_event_set(g.finished);
  }
  critical_section_leave(&g.lock);
  win_event_set(d.wake);  // the device's other readers stop too
  return 0;
}

void wake_all() {
  for (device& d : g.devices) {
    if (d.wake) win_event_set(d.wake);
  }
}

// Starts the device's reader threads: several for the hard disk, which serves reads in parallel.
bool start_device(int kind) {
  device& d = g.devices[kind];
  d.wake = win_event_create(false, false);
  static const char* const names[DEVICE_COUNT] = {"stream disc", "stream hard disk", "stream memory"};
  int readers = kind == STREAM2_DEVICE_HDD ? STREAM2_HDD_READERS : 1;
  // The count rises only after a thread has started, so after a failure shutdown joins just the
  // threads that exist.
  for (; d.thread_count < readers; ++d.thread_count) {
    d.threads[d.thread_count] = thread_create(device_thread, &d, 0, 4, names[kind]);
    if (d.threads[d.thread_count] == THREAD_HANDLE_NONE) {
      msg_set("streaming: cannot start the %s device thread", names[kind]);
      return false;
    }
  }
  return true;
}

// Drops a queued request or waits for the device reading it to let go. Lock held.
void cancel_locked(request_slot& s, int index) {
  if (s.status != STREAM2_REQUEST_PENDING) return;
  // No reader has taken it, so removing it from the queue is enough, and its start order stays 0.
  if (!s.busy) {
    queue_remove(g.devices[s.device], index);
    set_error(s, "read cancelled", s.request.offset);
    finish_locked(s, STREAM2_REQUEST_FAILED);
    return;
  }
  s.cancel.store(true, std::memory_order_release);
  // The reader needs the lock to finish, so it must be left during the wait. The event serves all
  // slots, hence the loop: a wake may belong to another request.
  while (s.busy) {
    win_event_reset(g.finished);
    critical_section_leave(&g.lock);
    win_event_wait(g.finished);
    critical_section_enter(&g.lock);
  }
}

}  // namespace

bool stream2_devices_init(bool memory_device) {
  if (g.running) return true;
  critical_section_init(&g.lock);
  g.finished = win_event_create(true, false);
  g.any_done = win_event_create(false, false);
  for (int i = 0; i < STREAM2_REQUEST_COUNT; ++i) {
    request_slot& s = g.slots[i];
    s.used = false;
    s.busy = false;
    s.status = STREAM2_REQUEST_NONE;
    s.cancel.store(false);
  }
  g.free_slots = STREAM2_REQUEST_COUNT;
  g.busy_count = 0;
  g.quit = false;
  g.hold = false;
  // Set before the threads start, because the failure path calls shutdown, which returns at once
  // unless `running` is set.
  g.running = true;
  bool ok = start_device(STREAM2_DEVICE_HDD) && (!memory_device || start_device(STREAM2_DEVICE_MEMORY));
  if (!ok) {
    // Copied out and set again afterwards, so the caller sees why the start failed whatever
    // messages the shutdown leaves.
    char reason[256];
    snprintf(reason, sizeof reason, "%s", thread_scratch_text());
    stream2_devices_shutdown();
    msg_set("%s", reason);
  }
  return ok;
}

void stream2_devices_shutdown() {
  if (!g.running) return;
  critical_section_enter(&g.lock);
  // Waiting for a busy request leaves the lock, and a reader may then start one from a later slot;
  // it is cancelled when the loop gets there.
  for (int i = 0; i < STREAM2_REQUEST_COUNT; ++i) {
    if (g.slots[i].used) cancel_locked(g.slots[i], i);
  }
  g.quit = true;
  critical_section_leave(&g.lock);
  // One signal per device is enough, since each reader that stops sets `wake` again for the next.
  wake_all();
  for (device& d : g.devices) {
    // The join comes before the events are destroyed, as a stopping reader still sets `wake`.
    for (int i = 0; i < d.thread_count; ++i) thread_join(d.threads[i]);
    if (d.wake) win_event_destroy(d.wake);
    // Brings thread_count back to 0, which start_device counts up from and stream2_select_device
    // takes as no memory device.
    d = device{};
  }
  win_event_destroy(g.finished);
  win_event_destroy(g.any_done);
  g.finished = g.any_done = nullptr;
  g.running = false;
  critical_section_delete(&g.lock);
}

bool stream2_devices_running() { return g.running; }

int stream2_select_device(const stream2_read_request* request) {
  if (!g.running) {
    msg_set("streaming: no read devices");
    return -1;
  }
  const char* name = request && request->name ? request->name : "(unnamed)";
  // A null buffer passes only with size 0. A negative offset must stop here because later sums
  // cast it to unsigned.
  if (!request || (!request->file && !request->name) || (!request->buffer && request->size) || request->offset < 0) {
    msg_set("streaming: bad read request for %s", name);
    return -1;
  }
  if (request->file) {
    uint64_t end = static_cast<uint64_t>(request->offset) + request->size;
    size_t file_size = cf_get_size(request->file);
    // The second test catches a wrapped sum: with a 64-bit size, offset 1 and size 2^64 - 1 add up
    // to 0, which is below the size.
    if (end > file_size || end < request->size) {
      msg_set("%s: read of %zu bytes at %lld runs past the end of the file (%zu bytes)", name, request->size,
              static_cast<long long>(request->offset), file_size);
      return -1;
    }
  }
  bool in_memory = request->file && cf_is_in_memory(request->file);
  int kind =
      in_memory && g.devices[STREAM2_DEVICE_MEMORY].thread_count > 0 ? STREAM2_DEVICE_MEMORY : STREAM2_DEVICE_HDD;
  critical_section_guard guard(&g.lock);
  if (g.free_slots == 0) {
    msg_set("streaming: every read request slot is in use (%s)", name);
    return -1;
  }
  // free_slots is above 0, so the scan finds a slot without a bounds test.
  int index = 0;
  while (g.slots[index].used) ++index;
  request_slot& s = g.slots[index];
  s.request = *request;
  snprintf(s.name, sizeof s.name, "%s", name);
  // Points at the slot's copy, so the caller's string need not outlive this call; the file and
  // buffer must.
  s.request.name = s.name;
  s.queue_order = g.next_queue_order++;
  s.start_order = 0;
  s.finish_order = 0;
  s.status = STREAM2_REQUEST_PENDING;
  s.device = static_cast<uint8_t>(kind);
  s.used = true;
  s.busy = false;
  s.cancel.store(false);
  s.error[0] = 0;
  --g.free_slots;
  // The insert compares priority and queue order, so the slot is filled in first.
  queue_insert(g.devices[kind], index);
  win_event_set(g.devices[kind].wake);
  return make_handle(index);
}

int stream2_request_status(int handle) {
  if (!g.running) return STREAM2_REQUEST_NONE;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  return s ? s->status : static_cast<int>(STREAM2_REQUEST_NONE);
}

const char* stream2_request_error(int handle) {
  if (!g.running) return "";
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  // The text lives in the slot, and the next request to use that slot clears it, so read it before
  // releasing the handle.
  return s && s->status == STREAM2_REQUEST_FAILED ? s->error : "";
}

int stream2_request_device(int handle) {
  if (!g.running) return -1;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  return s ? s->device : -1;
}

uint32_t stream2_request_start_order(int handle) {
  if (!g.running) return 0;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  return s ? s->start_order : 0;
}

uint32_t stream2_request_finish_order(int handle) {
  if (!g.running) return 0;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  return s && s->status != STREAM2_REQUEST_PENDING ? s->finish_order : 0;
}

void stream2_read_cancel(int handle) {
  if (!g.running) return;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  if (s) cancel_locked(*s, handle & HANDLE_INDEX_MASK);
}

void stream2_request_release(int handle) {
  if (!g.running) return;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  if (!s) return;
  cancel_locked(*s, handle & HANDLE_INDEX_MASK);
  s->used = false;
  s->status = STREAM2_REQUEST_NONE;
  ++s->generation;
  // 21 generation bits and 10 index bits make 31, so the largest handle is 2147483647.
  s->generation &= 0x1fffff;  // handles stay positive ints
  ++g.free_slots;
}

void stream2_request_raise_priority(int handle, uint8_t priority) {
  if (!g.running) return;
  critical_section_guard guard(&g.lock);
  request_slot* s = slot_of(handle);
  if (!s || priority <= s->request.priority) return;
  int index = handle & HANDLE_INDEX_MASK;
  device& d = g.devices[s->device];
  // Leaves the queue before its priority changes, so the queue is still sorted when queue_insert
  // searches it. The request keeps its queue order: number 5 raised to the priority of number 7
  // runs before it.
  bool queued = s->status == STREAM2_REQUEST_PENDING && !s->busy && queue_remove(d, index);
  s->request.priority = priority;
  if (queued) queue_insert(d, index);
}

int stream2_requests_free() {
  if (!g.running) return 0;
  critical_section_guard guard(&g.lock);
  return g.free_slots;
}

int stream2_requests_in_flight() {
  if (!g.running) return 0;
  critical_section_guard guard(&g.lock);
  // Nothing is counted twice, because a reader takes a request off the queue and marks it busy in
  // one lock hold.
  int n = g.busy_count;
  for (const device& d : g.devices) n += d.queued;
  return n;
}

// Several finishes between two waits leave a single signal, and a signal may predate the call, so
// look at every request of interest after a wake.
bool stream2_devices_wait_any(int64_t timeout_ms) {
  return g.running && win_event_wait_timeout(g.any_done, timeout_ms);
}

void stream2_devices_hold(bool hold) {
  if (!g.running) return;
  {
    critical_section_guard guard(&g.lock);
    g.hold = hold;
  }
  // Readers that woke during the hold used up their signals and went back to waiting, so lifting
  // it must wake them again.
  if (!hold) wake_all();
}

void stream2_disc_device_pause() {}
void stream2_disc_device_resume() {}
bool stream2_disc_device_is_paused() { return false; }
