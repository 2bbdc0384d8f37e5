#include "app/frame.h"

#include "app/game_state.h"
#include "app/input_script.h"
#include "app/render_glue.h"
#include "app/save.h"
#include "app/system_event.h"
#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "services/interface_services.h"

namespace {

void no_op() {}
bool always_focused() { return true; }
void no_capture(bool) {}

// system_requests and input_capture do nothing by default: the local online service has one user,
// always signed in, so no system-level request comes, and the window releases and restores the
// input capture itself when it loses or gains the focus.
// controls_update does nothing by default: the game installs the input actions' frame step.
// controller_reset does nothing by default: the game installs the player controls' end of frame.
const frame_hooks DEFAULT_HOOKS = {no_op, always_focused, no_capture, no_op, no_op, no_op, render_handoff};

frame_hooks g_hooks = DEFAULT_HOOKS;
bool g_had_focus = true;

void track_focus() {
  bool focus = g_hooks.window_has_focus();
  if (focus == g_had_focus) return;
  g_had_focus = focus;
  g_hooks.input_capture(focus);
}

void queue_quit() {
  if (!quit_requested_flag) return;
  if (game_state_top() == GAME_STATE_QUIT || game_state_pending() == GAME_STATE_QUIT) return;
  game_state_switch(GAME_STATE_QUIT, true);
}

}  // namespace

HOOK_TABLE_DEFINE(frame_hooks, g_hooks, DEFAULT_HOOKS);

frame_hooks& frame_hooks_get() { return g_hooks; }

void frame_run() {
  g_hooks.system_requests();
  // The saved-game and profile operation: a save handed over by a checkpoint reaches the disk.
  save_operation_step();
  track_focus();
  queue_quit();
  // Measures the frame, waits out the minimum frame time, limits it, and moves the game clock
  // and the play-time totals on.
  frame_timer_tick();
  g_hooks.metrics_send();
  // An input script posts this frame's keys, mouse and pad before the controls read them.
  input_script_frame();
  g_hooks.controls_update();
  game_state_process(GAME_STATE_PROCESS);
  interface_services_get().videos_update();
  g_hooks.controller_reset();
  g_hooks.render_handoff();
}

void frame_reset() {
  g_hooks = DEFAULT_HOOKS;
  g_had_focus = true;
  frame_timer_reset();
}
