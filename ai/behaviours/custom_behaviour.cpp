/*
 * Gives an NPC a scripted behaviour and carries it out. The writers fill four fields of the AI
 * record, the two goal evaluators turn the stored kind into a priority, and an action's cost
 * accepts or refuses that kind. A running action copies what it needs into the shared `custom`
 * state and steps through it on later updates, so the assignment can be overwritten while the
 * action still runs. Enter does its start-up work only when the previous action is a different
 * one, and a target handle is resolved again whenever it is needed.
 */
#include "ai/behaviours/custom_behaviour.h"

#include <cmath>

#include "ai/behaviours/scripted_steps.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/look_state.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "world/world.h"

namespace {

// Indexed directly by kind, so the order is fixed: the 11 entries cover kinds 0 to 10. Raising
// CUSTOM_KIND_LAST needs a new entry here, or the name lookup reads past the end. The negative
// animation kinds have no name.
const char* const CUSTOM_KIND_NAMES[] = {
    "none",          "trapped in building", "trapped in jail",  "vururedo lookout", "plant bomb",     "old coot ramble",
    "tech response", "look at object",      "turn and animate", "follow wounded",   "activity intro",
};

constexpr int32_t ANIMATION_FIRST = 322;
constexpr int32_t ANIMATION_LAST = 982;
constexpr int TURN_STOP_FRAMES = 3;
constexpr int INTRO_STOP_FRAMES = 9;

// Raised by both writers and never lowered. Clearing an assignment, or assigning kind 0, leaves it
// unchanged.
int g_assignments = 0;

// A null character or one without an AI record reads as unassigned, which lets the goal evaluators
// skip their own null checks.
int32_t kind_of(const npc* n) { return n && n->ai_info ? n->ai_info->scripted_mode : CUSTOM_KIND_NONE; }

// The assignment's target, or null. A target handle that went stale ends the behaviour: the
// assignment is cleared so that nothing acts on whatever object takes the handle's place.
object* resolve_target(npc* n) {
  // Neither the character nor its AI record is checked here; callers must have both. After a null
  // result the kind is 0, so the costs that test for a kind refuse the character too.
  npc_ai_info* info = n->ai_info;
  object* target = object_from_handle(info->scripted_object);
  if (!target) custom_behaviour_clear(info);
  return target;
}

bool anim_active(npc* n, int32_t anim) { return anim >= 0 && human_anim_action_running(n, anim); }

// Within the tolerance (radians) of the stored facing.
bool turned_within(const npc* n, const vector3& direction, float radians) {
  return custom_facing_within(n, direction, std::cos(radians));
}

bool new_step(const ai_action* self, const ai_action* previous) { return previous != self; }

}  // namespace

const char* custom_behaviour_kind_name(int32_t kind) {
  return kind >= 0 && kind <= CUSTOM_KIND_LAST ? CUSTOM_KIND_NAMES[kind] : nullptr;
}

// ---- the writers ----

bool custom_behaviour_assign(npc* n, int32_t kind, object_handle target, int32_t parameter, int32_t parameter_2) {
  // All checks come before the first write, so a refused call leaves the earlier assignment
  // intact. The target is not checked here; the actions find a stale handle when they resolve it.
  if (!n || !n->ai_info || kind < CUSTOM_KIND_FIRST || kind > CUSTOM_KIND_LAST) return false;
  npc_ai_info* info = n->ai_info;
  info->scripted_mode = kind;
  info->scripted_object = target;
  info->scripted_value = parameter;
  info->scripted_value_2 = parameter_2;
  if (kind != CUSTOM_KIND_NONE) ++g_assignments;
  ai_planner_request_replan(&info->planner);
  return true;
}

bool custom_behaviour_play_animation(npc* n, int32_t action, bool turn_to_player) {
  if (!n || !n->ai_info || action < ANIMATION_FIRST || action > ANIMATION_LAST) return false;
  npc_ai_info* info = n->ai_info;
  info->scripted_mode = turn_to_player ? CUSTOM_KIND_ANIMATE_TURNED : CUSTOM_KIND_ANIMATE_IN_PLACE;
  info->scripted_object = OBJECT_HANDLE_NONE;
  info->scripted_value = action;
  info->scripted_value_2 = -1;
  ++g_assignments;
  return true;
}

void custom_behaviour_clear(npc_ai_info* info) {
  if (!info) return;
  info->scripted_mode = CUSTOM_KIND_NONE;
  info->scripted_object = OBJECT_HANDLE_NONE;
  info->scripted_value = info->scripted_value_2 = -1;
}

bool custom_behaviour_assigned(const npc* n) { return kind_of(n) != CUSTOM_KIND_NONE; }

int custom_behaviour_assignments_made() { return g_assignments; }

// ---- the goals ----

int custom_animation_goal_evaluate(npc* n) {
  // Shares no kind with the other evaluator (-3 and -2 here, 1 to 10 there), so a single
  // assignment raises at most one of the two goals.
  const int32_t kind = kind_of(n);
  return kind == CUSTOM_KIND_ANIMATE_IN_PLACE || kind == CUSTOM_KIND_ANIMATE_TURNED ? CUSTOM_ANIMATION_PRIORITY : -1;
}

int custom_behavior_goal_evaluate(npc* n) {
  const int32_t kind = kind_of(n);
  if (kind == CUSTOM_KIND_PLANT_BOMB) return CUSTOM_PLANT_BOMB_PRIORITY;
  return kind >= 1 && kind <= CUSTOM_KIND_LAST ? CUSTOM_BEHAVIOR_PRIORITY : -1;
}

bool custom_behaviour_goals_install() {
  const ai_goal_hooks animation{[](npc* n, const ai_world_state&) { return custom_animation_goal_evaluate(n); },
                                nullptr, nullptr};
  const ai_goal_hooks behavior{[](npc* n, const ai_world_state&) { return custom_behavior_goal_evaluate(n); }, nullptr,
                               nullptr};
  // The second row is set only if the first succeeded, so false can mean that neither or just the
  // animation goal was installed.
  return ai_goal_hooks_set(ai_goal_row_find("custom_animation_goal"), animation) &&
         ai_goal_hooks_set(ai_goal_row_find("custom_behavior_goal"), behavior);
}

// ---- shared steps ----

vector3 custom_flat_direction(const vector3& from, const vector3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // The negated comparison also catches NaN, which fails every comparison. The finite test catches
  // an overflowed length, which would otherwise divide down to zero or NaN. For a normal input, an
  // offset of (3, 5, 4) has length 5 and gives (0.6, 0, 0.8).
  if (!(length > 1e-4f) || !std::isfinite(length)) return CUSTOM_DEFAULT_DIRECTION;
  return vector3{dx / length, 0.0f, dz / length};
}

bool custom_facing_within(const npc* n, const vector3& direction, float cos_angle) {
  if (!n) return false;
  // Passing the origin as the start makes the helper flatten and normalise a plain vector. With
  // both sides at unit length the dot product is the cosine of the angle between them, and a
  // larger cosine means a smaller angle: against 0.866 (30 degrees), 20 degrees gives 0.94 and
  // passes, 40 degrees gives 0.77 and fails.
  const vector3 forward = custom_flat_direction(vector3{0.0f, 0.0f, 0.0f}, n->orientation.forward);
  const vector3 wanted = custom_flat_direction(vector3{0.0f, 0.0f, 0.0f}, direction);
  return vector3_dot(forward, wanted) >= cos_angle;
}

void custom_face(npc* n, const vector3& direction) {
  // The turn call takes a point, not a direction, so the unit direction is added to the position:
  // a spot one unit away at the character's own height.
  if (n) human_turn_towards(n, n->position + custom_flat_direction(vector3{0.0f, 0.0f, 0.0f}, direction));
}

void custom_reset_look(npc* n) {
  if (!n || !n->ai_info) return;
  ai_look_record& look = n->ai_info->awareness.look;
  look.target_handle = OBJECT_HANDLE_NONE;
  look.idle_look_handle = OBJECT_HANDLE_NONE;
  look.look_state = AI_LOOK_NOTHING;
  look.aim_mode = AI_AIM_LOOK;
}

// ---- custom animation ----

int custom_animation_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = n->ai_info;
  const bool turned = info->scripted_mode == CUSTOM_KIND_ANIMATE_TURNED;
  const player* p = local_player_get();
  if (new_step(this, previous)) {
    ai_stop_moving(info);
    // Kept apart from the assignment so that update can tell whether the assignment still names
    // the animation that was played.
    info->custom.anim = info->scripted_value;
    if (turned && p) scripted_look_at(n, p->handle, AI_LOOK_OBJECT);
  }
  if (turned && p) {
    const vector3 to_player = custom_flat_direction(n->position, p->position);
    custom_face(n, to_player);
    // Running here means the animation has not started. The direction is worked out afresh on each
    // call, so the turn follows a moving player. With no local player the turn is skipped and the
    // animation plays at once.
    if (!custom_facing_within(n, to_player, CUSTOM_COS_30)) return AI_STATUS_RUNNING;
  }
  scripted_play(n, info->custom.anim, CUSTOM_ANIMATION_TAG, CUSTOM_ANIMATION_FLAGS);
  if (info->planner.plan) ai_planner_set_lock(&info->planner, true);
  return AI_STATUS_DONE;
}

int custom_animation_action::update(npc* n) {
  // Polls the tag given to scripted_play, not the animation's number; the two calls must use the
  // same tag.
  if (human_anim_action_running(n, CUSTOM_ANIMATION_TAG)) return AI_STATUS_RUNNING;
  npc_ai_info* info = n->ai_info;
  const int32_t kind = info->scripted_mode;
  // A new assignment made while the animation played names another action: it is kept.
  if ((kind == CUSTOM_KIND_ANIMATE_IN_PLACE || kind == CUSTOM_KIND_ANIMATE_TURNED) &&
      info->scripted_value == info->custom.anim)
    custom_behaviour_clear(info);
  return AI_STATUS_DONE;
}

int custom_animation_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

// ---- custom: look at ----

int custom_look_at_action::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_LOOK_AT ? CUSTOM_ACTION_COST : -1;
}

int custom_look_at_action::enter(npc* n, const ai_action* previous) {
  object* target = resolve_target(n);
  if (!target) return AI_STATUS_FAILED;
  npc_ai_info* info = n->ai_info;
  ai_stop_moving(info);
  // Outside the first-step test, so entering again turns the character to where the target is now,
  // while posture and look are set only once.
  custom_face(n, custom_flat_direction(n->position, target->position));
  if (new_step(this, previous)) {
    n->posture = 0;  // standing
    scripted_look_at(n, target->handle, info->scripted_value != 0 ? AI_LOOK_OBJECT_AIMING : AI_LOOK_OBJECT);
  }
  return AI_STATUS_DONE;
}

// Has no end of its own: it runs until the target is gone or another action takes over.
int custom_look_at_action::update(npc* n) { return resolve_target(n) ? AI_STATUS_RUNNING : AI_STATUS_FAILED; }

int custom_look_at_action::exit(npc* n, const ai_action* next) {
  // The assignment is left in place, unlike in the two staged actions below, so the goal keeps its
  // rating until something clears or replaces it.
  if (next != this) custom_reset_look(n);
  return AI_STATUS_DONE;
}

// ---- custom: turn animate ----

int custom_turn_animate_action::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_TURN_AND_ANIMATE ? CUSTOM_ACTION_COST : -1;
}

int custom_turn_animate_action::enter(npc* n, const ai_action* previous) {
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  object* target = resolve_target(n);
  if (!target) return AI_STATUS_FAILED;
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  // Fixed once at the start; a target that moves later does not change the turn.
  c.facing = custom_flat_direction(n->position, target->position);
  ai_stop_moving(info);
  scripted_look_at(n, target->handle, AI_LOOK_OBJECT);
  c.anim = info->scripted_value;
  c.stage = 0;
  c.timer = timestamp{};
  custom_face(n, c.facing);
  return AI_STATUS_DONE;
}

int custom_turn_animate_action::update(npc* n) {
  ai_scripted_state& c = n->ai_info->custom;
  switch (c.stage) {
    case 0:
      custom_face(n, c.facing);
      if (!turned_within(n, c.facing, CUSTOM_TURN_TOLERANCE)) return AI_STATUS_RUNNING;
      scripted_play(n, c.anim, -1, CUSTOM_TURN_ANIMATION_FLAGS);
      c.stage = 1;
      timestamp_set(c.timer, CUSTOM_TURN_SETTLE_MS);
      return AI_STATUS_RUNNING;
    case 1:
      // The settle time is a minimum, so an animation not yet reported as running cannot end the
      // stage early. A 1200 ms animation holds the stage for about 1200 ms, a 300 ms one for 500
      // ms; the 3000 ms hold follows in both cases.
      if (!timestamp_elapsed(c.timer) || anim_active(n, c.anim)) return AI_STATUS_RUNNING;
      c.stage = 2;
      timestamp_set(c.timer, CUSTOM_TURN_HOLD_MS);
      return AI_STATUS_RUNNING;
    case 2: return timestamp_elapsed(c.timer) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
    default: return AI_STATUS_FAILED;
  }
}

int custom_turn_animate_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  custom_reset_look(n);
  // Stops the animation stored at enter, because the assignment's value may already belong to a
  // newer one. For the same reason the assignment is cleared only if its kind is still this
  // action's.
  scripted_stop(n, n->ai_info->custom.anim, TURN_STOP_FRAMES);
  if (n->ai_info->scripted_mode == CUSTOM_KIND_TURN_AND_ANIMATE) custom_behaviour_clear(n->ai_info);
  return AI_STATUS_DONE;
}

// ---- custom: activity intro ----

int custom_activity_intro_action::base_cost(npc* n, const ai_goal_context&) {
  return kind_of(n) == CUSTOM_KIND_ACTIVITY_INTRO && n->voice.persona ? CUSTOM_ACTION_COST : -1;
}

int custom_activity_intro_action::enter(npc* n, const ai_action* previous) {
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  object* target = resolve_target(n);
  if (!target) return AI_STATUS_FAILED;
  npc_ai_info* info = n->ai_info;
  scripted_look_at(n, target->handle, AI_LOOK_OBJECT);
  // This kind uses both parameters: the second is the animation, the first the voice line.
  info->custom.anim = info->scripted_value_2;
  info->custom.stage = 0;
  timestamp_set(info->custom.timer, CUSTOM_INTRO_WALK_MS);
  return AI_STATUS_DONE;
}

int custom_activity_intro_action::update(npc* n) {
  npc_ai_info* info = n->ai_info;
  ai_scripted_state& c = info->custom;
  switch (c.stage) {
    case 0: {
      object* target = resolve_target(n);
      if (!target) return AI_STATUS_FAILED;
      // The target is resolved and its position passed on at each update, so the walk follows a
      // moving target. A failed move ends the action, while running out of time only ends the
      // walk.
      const int status = ai_move_result_to_status(ai_move_to(info, target->position, 1, -1, 1, nullptr));
      if (status == AI_STATUS_FAILED) return AI_STATUS_FAILED;
      if (status == AI_STATUS_RUNNING && !timestamp_elapsed(c.timer)) return AI_STATUS_RUNNING;
      // Arrived, or the walk took too long: turn and speak where it stands.
      c.stage = 1;
      ai_stop_moving(info);
      c.timer = timestamp{};
      // Taken after the walk, since the direction from the starting point would no longer be
      // right.
      c.facing = custom_flat_direction(n->position, target->position);
      return AI_STATUS_RUNNING;
    }
    case 1:
      custom_face(n, c.facing);
      if (!turned_within(n, c.facing, CUSTOM_TURN_TOLERANCE)) return AI_STATUS_RUNNING;
      c.stage = 2;
      scripted_play(n, c.anim, -1, CUSTOM_TURN_ANIMATION_FLAGS);
      if (human_play_voice_action(n, info->scripted_value, nullptr, nullptr, CUSTOM_INTRO_VOICE_PRIORITY, false, false,
                                  false, false) < 0)
        return AI_STATUS_FAILED;
      timestamp_set(c.timer, CUSTOM_INTRO_SPEAK_MS);
      return AI_STATUS_RUNNING;
    case 2:
      // Waits for the line to become the current one, for at most 10 seconds. Stage 3 then waits
      // for it to stop being current; if it never started, stage 3 finishes on its first update.
      if (timestamp_elapsed(c.timer) || n->voice_line_id == info->scripted_value) c.stage = 3;
      return AI_STATUS_RUNNING;
    case 3: return n->voice_line_id == info->scripted_value ? AI_STATUS_RUNNING : AI_STATUS_DONE;
    default: return AI_STATUS_FAILED;
  }
}

int custom_activity_intro_action::exit(npc* n, const ai_action* next) {
  if (next == this) return AI_STATUS_DONE;
  custom_reset_look(n);
  scripted_stop(n, n->ai_info->custom.anim, INTRO_STOP_FRAMES);
  if (n->ai_info->scripted_mode == CUSTOM_KIND_ACTIVITY_INTRO) custom_behaviour_clear(n->ai_info);
  return AI_STATUS_DONE;
}

// ---- custom watch player ----

int custom_watch_player_action::base_cost(npc* n, const ai_goal_context&) {
  const player* p = local_player_get();
  // Compares squares to avoid a root: an offset of (12, 0, 8) gives 208, below 225, and is
  // accepted. No assignment is consulted, and the range is not tested again while the action runs.
  return p && vector3_distance_squared(n->position, p->position) < CUSTOM_WATCH_RANGE_SQUARED ? CUSTOM_ACTION_COST : -1;
}

int custom_watch_player_action::enter(npc* n, const ai_action* previous) {
  if (!new_step(this, previous)) return AI_STATUS_DONE;
  ai_stop_moving(n->ai_info);
  if (const player* p = local_player_get()) scripted_look_at(n, p->handle, AI_LOOK_OBJECT);
  return AI_STATUS_DONE;
}

int custom_watch_player_action::update(npc* n) {
  ai_stop_moving(n->ai_info);
  const player* p = local_player_get();
  if (!p) return AI_STATUS_RUNNING;
  scripted_look_at(n, p->handle, AI_LOOK_OBJECT);
  const float dx = p->position.x - n->position.x, dz = p->position.z - n->position.z;
  // Directly above or below the player the flat direction would fall back to the default and turn
  // the character for no reason, so the facing is left alone.
  if (dx * dx + dz * dz > 0.0f) {
    const vector3 to_player = custom_flat_direction(n->position, p->position);
    // Turns the body only when it is more than about 45 degrees off; within that, only the look
    // follows the player.
    if (!turned_within(n, to_player, CUSTOM_WATCH_TOLERANCE)) custom_face(n, to_player);
  }
  return AI_STATUS_RUNNING;
}
