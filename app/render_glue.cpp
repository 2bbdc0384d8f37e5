#include "app/render_glue.h"

#include "app/game_state.h"
#include "app/startup.h"
#include "app/system_event.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/sync.h"
#include "base/thread.h"

namespace {

void no_op() {}

// release_queued_objects does nothing by default: the renderer's pools queue a release made while
// drawing is deferred as a render command, which the hand-off runs.
const render_glue_hooks DEFAULT_HOOKS = {no_op, no_op};

null_render g_null_render;
render_interface* g_renderer = &g_null_render;
render_glue_hooks g_hooks = DEFAULT_HOOKS;

struct render_thread_state {
  thread_handle thread = THREAD_HANDLE_NONE;
  win_event* frame_job = nullptr;  // automatic-reset events
  win_event* frame_started = nullptr;
  win_event* frame_done = nullptr;
  critical_section wait_lock;
  bool waited = true;  // the frame the thread drew has been waited for
  bool stop = false;
  bool draw = true;  // the frame handed over is drawn (false: it only runs, before the first drawn one)
  game_state_snapshot snapshot;
  std::atomic<uint32_t> frames_drawn{0};
};

render_thread_state g_thread;
// The render thread's priority in the thread wrapper's table.
constexpr int RENDER_THREAD_PRIORITY = 5;
bool g_changes_deferred = false;
uint32_t g_first_drawn_frame = 0;

// The render thread: bind its context, tell the main thread it is ready, then draw one frame
// per job until told to stop.
int render_thread_main(void*) {
  g_renderer->bind_thread_context();
  win_event_set(g_thread.frame_done);
  for (;;) {
    win_event_wait(g_thread.frame_job);
    if (g_thread.stop) {
      g_renderer->release_thread_context();
      return 0;
    }
    win_event_set(g_thread.frame_started);
    if (!g_thread.draw) {
      win_event_set(g_thread.frame_done);
      continue;
    }
    g_renderer->begin_scene();
    bool shows_world = false;
    for (int i = 0; i < g_thread.snapshot.count; ++i) {
      if (g_thread.snapshot.states[i] == GAME_STATE_GAMEPLAY) shows_world = true;
    }
    g_renderer->draw_world(shows_world);
    game_state_snapshot_draw(g_thread.snapshot);
    const game_state_snapshot& shot = g_thread.snapshot;
    g_renderer->end_frame(shot.count == 0 || shot.states[shot.count - 1] != GAME_STATE_QUIT);
    g_thread.frames_drawn.fetch_add(1);
    win_event_set(g_thread.frame_done);
  }
}

void destroy_thread_objects() {
  win_event_destroy(g_thread.frame_job);
  win_event_destroy(g_thread.frame_started);
  win_event_destroy(g_thread.frame_done);
  critical_section_delete(&g_thread.wait_lock);
  g_thread.frame_job = g_thread.frame_started = g_thread.frame_done = nullptr;
}

void release_render_thread() {
  if (thread_render_unset()) return;
  critical_section_enter(&g_thread.wait_lock);
  g_thread.waited = false;
  critical_section_leave(&g_thread.wait_lock);
  win_event_set(g_thread.frame_job);
}

// Frames before the run's first drawn one hand nothing to draw: the world and the render scene
// move on as in a drawn frame, but no draw is submitted and nothing is presented.
bool frame_is_drawn() { return frame_timer_get().frame_count >= g_first_drawn_frame; }

void pump_stream_unless_top_does() {
  const game_state_desc* top = game_state_get(game_state_top());
  if (top && top->pumps_stream) return;
  g_hooks.stream_pump();
}

}  // namespace

HOOK_TABLE_DEFINE(render_glue_hooks, g_hooks, DEFAULT_HOOKS);

void render_glue_set(render_interface* renderer) { g_renderer = renderer ? renderer : &g_null_render; }

render_interface& render_glue_renderer() { return *g_renderer; }

render_glue_hooks& render_glue_hooks_get() { return g_hooks; }

bool render_thread_begin() {
  if (!thread_render_unset()) return true;
  g_thread.frame_job = win_event_create(false, false);
  g_thread.frame_started = win_event_create(false, false);
  g_thread.frame_done = win_event_create(false, false);
  critical_section_init(&g_thread.wait_lock);
  if (!g_thread.frame_job || !g_thread.frame_started || !g_thread.frame_done) {
    destroy_thread_objects();
    msg_set("Out of memory creating the render thread's events");
    return false;
  }
  g_thread.stop = false;
  g_thread.waited = false;
  g_renderer->release_thread_context();
  g_thread.thread = thread_create(render_thread_main, nullptr, 0, RENDER_THREAD_PRIORITY, "Render");
  if (g_thread.thread == THREAD_HANDLE_NONE) {
    destroy_thread_objects();
    g_renderer->bind_thread_context();
    return false;
  }
  thread_render_set(g_thread.thread);
  // Start-up rendezvous: the thread has bound its context and waits for the first frame.
  render_wait_frame_done();
  return true;
}

void render_thread_end() {
  if (thread_render_unset()) return;
  render_wait_frame_done();
  g_thread.stop = true;
  win_event_set(g_thread.frame_job);
  thread_join(g_thread.thread);
  g_renderer->bind_thread_context();
  thread_render_clear();
  g_thread.thread = THREAD_HANDLE_NONE;
  destroy_thread_objects();
}

void render_wait_frame_done() {
  if (thread_render_unset()) return;
  critical_section_enter(&g_thread.wait_lock);
  if (!g_thread.waited) {
    win_event_wait(g_thread.frame_done);
    g_thread.waited = true;
  }
  critical_section_leave(&g_thread.wait_lock);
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
  g_thread.draw = frame_is_drawn();
  renderer.deferred_mode_begin();
  renderer.copy_camera();
  if (g_thread.draw) renderer.primitive_frame_begin();
  renderer.recompile_release();
  release_render_thread();
  if (g_thread.draw) {
    renderer.render_state_callbacks();
    renderer.primitive_frame_end();
  }
  g_changes_deferred = false;
}

bool render_changes_deferred() { return g_changes_deferred; }

void render_set_first_drawn_frame(uint32_t frame) { g_first_drawn_frame = frame; }

uint8_t loading_abort_requested = 0;

bool pump_and_rendezvous() {
  app_pump();
  if (quit_requested_flag) loading_abort_requested = 1;
  render_wait_frame_done();
  g_renderer->check_device();
  g_hooks.stream_pump();
  return loading_abort_requested == 0;
}

uint32_t render_frames_drawn() { return g_thread.frames_drawn.load(); }

void render_glue_reset() {
  render_thread_end();
  g_renderer = &g_null_render;
  g_hooks = DEFAULT_HOOKS;
  g_thread.frames_drawn = 0;
  g_thread.draw = true;
  g_first_drawn_frame = 0;
  loading_abort_requested = 0;
}
