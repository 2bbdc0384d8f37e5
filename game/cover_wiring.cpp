#include "game/cover_wiring.h"

#include "camera/camera_views.h"
#include "camera/controls/control_actions.h"
#include "camera/player_input.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/player_cover.h"
#include "destruction/destruction_queue.h"

namespace {

void (*g_deliver_on_foot)(const player_input_state& input) = nullptr;

bool cover_pressed(const player*) { return control_action_was_pressed(0, control_button_action::cover); }
bool jump_held(const player*) { return control_action_is_down(0, control_button_action::jump); }
bool sprint_held(const player*) { return control_action_is_down(0, control_button_action::sprint); }

void apply_view(const char* name) { camera_view_apply_named(name); }

void shatter(object* mover, const vector3& from, const vector3& to) {
  if (!mover) return;
  destruction_queue_add_shatter(mover->handle, OBJECT_HANDLE_NONE, -1, 0, from, to - from, false);
}

void leave_cover(human* h) { human_end_cover(h, 0); }

// MINIMAL: the camera mode's update callback runs the cover controls; until the control dispatch
// does, the input delivery hands the stick to the cover while the local player is in cover.
void deliver(const player_input_state& input) {
  player* p = local_player_get();
  if (p && p->movement_state == HUMAN_ACTION_COVER) {
    player_update_cover_control(p, input.strafe, input.move);
    return;
  }
  if (g_deliver_on_foot) g_deliver_on_foot(input);
}

}  // namespace

bool cover_wiring_install() {
  player_cover_hooks& cover = player_cover_hooks_get();
  cover.cover_pressed = cover_pressed;
  cover.jump_held = jump_held;
  cover.sprint_held = sprint_held;
  cover.camera_view = apply_view;
  cover.shatter = shatter;
  human_movement_hooks_get().leave_cover = leave_cover;
  player_input_hooks& input = player_input_hooks_get();
  if (input.deliver != deliver) g_deliver_on_foot = input.deliver;
  input.deliver = deliver;
  return true;
}
