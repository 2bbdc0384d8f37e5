#include "characters/player_controls.h"

#include <algorithm>
#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_steering.h"

namespace {

// A body turn holds the stick back only while its action plays: once the action is gone (a landing
// that ended) nothing would ever complete the request and the stick would stay held for good.
void drop_finished_body_turn(player* p) {
  human_heading_request& request = p->heading_request;
  if (request.action_group == -1) return;
  const anim_controller* c = human_anim_controller(p);
  if (!c || anim_controller_find_slot(request.action_group, c) < 0) request.action_group = -1;
}

// The base state and the locomotion flags read the posture: a crouched player walks crouched. In
// cover the cover code keeps the posture itself (low cover crouches a standing player).
void follow_crouch(player* p) {
  if (p->movement_state == HUMAN_ACTION_COVER) return;
  p->posture = p->crouch_state == 1 ? 1 : 0;
}

}  // namespace

vector3 player_controls_world_stick(float stick_x, float stick_y, const vector3& camera_forward) {
  vector3 forward{camera_forward.x, 0.0f, camera_forward.z};
  forward = vector3_is_zero(forward) ? vector3{0.0f, 0.0f, 1.0f} : vector3_normalized(forward);
  const vector3 right{forward.z, 0.0f, -forward.x};
  return right * stick_x + forward * stick_y;
}

void player_controls_apply(player* p, const player_move_request& request) {
  if (!p || p->is_dead()) return;
  const float x = std::clamp(request.stick_x, -1.0f, 1.0f);
  const float y = std::clamp(request.stick_y, -1.0f, 1.0f);
  if (request.sprint)
    p->player_flags |= PLAYER_F_SPRINTING;
  else
    p->player_flags &= ~PLAYER_F_SPRINTING;
  follow_crouch(p);
  drop_finished_body_turn(p);
  human_apply_move_input(p, x, y, request.sprint, false);
  const vector3 stick = player_controls_world_stick(x, y, player_hooks_get().camera_forward());
  const float amount = std::min(1.0f, vector3_length(stick));
  const vector3 direction = amount > 0.0f ? vector3_normalized(stick) : vector3{};
  player_steer_to(p, p->position + direction * PLAYER_CONTROLS_TARGET_DISTANCE, amount);
}
