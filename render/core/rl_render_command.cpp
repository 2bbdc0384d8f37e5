/*
 * Carries work from producer threads to the main thread while the render thread draws. A command
 * takes a pool record and a queue node, waits in the queue, and is run by rl_run_render_commands,
 * which first turns deferral off. When records or nodes run out, the main thread empties the queue
 * itself and other threads wait for it to do so.
 */
#include "render/core/rl_render_command.h"

#include <atomic>
#include <thread>

#include "base/locked_pool.h"
#include "base/sync.h"
#include "base/thread.h"
#include "render/core/rl_base_object.h"

namespace {

locked_pool_of<render_command, RL_RENDER_COMMAND_POOL_SIZE>& records() {
  static locked_pool_of<render_command, RL_RENDER_COMMAND_POOL_SIZE> pool("render commands");
  return pool;
}

fober_lock_free_queue& queue() {
  static fober_lock_free_queue q;
  return q;
}

std::atomic<bool> g_deferred{false};
rl_exhaustion_hook g_exhaustion_hook = render_commands_flush;
rl_frame_wait_fn g_frame_wait = nullptr;
rl_render_command_handler g_handlers[RL_CMD_KIND_COUNT] = {};

// A record filled with the command and queued; false (nothing kept) when a record or a node is missing.
bool try_queue(uint32_t kind, uintptr_t argument) {
  render_command* record = records().take();
  if (record == nullptr) return false;
  *record = {kind, argument};
  if (queue().push(record)) return true;
  // Without a queue node the record would never be popped, so it goes back to the pool here.
  records().free(record);
  return false;
}

}  // namespace

void rl_render_command_set_handler(uint32_t kind, rl_render_command_handler handler) {
  // Releases are built into rl_run_render_command and RL_CMD_NOTHING must stay empty, so neither
  // accepts a handler.
  if (kind < RL_CMD_KIND_COUNT && kind != RL_CMD_RELEASE_OBJECT && kind != RL_CMD_NOTHING) g_handlers[kind] = handler;
}

bool rl_render_commands_deferred() { return g_deferred.load(); }
void rl_render_commands_set_deferred(bool deferred) { g_deferred.store(deferred); }

void rl_render_commands_set_exhaustion_hook(rl_exhaustion_hook hook) { g_exhaustion_hook = hook; }
void rl_render_commands_set_frame_wait(rl_frame_wait_fn wait) { g_frame_wait = wait; }

void rl_render_frame_wait() {
  const bool render_thread_draws = rl_render_commands_deferred() && !thread_render_unset();
  if (render_thread_draws && g_frame_wait != nullptr) g_frame_wait();
}

void render_commands_flush() {
  // The wait must come first: it tests the deferral switch, which the run then clears.
  rl_render_frame_wait();
  rl_run_render_commands();
}

void rl_queue_render_command(uint32_t kind, uintptr_t argument) {
  if (try_queue(kind, argument)) return;
  if (thread_is_main()) {
    if (g_exhaustion_hook != nullptr) g_exhaustion_hook();
    // The hook has normally emptied the queue by now, so running this command directly keeps it
    // behind the earlier ones.
    rl_run_render_command(kind, argument);
    return;
  }
  // The main thread gives records and nodes back at its next hand-off.
  while (!try_queue(kind, argument)) std::this_thread::yield();
}

void rl_run_render_commands() {
  // Cleared before the loop, so a handler that asks about deferral makes its change now instead of
  // queueing it again.
  g_deferred.store(false);
  void* value = nullptr;
  while (queue().pop(&value)) {
    render_command command = *static_cast<render_command*>(value);
    // The record is copied and freed before its command runs, so a handler that queues from a full
    // pool of 128 can find a free one.
    records().free(static_cast<render_command*>(value));
    rl_run_render_command(command.kind, command.argument);
  }
}

void rl_run_render_command(uint32_t kind, uintptr_t argument) {
  if (kind >= RL_CMD_KIND_COUNT || kind == RL_CMD_NOTHING) return;
  if (kind == RL_CMD_RELEASE_OBJECT) {
    if (argument != 0) reinterpret_cast<rl_base_object*>(argument)->release();
    return;
  }
  if (g_handlers[kind] != nullptr) g_handlers[kind](argument);
}

int rl_render_commands_queued() { return records().used_count(); }
