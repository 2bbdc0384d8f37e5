/*
 * Rebuilds objects on one background thread and hands the results back to the thread that drains
 * them. A request goes from the free stack through the requests queue to the worker, then through
 * the completed queue to mesh_recompile_drain, which applies or releases its result and returns it
 * to the stack. Clearing a request's active flag cancels it without taking it out of a queue. The
 * hold count and the idle and go events let other threads park the worker while they change what
 * it reads. Start must succeed before anything can be queued, and stop joins the worker before it
 * frees requests and queues.
 */
#include "render/core/mesh_recompile.h"

#include <cstdlib>
#include <new>
#include <thread>

#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"

namespace {

constexpr int THREAD_PRIORITY = 6;

// A single-producer, single-consumer list: the producer owns `first` and frees the nodes the
// consumer has passed on its next push; the consumer moves `divider`.
struct queue_node {
  mesh_recompile_request* item = nullptr;
  std::atomic<queue_node*> next{nullptr};
};

// The node at divider has already been consumed and serves as a placeholder, so the queue is empty
// when divider equals last and a live queue holds at least one node.
struct spsc_queue {
  queue_node* first = nullptr;
  std::atomic<queue_node*> divider{nullptr};
  std::atomic<queue_node*> last{nullptr};
};

bool queue_init(spsc_queue& q) {
  // A queue that has its first node is left alone, so repeated calls are harmless and a failed one
  // can be tried again.
  if (q.first != nullptr) return true;
  auto* node = new (std::nothrow) queue_node;
  if (node == nullptr) return false;
  q.first = node;
  q.divider.store(node);
  q.last.store(node);
  return true;
}

bool queue_push(spsc_queue& q, mesh_recompile_request* item) {
  auto* node = new (std::nothrow) queue_node;
  if (node == nullptr) return false;
  node->item = item;
  // The link is set before last moves. The consumer compares divider with last, so once it sees
  // the new end the link to it is already there.
  q.last.load(std::memory_order_relaxed)->next.store(node, std::memory_order_release);
  q.last.exchange(node, std::memory_order_acq_rel);
  // Nodes before divider are finished with and are deleted here, by the producer, so the consumer
  // never frees memory.
  while (q.first != q.divider.load(std::memory_order_acquire)) {
    queue_node* passed = q.first;
    q.first = passed->next.load(std::memory_order_relaxed);
    delete passed;
  }
  return true;
}

bool queue_pop(spsc_queue& q, mesh_recompile_request** out) {
  queue_node* divider = q.divider.load(std::memory_order_relaxed);
  if (divider == q.last.load(std::memory_order_acquire)) return false;
  queue_node* next = divider->next.load(std::memory_order_acquire);
  *out = next->item;
  // From here on the producer may delete the old divider node, so it must not be touched again;
  // next becomes the placeholder.
  q.divider.exchange(next, std::memory_order_acq_rel);
  return true;
}

// Frees every node; the queue is uninitialised afterwards.
void queue_free(spsc_queue& q) {
  queue_node* node = q.first;
  while (node != nullptr) {
    queue_node* next = node->next.load();
    delete node;
    node = next;
  }
  q.first = nullptr;
  q.divider.store(nullptr);
  q.last.store(nullptr);
}

// The section guards the free stack and the pushes to requests, which can come from several
// threads although the queue allows one producer at a time. The worker is the sole consumer of
// requests and the producer of completed.
struct recompile_state {
  spsc_queue requests;
  spsc_queue completed;
  win_event* idle = nullptr;
  win_event* go = nullptr;
  critical_section section;
  bool section_ready = false;
  mesh_recompile_request* block = nullptr;
  mesh_recompile_request* free_stack[MESH_RECOMPILE_REQUESTS] = {};
  int free_top = 0;
  // Number of holders at present; the step from 0 to 1 waits for the worker, and the step from 1
  // to 0 wakes it.
  std::atomic<int32_t> hold{0};
  std::atomic<bool> run{true};
  std::atomic<bool> thread_running{false};
  std::atomic<uint32_t> rebuilds{0};
  std::atomic<bool> yielding{true};
  thread_handle thread = THREAD_HANDLE_NONE;
};

recompile_state g;

// The worker's half of the handshake: it reports that it is parked, then sleeps until the last
// holder lets go, or stop wakes it.
void wait_for_go() {
  win_event_set(g.idle);
  win_event_wait(g.go);
}

void release_result(mesh_recompile_request* request) {
  // The release function was stored in the request when it was queued, so the result can be freed
  // even after the object has been forgotten.
  if (request->result != nullptr && request->release_result != nullptr) request->release_result(request->result);
  request->result = nullptr;
}

// Back on the free stack under the section (a full stack leaves it out).
void free_request(mesh_recompile_request* request) {
  critical_section_guard guard(&g.section);
  request->object = nullptr;
  request->result = nullptr;
  request->active.store(0);
  if (g.free_top < MESH_RECOMPILE_REQUESTS) g.free_stack[g.free_top++] = request;
}

int thread_main(void*) {
  rl_renderer* renderer = rl_renderer::instance();
  // Buffers are made through a private virtual device, leaving the other threads' state alone.
  // Without one the rebuilds find no device and give no result; the instances draw chunk by chunk.
  if (renderer != nullptr) rl_set_thread_device(renderer, true);
  while (g.run.load()) {
    // An empty queue parks the worker, and mesh_recompile_queue wakes it through the release of
    // its hold, or the caller's own when it already holds.
    mesh_recompile_request* request = nullptr;
    if (!queue_pop(g.requests, &request)) {
      wait_for_go();
      continue;
    }
    // A cancelled request skips the rebuild but still travels to the completed queue, since the
    // drain is what returns it to the free stack.
    if (request->active.load() != 0 && request->object != nullptr) {
      request->result = request->object->recompile(request);
      g.rebuilds.fetch_add(1);
    }
    while (!queue_push(g.completed, request)) std::this_thread::yield();
  }
  // Also gives back the worker context the device lent this thread for its buffers.
  if (renderer != nullptr) rl_release_thread_context(renderer);
  return 0;
}

// Detaches a stopped request from its object and frees its result.
void discard(mesh_recompile_request* request) {
  // The object may already point to a newer request, which must not be cleared on behalf of this
  // one.
  if (request->object != nullptr && request->object->recompile_request == request) {
    request->object->recompile_request = nullptr;
  }
  release_result(request);
  free_request(request);
}

bool start_step() { return mesh_recompile_start(); }

// Runs during static initialisation and registers start and stop with the factory's steps; it
// follows g, whose members it uses.
[[maybe_unused]] const bool INSTALLED = [] {
  mesh_recompile_static_init();
  rl_factory_step_get(RL_STEP_MESH_RECOMPILE).start = start_step;
  rl_factory_step_get(RL_STEP_MESH_RECOMPILE).stop = mesh_recompile_stop;
  return true;
}();

}  // namespace

void mesh_recompile_static_init() {
  queue_init(g.requests);
  queue_init(g.completed);
  if (g.idle == nullptr) g.idle = win_event_create(false, false);
  if (g.go == nullptr) g.go = win_event_create(false, false);
}

bool mesh_recompile_start() {
  if (g.thread_running.load()) return true;
  mesh_recompile_static_init();
  // The static initialisation does not report failures, so the outcome is checked here; queues
  // that exist return true at once.
  if (!queue_init(g.requests) || !queue_init(g.completed) || g.idle == nullptr || g.go == nullptr) {
    return msg_set("mesh recompile: no memory for its queues"), false;
  }
  g.block = static_cast<mesh_recompile_request*>(
      std::aligned_alloc(16, sizeof(mesh_recompile_request) * MESH_RECOMPILE_REQUESTS));
  if (g.block == nullptr) return msg_set("mesh recompile: no memory for its requests"), false;
  // A start that failed at the thread leaves the section initialised, and the flag stops the next
  // attempt from initialising it twice.
  if (!g.section_ready) critical_section_init(&g.section, 16);
  g.section_ready = true;
  for (int i = 0; i < MESH_RECOMPILE_REQUESTS; ++i) {
    new (&g.block[i]) mesh_recompile_request;
    // Filled in reverse, so the first request popped is block[0].
    g.free_stack[i] = &g.block[MESH_RECOMPILE_REQUESTS - 1 - i];
  }
  g.free_top = MESH_RECOMPILE_REQUESTS;
  // Set before the thread exists, because its loop ends as soon as it reads false.
  g.run.store(true);
  g.hold.store(0);
  g.rebuilds.store(0);
  // Stale signals of an earlier run would let a holder pass before the new thread is idle.
  win_event_reset(g.idle);
  win_event_reset(g.go);
  g.thread = thread_create(thread_main, nullptr, 0, THREAD_PRIORITY, "mesh recompile thread");
  if (g.thread == THREAD_HANDLE_NONE) {
    std::free(g.block);
    g.block = nullptr;
    g.free_top = 0;
    return msg_set("mesh recompile: the thread did not start"), false;
  }
  g.thread_running.store(true);
  return true;
}

bool mesh_recompile_running() { return g.thread_running.load(); }

void mesh_recompile_stop() {
  if (!g.thread_running.load()) return;
  // The flag is cleared before the signal, so a worker woken from its wait sees it and leaves its
  // loop.
  g.run.store(false);
  win_event_set(g.go);
  thread_join(g.thread);
  g.thread = THREAD_HANDLE_NONE;
  // After the join this thread may consume both queues, the worker's side included.
  g.thread_running.store(false);
  mesh_recompile_request* request = nullptr;
  while (queue_pop(g.requests, &request)) discard(request);
  while (queue_pop(g.completed, &request)) discard(request);
  // The nodes go with the requests; the next start makes fresh queues.
  queue_free(g.requests);
  queue_free(g.completed);
  // Only now, because discard takes the section to return each request.
  critical_section_delete(&g.section);
  g.section_ready = false;
  std::free(g.block);
  g.block = nullptr;
  g.free_top = 0;
  g.hold.store(0);
}

void mesh_recompile_hold() {
  // Further holders find the count above 0 and do not wait, which matches the single idle signal
  // the worker gives when it parks.
  if (g.hold.fetch_add(1) == 0 && g.thread_running.load()) win_event_wait(g.idle);
}

void mesh_recompile_release() {
  if (g.hold.fetch_sub(1) == 1 && g.thread_running.load()) win_event_set(g.go);
}

int32_t mesh_recompile_hold_count() { return g.hold.load(); }

bool mesh_recompile_yield(const mesh_recompile_request* request) {
  // A replaced request gives up at once; otherwise the holders have the records until they let go.
  if (request->active.load() == 0) return false;
  while (g.yielding.load() && g.hold.load() > 0 && g.run.load()) wait_for_go();
  // False tells the rebuild to give up, either because the thread is stopping or because the
  // request was cancelled during the wait.
  return g.run.load() && request->active.load() != 0;
}

bool mesh_recompile_queue(mesh_recompile_object* object, bool already_holding) {
  if (object == nullptr || !g.thread_running.load()) return false;
  if (!already_holding) mesh_recompile_hold();
  bool queued = false;
  {
    // Cancelling the previous request, taking a new one and pushing it form one step under the
    // section, which also keeps pushes from different threads apart.
    critical_section_guard guard(&g.section);
    mesh_recompile_request* previous = object->recompile_request;
    // The older request stays in its queue, and the drain later reports it to the object as
    // superseded.
    if (previous != nullptr) previous->active.store(0);
    object->recompile_request = nullptr;
    // With no free request nothing is queued and the result is false, yet the previous request has
    // been cancelled all the same.
    if (g.free_top > 0) {
      mesh_recompile_request* request = g.free_stack[--g.free_top];
      request->object = object;
      request->result = nullptr;
      request->release_result = object->result_release();
      // Set before the push, since the worker can pop the request at once and would skip an
      // inactive one.
      request->active.store(1);
      if (queue_push(g.requests, request)) {
        object->recompile_request = request;
        queued = true;
      } else {
        request->active.store(0);
        request->object = nullptr;
        g.free_stack[g.free_top++] = request;
      }
    }
  }
  if (!already_holding) mesh_recompile_release();
  return queued;
}

void mesh_recompile_drain() {
  if (g.requests.first == nullptr) return;
  mesh_recompile_request* request = nullptr;
  while (queue_pop(g.completed, &request)) {
    mesh_recompile_object* object = request->object;
    if (request->active.load() != 0 && object != nullptr) {
      // Cleared before recompile_apply runs, so the object no longer refers to a request that is
      // about to return to the stack.
      object->recompile_request = nullptr;
      object->recompile_apply(request->result);
      // The result has been handed to the object, so this path drops the pointer and does not
      // release it.
      request->result = nullptr;
    } else {
      if (object != nullptr) object->recompile_superseded();
      release_result(request);
    }
    free_request(request);
  }
}

void mesh_recompile_forget(mesh_recompile_object* object, bool already_holding) {
  if (object == nullptr || g.block == nullptr) return;
  if (!already_holding) mesh_recompile_hold();
  {
    // Superseded requests still name the object too; none may reach it once it is gone.
    critical_section_guard guard(&g.section);
    // The whole block is searched because the object points to its latest request alone. Requests
    // cleared here stay in their queues: the worker skips the rebuild, and the drain releases any
    // result without calling the object.
    for (int i = 0; i < MESH_RECOMPILE_REQUESTS; ++i) {
      mesh_recompile_request& request = g.block[i];
      if (request.object != object) continue;
      request.active.store(0);
      request.object = nullptr;
    }
    object->recompile_request = nullptr;
  }
  if (!already_holding) mesh_recompile_release();
}

// With yielding off, mesh_recompile_yield no longer parks for holders, so a first holder waits
// until the worker runs out of requests.
void mesh_recompile_set_yielding(bool yielding) { g.yielding.store(yielding); }

int mesh_recompile_free_requests() {
  if (!g.section_ready) return 0;
  critical_section_guard guard(&g.section);
  return g.free_top;
}

// Counts calls to recompile since the last start, including those that gave no result.
uint32_t mesh_recompile_rebuild_count() { return g.rebuilds.load(); }
