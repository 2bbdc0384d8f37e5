/*
 * Reads user 0's movement and look actions into one record, keeps that record as the last input
 * and passes it to an installed callback, which by default drops it. Reading alone changes neither
 * the kept record nor the callback, so other callers can take a reading of their own.
 */
#include "camera/player_input.h"

#include "base/hook_table.h"
#include "camera/controls/control_actions.h"

namespace {

void deliver_nowhere(const player_input_state&) {}

const player_input_hooks DEFAULT_HOOKS = {deliver_nowhere};
player_input_hooks g_hooks = DEFAULT_HOOKS;
const hook_table_registration<player_input_hooks> REGISTERED("player_input_hooks", g_hooks, DEFAULT_HOOKS);

player_input_state g_last;

}  // namespace

player_input_hooks& player_input_hooks_get() { return g_hooks; }
void player_input_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

void player_input_read(player_input_state* out) {
  if (!out) return;
  player_input_state in;
  in.move = control_action_get_value(0, control_axis_action::move);
  in.strafe = control_action_get_value(0, control_axis_action::strafe);
  in.look_yaw = control_action_get_value(0, control_axis_action::cam_rotate);
  in.look_pitch = control_action_get_value(0, control_axis_action::cam_elevate);
  in.sprint = control_action_is_down(0, control_button_action::sprint);
  in.jump = control_action_was_pressed(0, control_button_action::jump);
  in.crouch = control_action_was_pressed(0, control_button_action::crouch);
  // The walk key is read through the frame's held set, so blocked input blocks it too.
  in.walk = control_binding_held(*control_state_get(0), control_key(PLAYER_INPUT_WALK_KEY));
  // A full push of 1.0 becomes 0.5 on both movement axes; the look axes and the buttons keep their
  // values.
  if (in.walk) {
    in.move *= 0.5f;
    in.strafe *= 0.5f;
  }
  *out = in;
}

void player_input_pass(float) {
  // The kept record is filled before delivery, so a callback that asks for the last input already
  // gets this frame's.
  player_input_read(&g_last);
  g_hooks.deliver(g_last);
}

const player_input_state& player_input_last() { return g_last; }
