#pragma once
// The mesh recompile thread: rebuilds the merged meshes of damaged buildings off the main and
// render threads. Objects queue a request (4096 preallocated); the thread rebuilds each request
// that is still its object's newest through a private virtual device and passes every request on
// to the completed queue, which the main thread drains at the hand-off while it holds the thread.
//
// Hold and release: the first holder waits until the thread has emptied its queue and stopped;
// the last releaser lets it go on. While a hold is up no new rebuild starts, and a running rebuild
// that checks `mesh_recompile_hold_count` yields through `mesh_recompile_yield`.

#include <atomic>
#include <cstdint>

constexpr int MESH_RECOMPILE_REQUESTS = 4096;

struct mesh_recompile_request;
using mesh_recompile_release_fn = void (*)(void* result);

// What the thread rebuilds (the destroyable model instance). All but `recompile` run on the main
// thread, inside the drain.
class mesh_recompile_object {
 public:
  virtual ~mesh_recompile_object() = default;
  // Recompile thread: the rebuilt geometry for the request, or null.
  virtual void* recompile(mesh_recompile_request* request) = 0;
  // The newest request's result (may be null) is installed.
  virtual void recompile_apply(void* result) = 0;
  // A superseded request arrived: the installed geometry is dropped.
  virtual void recompile_superseded() = 0;
  // Frees a result nobody installs; kept in each request, so it works after the object is gone.
  virtual mesh_recompile_release_fn result_release() const = 0;

  mesh_recompile_request* recompile_request = nullptr;  // the newest; null when none is pending
};

struct alignas(16) mesh_recompile_request {
  mesh_recompile_object* object = nullptr;  // null once the object is gone
  void* result = nullptr;
  std::atomic<int32_t> active{0};
  mesh_recompile_release_fn release_result = nullptr;
};

// Creates the queues and the two events (static initialisation; idempotent).
void mesh_recompile_static_init();
// Allocates the requests and starts the thread. False with a reason when it cannot start.
bool mesh_recompile_start();
// Stops the thread, releases every result still in flight and frees the requests.
void mesh_recompile_stop();
bool mesh_recompile_running();

// Queues a rebuild of the object; the object's previous request becomes inactive. With
// `already_holding` the caller holds the thread: nothing waits and nothing is signalled. When every
// request is out the rebuild is dropped (false) and the object is left with no pending request, so
// a rebuild already in flight for it is discarded too.
bool mesh_recompile_queue(mesh_recompile_object* object, bool already_holding);
void mesh_recompile_hold();
void mesh_recompile_release();
int32_t mesh_recompile_hold_count();
// Called by a running rebuild when the hold count is above 0: tells the holder the thread is idle
// and waits for the go. Answers whether the request is still active afterwards.
bool mesh_recompile_yield(const mesh_recompile_request* request);
// Main thread, holding: applies or discards every completed request in order.
void mesh_recompile_drain();
// Marks every request of the object inactive and detaches them from it (the object is going
// away). Holds the thread around the change unless already holding.
void mesh_recompile_forget(mesh_recompile_object* object, bool already_holding);

// Whether running rebuilds yield to holders (on by default). Off, a hold waits until the thread
// has finished every queued rebuild: tests and tools that need every result at one hand-off.
void mesh_recompile_set_yielding(bool yielding);
// Requests not out (tests and diagnostics).
int mesh_recompile_free_requests();
// Requests the thread has rebuilt (active ones only) since start.
uint32_t mesh_recompile_rebuild_count();
