#include "game/player_input_wiring.h"

#include "base/mouse.h"
#include "camera/camera_subject.h"
#include "camera/controls/control_actions.h"
#include "camera/controls/control_presets.h"
#include "camera/player_input.h"
#include "characters/player.h"
#include "characters/player_controls.h"

namespace {

// The stick the controls read is already halved while the walk key is held.
void steer_local_player(const player_input_state& in) {
  player* p = local_player_get();
  if (!p) return;
  player_move_request request;
  request.stick_x = in.strafe;
  request.stick_y = in.move;
  request.sprint = in.sprint;
  request.jump = in.jump;
  request.crouch = in.crouch;
  request.look_dx = in.look_yaw;
  request.look_dy = in.look_pitch;
  player_controls_apply(p, request);
}

// The look axes of this frame's input; with a mouse scheme the camera turns by the mouse's counts.
void camera_look(camera_look_input* out) {
  *out = camera_look_input{};
  const player_input_state& in = player_input_last();
  out->rotate_raw = out->rotate = in.look_yaw;
  out->elevate_raw = out->elevate = in.look_pitch;
  out->pitch_uses_mouse = control_camera_pitch_uses_mouse();
  out->mouse_sensitivity = control_mouse_sensitivity();
  if (out->pitch_uses_mouse) {
    int dx = 0, dy = 0, wheel = 0;
    mouse_get_deltas(&dx, &dy, &wheel);
    out->mouse_dx = static_cast<float>(dx);
    out->mouse_dy = static_cast<float>(dy);
  }
}

}  // namespace

bool player_input_wiring_install() {
  player_input_hooks_get().deliver = steer_local_player;
  camera_subject_hooks_get().look_input = camera_look;
  return true;
}
