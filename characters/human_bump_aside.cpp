/*
 * Decides whether a human on the move may push an idling non-player character out of its way, and
 * files the request on the idler. human_bump_aside_ask runs the full permission check through
 * human_can_bump_aside and then picks a side. It does not test distance, so a caller that cares
 * about reach calls human_bump_aside_in_reach as well. Nothing is stored here; the outcome of an
 * ask is handed to human_set_move_direction.
 */
#include "characters/human_bump_aside.h"

#include <cmath>

#include "app/gameflow.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"

namespace {

constexpr float STILL_SPEED = 0.1f;  // m/s: below it a human stands still
constexpr int POSTURE_PRONE = 2;

bool is_npc(const human* h) { return h && h->type == OBJECT_TYPE_HUMAN && h->subtype == OBJECT_SUBTYPE_NPC; }

bool is_player(const human* h) { return h && h->type == OBJECT_TYPE_HUMAN && h->subtype == OBJECT_SUBTYPE_PLAYER; }

// A timer that was never set counts as not running, hence the validity test before the elapsed
// one.
bool running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

bool on_foot_and_free(const human* h) {
  if (h->movement_state != HUMAN_ACTION_ON_FOOT || h->vehicle_handle != OBJECT_HANDLE_NONE) return false;
  if (h->ragdoll_state != HUMAN_RAGDOLL_NONE || human_is_ragdolled(h)) return false;
  return h->posture != POSTURE_PRONE && h->move_mode != HUMAN_MODE_RAGDOLL && h->move_mode != HUMAN_MODE_AIRBORNE;
}

bool standing_still(const human* h) {
  // These modes are refused whatever the speed, so a human that has just begun to move, still
  // under STILL_SPEED, does not pass as idle.
  if (h->move_mode == HUMAN_MODE_DIRECT || h->move_mode == HUMAN_MODE_PATH || h->move_mode == HUMAN_MODE_PATH_2)
    return false;
  return vector3_is_zero(h->move_direction) && h->current_speed < STILL_SPEED;
}

// Base states 10 to 13 of the controller.
// missing: the idle actions' setting of those poses (human_set_idle_base_state is a stand-in); a
// human standing still upright or crouched counts as in its idle pose whatever its controller
// plays.
bool in_idle_pose(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  // Without a controller the loop body never runs and posture alone decides.
  for (int state = HUMAN_BUMP_ASIDE_POSE_FIRST; c && state <= HUMAN_BUMP_ASIDE_POSE_LAST; ++state)
    if (anim_controller_base_is(c, state)) return true;
  return h->posture != POSTURE_PRONE;
}

bool mover_qualifies(const human* mover) {
  // A player qualifies by speed alone; a non-player character must also be in a sub-state above
  // walking.
  if (!is_player(mover) && !(is_npc(mover) && mover->action_sub_state > HUMAN_SUB_WALK)) return false;
  return mover->current_speed >= HUMAN_BUMP_ASIDE_SPEED_MIN;
}

}  // namespace

bool human_bump_aside_eligible(const human* other) {
  if (!is_npc(other) || const_cast<human*>(other)->is_dead() || !on_foot_and_free(other)) return false;
  if (!standing_still(other) || running(other->move_request_timer)) return false;
  const character_ai_services& ai = character_ai_services_get();
  if (!ai.npc_idle(other) || ai.npc_aims(other)) return false;
  const npc_ai_info* info = static_cast<const npc*>(other)->ai_info;
  // A character without AI info has no alert level to ask for and passes.
  return !info || ai.ai_combat_alert(info) == 0;
}

bool human_can_bump_aside(const human* mover, const human* other) {
  if (!mover || !other || mover == other || game_is_multiplayer()) return false;
  return human_bump_aside_eligible(other) && mover_qualifies(mover) && in_idle_pose(other);
}

bool human_bump_aside_in_reach(const human* mover, const vector3& direction, const human* other) {
  if (!mover || !other) return false;
  vector3 u{direction.x, 0.0f, direction.z};
  const float length = std::sqrt(u.x * u.x + u.z * u.z);
  // Guards the division below: a purely vertical direction has no heading on the ground. Written
  // as a negation, it refuses NaN too.
  if (!(length > 0.0f)) return false;
  u = u * (1.0f / length);
  const vector3 d{other->position.x - mover->position.x, 0.0f, other->position.z - mover->position.z};
  const float ahead = vector3_dot(d, u);
  if (ahead <= 0.0f || ahead > HUMAN_BUMP_ASIDE_ASK_REACH) return false;
  // With u of unit length the cross product is the distance from the mover's line. Heading (0, 0,
  // 2) gives u = (0, 0, 1); an idler offset by (0.5, 0, 1.5) is 1.5 ahead and 0.5 across, so it is
  // in reach.
  const float across = std::fabs(d.x * u.z - d.z * u.x);
  return across <= HUMAN_BUMP_ASIDE_ASK_WIDTH;
}

bool human_bump_aside_ask(human* mover, const vector3& direction, human* other) {
  if (!human_can_bump_aside(mover, other)) return false;
  // The side of the mover's line on which the other stands (its right when right on the line).
  vector3 side{direction.z, 0.0f, -direction.x};
  const vector3 d = other->position - mover->position;
  // For heading (0, 0, 1) the side starts as (1, 0, 0); an idler at x = -0.3 from the mover gives
  // a dot product of -0.3, and the side flips to (-1, 0, 0). Height does not matter, as side.y is
  // 0.
  if (vector3_dot(side, d) < 0.0f) side = side * -1.0f;
  if (vector3_is_zero(side)) return false;
  human_set_move_direction(other, side, mover, side);
  return true;
}
