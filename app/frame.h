#pragma once
// One frame of the main loop: timer, system requests, the saved-game and profile operation, focus,
// quit request, frame-time limits, metrics and play time, controls, the game-state machine, videos,
// controller records and the hand-off to the render thread. Each outside service is a hook the
// frame calls.

// The timer and the frame-time limits (1/300 s .. 0.1 s) are the base library's frame timer,
// ticked once a frame here.

struct frame_hooks {
  void (*system_requests)();             // system-level state requests
  bool (*window_has_focus)();            // focus tracking
  void (*input_capture)(bool captured);  // release or restore the input capture
  void (*metrics_send)();                // pending metrics events
  void (*controls_update)();             // before the states' logic
  void (*controller_reset)();            // per-frame controller records
  void (*render_handoff)();
};
// The hooks of the frame (every field non-null; the defaults do nothing, the hand-off
// defaults to render_handoff).
frame_hooks& frame_hooks_get();

void frame_run();

// Default hooks, focus and frame timer (start-up and tests).
void frame_reset();
