/*
 * Links a human to its target and its cover node by handle, and drives the movement state of
 * entering, stepping out of and leaving cover. The handles are resolved on each read, so callers
 * must expect null. Entering a pose and stepping out share one state setup and differ in the move
 * kind they request; the queries at the end read that move kind back.
 */
#include "characters/human_cover.h"

#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/player_cover.h"
#include "world/world.h"

namespace {

constexpr float HALF_SQRT2 = 0.70710677f;

bool crouched_kind(int kind) { return kind == HUMAN_COVER_CROUCH_RIGHT || kind == HUMAN_COVER_CROUCH_LEFT; }
bool left_kind(int kind) { return kind == HUMAN_COVER_STAND_LEFT || kind == HUMAN_COVER_CROUCH_LEFT; }

// The cover action state on the spot, crouched or standing.
void hold_in_cover(human* h, int kind) {
  h->desired_speed = -1.0f;
  h->movement_state = HUMAN_ACTION_COVER;
  h->action_sub_state = HUMAN_SUB_STILL;
  h->crouch_state = crouched_kind(kind) ? 1 : 0;
}

}  // namespace

human* human_get_target(const human* h) {
  if (!h) return nullptr;
  // A timer that was never set means no time limit, so the target holds. A lapsed one hides the
  // target, while its handle stays stored.
  const timestamp& held = h->status.timers[HUMAN_STATUS_TARGET_TIMER];
  if (timestamp_valid(held) && timestamp_elapsed(held)) return nullptr;
  return human_from_handle(h->status.target);
}

void human_set_target(human* h, object_handle target, int32_t ms) {
  if (!h) return;
  h->status.target = target;
  timestamp_set(h->status.timers[HUMAN_STATUS_TARGET_TIMER], ms);
}

object* human_get_cover_node(const human* h) {
  if (!h || h->status.cover_node == OBJECT_HANDLE_NONE) return nullptr;
  object* node = object_from_handle(h->status.cover_node);
  return node && node->type == HUMAN_COVER_NODE_TYPE ? node : nullptr;
}

void human_leave_cover(human* h) {
  if (!h) return;
  if (h->subtype == OBJECT_SUBTYPE_PLAYER) human_end_cover(h, 0);
  // With no node there is nothing to undo, so a repeated call stops here. A human that holds a
  // node without being in the cover state loses just the link and keeps its movement.
  if (h->status.cover_node == OBJECT_HANDLE_NONE) return;
  h->status.cover_node = OBJECT_HANDLE_NONE;
  if (h->movement_state != HUMAN_ACTION_COVER) return;
  h->desired_speed = -1.0f;
  h->movement_state = HUMAN_ACTION_ON_FOOT;
  h->action_sub_state = HUMAN_SUB_STILL;
  // The move-mode rule keeps a climbing character and a live ragdoll as they are.
  human_set_move_mode(h, HUMAN_MODE_STOPPED, h->move_kind);
  // The direction is cleared only if the mode change was accepted; otherwise the movement still
  // under way would lose it.
  if (h->move_mode == HUMAN_MODE_STOPPED) h->move_direction = vector3{};
  // missing: the drop of the navigation path and the AI cover record's notice of the leaving.
}

void human_cover_enter_pose(int kind, human* h) {
  if (!h || kind < HUMAN_COVER_STAND_RIGHT || kind > HUMAN_COVER_CROUCH_LEFT) return;
  hold_in_cover(h, kind);
  human_set_move_mode(h, HUMAN_MODE_STOPPED, left_kind(kind) ? HUMAN_COVER_MOVE_LEFT : HUMAN_COVER_MOVE_RIGHT);
}

void human_cover_step_out(int kind, human* h, bool pop_up) {
  if (!h || kind < HUMAN_COVER_STAND_RIGHT || kind > HUMAN_COVER_CROUCH_LEFT) return;
  hold_in_cover(h, kind);
  int move = HUMAN_COVER_MOVE_STEP_OUT + (left_kind(kind) ? 1 : 0);
  // Standing kinds ignore the pop-up. Crouched left with it gives 20 + 1 + 2 = 23; standing left
  // stays at 21.
  if (crouched_kind(kind) && pop_up) move += HUMAN_COVER_MOVE_POP_UP - HUMAN_COVER_MOVE_STEP_OUT;
  human_set_move_mode(h, HUMAN_MODE_STOPPED, move);
}

int human_cover_transition_action(const object* cover_node, const human* h, int kind) {
  if (!cover_node || !h || kind < HUMAN_COVER_STAND_RIGHT || kind > HUMAN_COVER_CROUCH_LEFT) return -1;
  const vector3& f = cover_node->orientation.forward;
  const vector3& r = cover_node->orientation.right;
  // The reference is the diagonal between the node's forward and its covered side. With forward
  // (0,0,1) and right (1,0,0), a left kind gives about (-0.71,0,0.71); a human facing (1,0,0) has
  // a dot product of -0.71 and gets the side action.
  const vector3 reference = (left_kind(kind) ? f - r : f + r) * HALF_SQRT2;
  const bool ahead = vector3_dot(h->orientation.forward, reference) >= 0.0f;
  switch (kind) {
    case HUMAN_COVER_STAND_RIGHT:
      return ahead ? HUMAN_ACTION_COVER_STAND_RIGHT_INTO : HUMAN_ACTION_COVER_STAND_RIGHT_INTO_SIDE;
    case HUMAN_COVER_STAND_LEFT:
      return ahead ? HUMAN_ACTION_COVER_STAND_LEFT_INTO : HUMAN_ACTION_COVER_STAND_LEFT_INTO_SIDE;
    case HUMAN_COVER_CROUCH_RIGHT:
      return ahead ? HUMAN_ACTION_COVER_CROUCH_RIGHT_INTO : HUMAN_ACTION_COVER_CROUCH_RIGHT_INTO_SIDE;
    default: return ahead ? HUMAN_ACTION_COVER_CROUCH_LEFT_INTO : HUMAN_ACTION_COVER_CROUCH_LEFT_INTO_SIDE;
  }
}

bool human_in_cover_move_16_or_18(const human* h) {
  return h && h->movement_state == HUMAN_ACTION_COVER &&
         (h->move_kind == HUMAN_COVER_MOVE_RIGHT || h->move_kind == HUMAN_COVER_MOVE_LEFT);
}

bool human_stepping_out_of_cover(const human* h) {
  return h && h->movement_state == HUMAN_ACTION_COVER && h->move_kind >= HUMAN_COVER_MOVE_STEP_OUT &&
         h->move_kind <= HUMAN_COVER_MOVE_POP_UP + 1;
}

// Unlike the two queries above, this one tests the move kind alone, not the cover state.
bool human_blind_firing(const human* h) {
  return h && h->move_kind >= HUMAN_COVER_MOVE_BLIND_FIRST && h->move_kind <= HUMAN_COVER_MOVE_BLIND_LAST;
}
