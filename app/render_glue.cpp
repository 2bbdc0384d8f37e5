#include "app/render_glue.h"

#include "app/game_state.h"
#include "app/render_sync.h"
#include "base/message.h"

namespace {

void no_op() {}

const render_glue_hooks k_default_hooks = {no_op, no_op};

null_render g_null_render;
render_interface* g_renderer = &g_null_render;
render_glue_hooks g_hooks = k_default_hooks;

struct render_thread_state {
  glue_thread* thread = nullptr;
  glue_event* frame_job = nullptr;
  glue_event* frame_started = nullptr;
  glue_event* frame_done = nullptr;
  glue_lock* wait_lock = nullptr;
  bool waited = true;  // the frame the thread drew has been waited for
  bool stop = false;
  game_state_snapshot snapshot;
  std::atomic<uint32_t> frames_drawn{0};
};

render_thread_state g_thread;
bool g_changes_deferred = false;

// The render thread: bind its context, tell the main thread it is ready, then draw one frame
// per job until told to stop.
void render_thread_main(void*) {
  g_renderer->bind_thread_context();
  glue_event_signal(g_thread.frame_done);
  for (;;) {
    glue_event_wait(g_thread.frame_job);
    if (g_thread.stop) return;
    glue_event_signal(g_thread.frame_started);
    g_renderer->begin_scene();
    bool shows_world = false;
    for (int i = 0; i < g_thread.snapshot.count; ++i) {
      if (g_thread.snapshot.states[i] == GAME_STATE_GAMEPLAY) shows_world = true;
    }
    g_renderer->draw_world(shows_world);
    game_state_snapshot_draw(g_thread.snapshot);
    g_renderer->end_frame();
    g_thread.frames_drawn.fetch_add(1);
    glue_event_signal(g_thread.frame_done);
  }
}

void destroy_thread_objects() {
  glue_event_destroy(g_thread.frame_job);
  glue_event_destroy(g_thread.frame_started);
  glue_event_destroy(g_thread.frame_done);
  glue_lock_destroy(g_thread.wait_lock);
  g_thread.frame_job = g_thread.frame_started = g_thread.frame_done = nullptr;
  g_thread.wait_lock = nullptr;
}

void release_render_thread() {
  if (render_thread_unset()) return;
  glue_lock_enter(g_thread.wait_lock);
  g_thread.waited = false;
  glue_lock_leave(g_thread.wait_lock);
  glue_event_signal(g_thread.frame_job);
}

void pump_stream_unless_top_does() {
  const game_state_desc* top = game_state_get(game_state_top());
  if (top && top->pumps_stream) return;
  g_hooks.stream_pump();
}

}  // namespace

void render_glue_set(render_interface* renderer) { g_renderer = renderer ? renderer : &g_null_render; }

render_interface& render_glue_renderer() { return *g_renderer; }

render_glue_hooks& render_glue_hooks_get() { return g_hooks; }

bool render_thread_begin() {
  if (!render_thread_unset()) return true;
  g_thread.frame_job = glue_event_create();
  g_thread.frame_started = glue_event_create();
  g_thread.frame_done = glue_event_create();
  g_thread.wait_lock = glue_lock_create();
  if (!g_thread.frame_job || !g_thread.frame_started || !g_thread.frame_done || !g_thread.wait_lock) {
    destroy_thread_objects();
    msg_set("Out of memory creating the render thread's events");
    return false;
  }
  g_thread.stop = false;
  g_thread.waited = false;
  g_thread.thread = glue_thread_start("Render", render_thread_main, nullptr);
  if (!g_thread.thread) {
    destroy_thread_objects();
    return false;
  }
  // Start-up rendezvous: the thread has bound its context and waits for the first frame.
  render_wait_frame_done();
  return true;
}

void render_thread_end() {
  if (render_thread_unset()) return;
  render_wait_frame_done();
  g_thread.stop = true;
  glue_event_signal(g_thread.frame_job);
  glue_thread_join(g_thread.thread);
  g_thread.thread = nullptr;
  destroy_thread_objects();
}

bool render_thread_unset() { return g_thread.thread == nullptr; }

void render_wait_frame_done() {
  if (render_thread_unset()) return;
  glue_lock_enter(g_thread.wait_lock);
  if (!g_thread.waited) {
    glue_event_wait(g_thread.frame_done);
    g_thread.waited = true;
  }
  glue_lock_leave(g_thread.wait_lock);
}

void render_handoff() {
  render_interface& renderer = *g_renderer;
  g_changes_deferred = true;
  g_hooks.release_queued_objects();
  render_wait_frame_done();
  renderer.recompile_hold();
  renderer.main_context_return();
  renderer.deferred_releases();
  renderer.check_device();
  renderer.run_deferred_commands();
  game_state_run_callbacks(GAME_STATE_RENDER_SETUP);
  pump_stream_unless_top_does();
  game_state_snapshot_take(&g_thread.snapshot);
  renderer.deferred_mode_begin();
  renderer.copy_camera();
  renderer.primitive_frame_begin();
  renderer.recompile_release();
  release_render_thread();
  renderer.render_state_callbacks();
  renderer.primitive_frame_end();
  g_changes_deferred = false;
}

bool render_changes_deferred() { return g_changes_deferred; }

uint32_t render_frames_drawn() { return g_thread.frames_drawn.load(); }

void render_glue_reset() {
  render_thread_end();
  g_renderer = &g_null_render;
  g_hooks = k_default_hooks;
  g_thread.frames_drawn = 0;
}
