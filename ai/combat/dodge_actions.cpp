/*
 * Lets an NPC evade danger with sideways clips, steps without a clip, a spin holding an off-hand
 * item, or a crouch behind a riot shield. Planning tests the refusals and writes the threat, clip
 * and destination into the planner step. When the plan is adopted, the threat becomes the
 * awareness target and what the move needs later goes into the NPC's combat state, because enter
 * and update get no step to read. Enter then starts the motion, and update reports running until
 * the clip, path, timer or danger is over. Timers in the combat state, plus one spin timer shared
 * by all NPCs, space the moves out.
 */
#include "ai/combat/dodge_actions.h"

#include <cmath>

#include "ai/behaviour_hooks.h"
#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "app/gameflow.h"
#include "base/message.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_root_motion.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/teams.h"
#include "services/multiplayer_services.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int ROLL_CHANCE_ABOVE = 65;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int STANCE_CROUCHED = 1;
constexpr float NAVPOINT_REACH = 5.0f;
// Compared with a squared distance, so the running spin needs the threat at least 10 m away.
constexpr float RUN_SPIN_MIN_SQUARED = 100.0f;
constexpr float RUN_DONE_SQUARED = 0.0625f;  // 0.25 m
constexpr int32_t STANCE_HOLD_MIN_MS = 1000;
constexpr int32_t STANCE_HOLD_MAX_MS = 1500;
constexpr int32_t MOVE_HOLD_MIN_MS = 3000;
constexpr int32_t MOVE_HOLD_MAX_MS = 5000;
// A side step that cannot start sets this longer hold, 5 to 8 seconds instead of the 3 to 5 after
// a started dodge.
constexpr int32_t MOVE_HOLD_FAIL_MIN_MS = 5000;
constexpr int32_t MOVE_HOLD_FAIL_MAX_MS = 8000;
constexpr int32_t SIDE_STEP_MS = 1500;
constexpr int32_t RUN_STEP_MS = 2000;

npc_ai_info* ai_of(npc* n) { return n ? n->ai_info : nullptr; }

// The riot-shield carriers (their off-hand item is the shield).
bool holds_riot_shield(const npc* n) { return (n->human_flags[0] & HUMAN_F0_RIOT_SHIELD) != 0; }

// The sub state is read as the gait and compared with GAIT_WALK and GAIT_RUN; anything below
// GAIT_WALK counts as not walking.
int gait_of(const npc* n) { return n->action_sub_state; }

// Null when the goal has no target or the target's handle does not resolve to a human. Callers
// must test it before using the position.
human* threat_of(const ai_goal_context& goal) { return goal.target ? human_from_handle(goal.target->handle) : nullptr; }

// A projectile danger is still listed in the hazard facts.
bool projectile_danger_listed(const ai_awareness* a) {
  // One live projectile is enough. Entries whose handle resolves to something else are passed
  // over.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_HAZARD); e; e = ai_awareness_next_entry(a, e))
    if (projectile_from_object(object_from_handle(e->handle))) return true;
  return false;
}

// Drops the height and scales to length 1. A vector shorter than 0.0001 horizontally becomes zero
// instead of dividing by almost nothing, so a later dot product with it gives 0.
vector3 horizontal_unit(const vector3& v) {
  vector3 h{v.x, 0.0f, v.z};
  const float l = vector3_length(h);
  return l > 0.0001f ? h * (1.0f / l) : vector3{0.0f, 0.0f, 0.0f};
}

// Compares headings only, so height differences do not count. With a limit of 0.866, a threat 20
// degrees off the nose gives 0.94 and passes, while one at 45 degrees gives 0.71 and fails. A
// threat straight overhead gives 0 and fails every positive limit.
bool within_forward(const npc* n, const human* threat, float cos_limit) {
  const vector3 to = horizontal_unit(threat->position - n->position);
  return vector3_dot(horizontal_unit(n->orientation.forward), to) >= cos_limit;
}

// The side axis of a threat: up x direction to it.
vector3 side_axis(const npc* n, const human* threat) {
  // A threat along +z gives the axis +x. The axis has no height part, so dot products with it
  // measure only how far something lies to the side of the line to the threat.
  return vector3_cross(vector3{0.0f, 1.0f, 0.0f}, horizontal_unit(threat->position - n->position));
}

// Zero counts as positive, so a side step gets a direction even when the danger lies exactly on
// the line to the threat.
float sign_of(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The step records the threat in its first object slot, the animation in its first word and the
// destination in its position.
void record(ai_step_context& step, const human* threat, int anim, const vector3& destination) {
  step.objects[0] = threat ? threat->handle : OBJECT_HANDLE_NONE;
  step.words[0] = anim;
  step.position = destination;
}

// The recorded threat becomes the awareness target (list 5) with the aim mode.
void target_threat(npc* n, const ai_step_context& step, int aim_mode) {
  // A step recorded without a threat leaves the current target as it is.
  if (step.objects[0] == OBJECT_HANDLE_NONE) return;
  ai_awareness_set_target(&n->ai_info->awareness, step.objects[0], AI_AW_FIRST_CONTACT, -1, aim_mode, -1);
}

void keep_alert(npc* n) { human_refresh_alert_timer(n, 0, true); }

// Focus on the awareness target and look at it (forced), focus state 5.
void face_threat(npc* n, int aim_mode) {
  // Works on the target that target_threat set when the plan was adopted, so adoption has to come
  // before enter. Without a target the aim mode and look state are still set, but no object is
  // looked at.
  ai_awareness* a = &n->ai_info->awareness;
  ai_set_aim_mode(a, -1, aim_mode);
  if (object* focus = ai_awareness_current_target(a)) ai_look_at_object(a, focus, false, 0.0f, true);
  ai_set_look_state(a, AI_LOOK_OBJECT_AIMING, aim_mode, -1);
}

void lock(npc* n) { ai_planner_set_lock(&n->ai_info->planner, true); }

// The common end of the dodges that play a clip or move: it holds the stance for 1 to 1.5 seconds
// and reports the action as done.
int finish(npc* n) {
  timestamp_set_random(n->ai_info->combat.stance_time, STANCE_HOLD_MIN_MS, STANCE_HOLD_MAX_MS);
  return AI_STATUS_DONE;
}

// A character whose animation set lacks the dodge's clip cannot play it: the dodge would end at once
// where the NPC stands. One without an animation set yet (no rig streamed in) is not held back.
bool dodge_clip_missing(npc* n, int anim) {
  const anim_controller* c = human_anim_controller(n);
  return c && c->current_set && anim_controller_find_anim(c, anim, c->anim_group) < 0;
}

// False when there is no controller or the clip is refused. The sideways dodge then skips the
// alignment, and update ends the action once it finds the group not playing.
bool play_dodge(npc* n, int anim) {
  anim_controller* c = human_anim_controller(n);
  return c && anim_play_action(c, anim, DODGE_ANIM_GROUP, DODGE_ANIM_FLAGS, 1.0f, 1.0f) >= 0;
}

// The clip's root carries the body: the slot's root lands on the checked point (the ground keeps its
// height), so the dodge ends there.
void land_dodge(npc* n, const vector3& point) {
  if (anim_controller* c = human_anim_controller(n))
    anim_controller_align_position(DODGE_ANIM_GROUP, c, n->position, n->orientation, point.x, n->position.y, point.z,
                                   -1.0f);
}

// Once the clip is over its slot no longer holds the body on the landing (a slot left fading or
// held would otherwise pin the NPC there).
void release_dodge(npc* n) {
  anim_controller* c = human_anim_controller(n);
  if (anim_slot* s = c ? anim_controller_get_slot(DODGE_ANIM_GROUP, c) : nullptr)
    s->flags &= ~ANIM_SLOT_ALIGN_TRANSLATION;
}

// The common refusals of the dodges: -2 goes on, -1 refuses, 0 is free (no human threat).
int common_gate(npc* n, const ai_goal_context& goal, bool check_covering) {
  // These refusals come before the test for a threat, so a shield carrier or an NPC still in its
  // dodge hold gets -1 even when the goal has no human target. -2 is only a signal to the caller
  // and must not be returned as a cost.
  if (!ai_of(n) || holds_riot_shield(n) || ai_timer_running(n->ai_info->combat.dodge_time)) return -1;
  if (!threat_of(goal)) return 0;
  if (check_covering && ai_covering_fire_partner(n->ai_info)) return -1;
  return -2;
}

// The null test keeps a context without a goal from matching when the class lookup also yields
// null.
bool goal_is(const ai_goal_context& goal, const char* class_name) {
  return goal.goal && goal.goal == ai_goal_of_class(class_name);
}

// In a multiplayer mode without teams nobody counts as allied, whatever the team fields say.
bool allied_with_player_side(const npc* n) {
  if (game_is_multiplayer() && !multiplayer_services_get().multi_mode_is_team_mode()) return false;
  return teams_are_allied(n->team, TEAM_VIZ);
}

}  // namespace

// Every dodge needs the NPC on its feet in the open and gives both dodge tokens.
const ai_world_state DODGE_NEEDS = ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                                      WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY});
// As both tokens are given whatever the danger was, an action that must know which one is wanted
// has to look at the goal's desired state, as the shield cover does.
const ai_world_state DODGE_GIVES = ai_world_state_of({WS_DODGED, WS_PROJECTILE_DODGED});

// Side 0 is left and 1 is right. The sum relies on each RIGHT clip's number following its LEFT
// one. Allies of TEAM_VIZ roll when crouched and sometimes when standing; others have only the
// standing step, so crouched they get -1 and the dodge is refused.
int dodge_choose_anim(const npc* n, int side) {
  if (!n || (side != 0 && side != 1)) return -1;
  const bool crouched = n->crouch_state >= STANCE_CROUCHED;
  if (allied_with_player_side(n)) {
    if (crouched) return DODGE_ANIM_ROLL_LEFT + side;
    // Draws above 65 roll, which is about one in three. The result can differ between calls, so
    // the planner step must keep the clip that was chosen: its landing is the one that was
    // checked.
    return random_int_range(0, 99) > ROLL_CHANCE_ABOVE ? DODGE_ANIM_ROLL_LEFT + side : DODGE_ANIM_STAND_LEFT + side;
  }
  return crouched ? -1 : DODGE_ANIM_STAND_LEFT + side;
}

vector3 dodge_anim_landing(const npc* n, int anim) {
  // The clip's whole root displacement, turned by the NPC's orientation, as the root-motion pass
  // will carry the body.
  const anim_controller* c = human_anim_controller(n);
  // A row that is a blend tree has no single image to read a displacement from, so it falls
  // through to the fixed offsets below, as does a missing controller, row or image.
  const int row_index = c ? anim_controller_find_anim(c, anim, c->anim_group) : -1;
  const anim_action_info* row = row_index >= 0 ? anim_action_info_get(row_index) : nullptr;
  const anim_image* image = row && !(row->flags & ANIM_ROW_BLEND_TREE) ? anim_get_image(row->anim_index) : nullptr;
  // The total displacement is in the clip's own axes. Without the rotation the landing would be
  // right only for an NPC in the unrotated orientation.
  if (image) return n->position + vector3_rotated(image->root_translation_total, n->orientation);
  // A character without the clip (no animation set yet) lands where each dodge is meant to end: metres
  // along its right and forward axes.
  float right = 0.0f, forward = 0.0f;
  switch (anim) {
    case DODGE_ANIM_ROLL_LEFT: right = -3.0f; break;
    case DODGE_ANIM_ROLL_RIGHT: right = 3.0f; break;
    case DODGE_ANIM_STAND_LEFT: right = -1.5f; break;
    case DODGE_ANIM_STAND_RIGHT: right = 1.5f; break;
    // The running clips go forward as well: 2.5 m aside and 2 m ahead end about 3.2 m from the
    // start.
    case DODGE_ANIM_RUN_LEFT:
      right = -2.5f;
      forward = 2.0f;
      break;
    case DODGE_ANIM_RUN_RIGHT:
      right = 2.5f;
      forward = 2.0f;
      break;
    // Any other clip leaves both offsets at zero, so the landing is where the NPC stands.
    default: break;
  }
  return n->position + n->orientation.right * right + n->orientation.forward * forward;
}

// One timer for all NPCs: when one adopts a spin, the others are held off too. It is returned by
// reference so that planning can test it and adoption can set it.
timestamp& dodge_spin_time() {
  static timestamp spin;
  return spin;
}

// Looks the row up once and remembers the result, even a failed one, so the message appears once
// and not at every spin. A reset forgets the result and returns null; the next plain call searches
// again.
const item_info* dodge_spin_item(bool reset) {
  static bool looked_up = false;
  static const item_info* row = nullptr;
  if (reset) {
    looked_up = false;
    row = nullptr;
    return nullptr;
  }
  if (!looked_up) {
    looked_up = true;
    const item_info* (*find)(const char*) = character_services_get().item_info_find;
    row = find ? find("gutter_col_dummy") : nullptr;
    if (!row) msg_set("spin deflect: the item table has no \"gutter_col_dummy\" row");
  }
  return row;
}

// ---- the animated dodges ----

dodge_sideways_anim_action::dodge_sideways_anim_action() : dodge_sideways_anim_action("dodge sideways anim") {}

// The running clip dodge passes its own name through here and inherits adoption, enter and update,
// so a change to those affects both actions.
dodge_sideways_anim_action::dodge_sideways_anim_action(const char* display_name)
    : ai_action(display_name, DODGE_NEEDS, DODGE_GIVES) {
  flags |= AI_ACTION_HAS_ENTER;
}

int dodge_sideways_anim_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                          const ai_plan_node*) {
  // Runners of this team are left to dodge_run_anim_action, which accepts only them.
  if (n && n->team == TEAM_VURUREDO && gait_of(n) == GAIT_RUN) return -1;
  const int gate = common_gate(n, goal, true);
  if (gate != -2) return gate;
  human* threat = threat_of(goal);
  if (!within_forward(n, threat, DODGE_COS_30)) return -1;
  // The goal's destination is used as the place of the danger, not as somewhere to go.
  const vector3 to_danger = horizontal_unit(goal.destination - n->position);
  // Danger on the NPC's right gives 0, a dodge to the left. Danger straight ahead gives a dot
  // product of 0 and so a dodge to the right.
  const int side = vector3_dot(n->orientation.right, to_danger) > 0.0f ? 0 : 1;
  const int anim = dodge_choose_anim(n, side);
  if (anim < 0 || dodge_clip_missing(n, anim)) return -1;
  // The landing is checked now and stored with the step, so that enter can pin the clip's root to
  // this same point.
  const vector3 landing = dodge_anim_landing(n, anim);
  if (!ai_check_step_destination(n, landing, nullptr)) return -1;
  record(step, threat, anim, landing);
  return DODGE_SIDEWAYS_ANIM_COST;
}

void dodge_sideways_anim_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!ai_of(n)) return;
  // The hold starts at adoption, so a dodge that is adopted but then fails still uses it up.
  timestamp_set_random(n->ai_info->combat.dodge_time, DODGE_HOLD_MIN_MS, DODGE_HOLD_MAX_MS);
  n->ai_info->combat.dodge_anim = step.words[0];
  n->ai_info->combat.dodge_point = step.position;  // the checked landing
  target_threat(n, step, AI_AIM_WEAPON);
}

// Expects the clip and landing from on_plan_adopted. The walk is stopped before the clip starts so
// that path movement does not compete with the clip's root motion. DONE means only that the entry
// is complete; update reports the end of the clip.
int dodge_sideways_anim_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  combat.burst_rounds = 0;
  ai_stop_moving(n->ai_info);
  keep_alert(n);
  face_threat(n, AI_AIM_WEAPON);
  if (play_dodge(n, combat.dodge_anim)) land_dodge(n, combat.dodge_point);
  lock(n);
  timestamp_set_random(combat.move_hold_time, MOVE_HOLD_MIN_MS, MOVE_HOLD_MAX_MS);
  return AI_STATUS_DONE;
}

int dodge_sideways_anim_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  if (human_action_group_playing(n, DODGE_ANIM_GROUP)) return AI_STATUS_RUNNING;
  // The landing pin must go before the action ends, or the slot could go on holding the body
  // there.
  release_dodge(n);
  return finish(n);
}

dodge_run_anim_action::dodge_run_anim_action() : dodge_sideways_anim_action("dodge run anim") {}

// Only for TEAM_VURUREDO above a walk, and with its own tests instead of common_gate.
int dodge_run_anim_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                     const ai_plan_node*) {
  if (!ai_of(n) || n->team != TEAM_VURUREDO || gait_of(n) <= GAIT_WALK) return -1;
  if (ai_timer_running(n->ai_info->combat.dodge_time)) return -1;
  human* threat = threat_of(goal);
  if (!threat) return 0;
  if (!within_forward(n, threat, DODGE_COS_30)) return -1;
  const vector3 axis = side_axis(n, threat);
  const vector3 to_danger = horizontal_unit(goal.destination - n->position);
  // The side is measured against the line to the threat, not the NPC's right. With the threat
  // along +z the axis is +x, so danger at x = +1 gives a positive product and a run to the left.
  // Within the narrow forward cone the two measures nearly agree.
  const int anim = vector3_dot(to_danger, axis) > 0.0f ? DODGE_ANIM_RUN_LEFT : DODGE_ANIM_RUN_RIGHT;
  if (dodge_clip_missing(n, anim)) return -1;
  const vector3 landing = dodge_anim_landing(n, anim);
  if (!ai_check_step_destination(n, landing, nullptr)) return -1;
  record(step, threat, anim, landing);
  return DODGE_RUN_ANIM_COST;
}

// ---- the side step without animation ----

dodge_sideways_noanim_action::dodge_sideways_noanim_action()
    : ai_action("dodge sideways noanim", DODGE_NEEDS, DODGE_GIVES) {
  flags |= AI_ACTION_HAS_ENTER;
}

int dodge_sideways_noanim_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                            const ai_plan_node*) {
  // Runners are left to the running side step, which goes forward as well.
  if (n && gait_of(n) >= GAIT_RUN) return -1;
  const int gate = common_gate(n, goal, true);
  if (gate != -2) return gate;
  human* threat = threat_of(goal);
  const vector3 s = side_axis(n, threat);
  // How many metres the danger lies to the side of the line to the threat; the next value is how
  // far the current movement goes to that same side.
  const float c = vector3_dot(goal.destination - n->position, s);
  const float e = vector3_dot(n->move_direction, s);
  // Refused when the danger is clearly to one side and the NPC is already moving toward it. With c
  // = 1.2 and e = 0.5 it is refused; with c = 0.4 it goes on.
  if (std::fabs(c) > 0.7f && c * e > 0.0f) return -1;
  // A walker carries on to the side it is already moving to, while one not walking steps away from
  // the danger. For c = 0.4 and e = 0.5 the walker goes to the positive side, the other to the
  // negative.
  const float sign = gait_of(n) == GAIT_WALK ? sign_of(e) : -sign_of(c);
  const vector3 destination = n->position + s * (sign * DODGE_SIDE_STEP);
  if (!ai_check_step_destination(n, destination, nullptr)) return -1;
  // -1 marks a step without a clip.
  record(step, threat, -1, destination);
  return DODGE_SIDEWAYS_NOANIM_COST;
}

void dodge_sideways_noanim_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!ai_of(n)) return;
  timestamp_set_random(n->ai_info->combat.dodge_time, DODGE_HOLD_MIN_MS, DODGE_HOLD_MAX_MS);
  target_threat(n, step, AI_AIM_WEAPON);
  n->ai_info->combat.dodge_point = step.position;
}

// Looks for a way to the dodge point through the nearest foot cell or the nearest navpoint,
// whichever is closer. The firing and look state change only after the move was accepted, so a
// failed entry alters just the move hold.
int dodge_sideways_noanim_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  nav_handle cell_handle = NAV_HANDLE_NONE;
  vector3 on_cell = combat.dodge_point;
  nav_cell* cell =
      nav_find_nearest_cell(combat.dodge_point, NAV_MESH_FOOT, &cell_handle, true, NAV_ALLOW_ALL, &on_cell);
  float point_squared = 0.0f;
  navpoint* point = navpoint_find_nearest(combat.dodge_point, &point_squared);
  // A navpoint more than 5 m from the dodge point does not count as a way there.
  if (point && point_squared > NAVPOINT_REACH * NAVPOINT_REACH) point = nullptr;
  const bool use_point = point && (!cell || point_squared < vector3_distance_squared(on_cell, combat.dodge_point));
  if (!cell && !use_point) {
    timestamp_set_random(combat.move_hold_time, MOVE_HOLD_FAIL_MIN_MS, MOVE_HOLD_FAIL_MAX_MS);
    return AI_STATUS_FAILED;
  }
  // Stays unset when the navpoint wins, and the path request then gets no cell hint. The
  // destination is the dodge point in both cases.
  nav_cell_handle hint;
  if (cell && !use_point) {
    // The 64-bit handle is split into its low and high halves: 0x0000000200000005 gives 5 and 2.
    hint.words[0] = static_cast<int32_t>(cell_handle & 0xffffffff);
    hint.words[1] = static_cast<int32_t>(cell_handle >> 32);
  }
  const int moved = ai_move_by_path(n->ai_info, combat.dodge_point, hint.valid() ? &hint : nullptr, GAIT_RUN, -1);
  if (ai_move_result_to_status(moved) == AI_STATUS_FAILED) {
    timestamp_set_random(combat.move_hold_time, MOVE_HOLD_FAIL_MIN_MS, MOVE_HOLD_FAIL_MAX_MS);
    return AI_STATUS_FAILED;
  }
  timestamp_set_random(combat.move_hold_time, MOVE_HOLD_MIN_MS, MOVE_HOLD_MAX_MS);
  combat.burst_rounds = 0;
  keep_alert(n);
  face_threat(n, AI_AIM_WEAPON);
  lock(n);
  timestamp_set(combat.action_time, SIDE_STEP_MS);
  return AI_STATUS_DONE;
}

int dodge_sideways_noanim_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  // Arriving and losing the path look alike here: either ends the step, as does the 1.5 second
  // limit if the NPC is held up on the way.
  const bool moving = n->move_mode == HUMAN_MODE_PATH && human_has_path(n);
  if (timestamp_elapsed(n->ai_info->combat.action_time) || !moving) return finish(n);
  return AI_STATUS_RUNNING;
}

// ---- the running side step ----

dodge_run_noanim_action::dodge_run_noanim_action() : ai_action("dodge run noanim", DODGE_NEEDS, DODGE_GIVES) {
  flags |= AI_ACTION_HAS_ENTER;
}

int dodge_run_noanim_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                       const ai_plan_node*) {
  if (!ai_of(n) || gait_of(n) != GAIT_RUN) return -1;
  human* threat = threat_of(goal);
  if (!threat) return 0;
  const float d = vector3_distance_xz(n->position, threat->position);
  if (!within_forward(n, threat, DODGE_COS_30)) return -1;
  // The step must not carry the NPC too close: its forward part has to fit within the given share
  // of the distance to the threat.
  if (d * DODGE_RUN_NEAR_SHARE < DODGE_RUN_FORWARD) return -1;
  const vector3 to = horizontal_unit(threat->position - n->position);
  const vector3 s = side_axis(n, threat);
  const bool danger_positive = vector3_dot(goal.destination - n->position, s) > 0.0f;
  // Forward toward the threat and to the side away from the danger. Danger exactly on the line is
  // not positive, so the step then goes to the positive side.
  const vector3 destination =
      n->position + to * DODGE_RUN_FORWARD + s * (danger_positive ? -DODGE_RUN_SIDE : DODGE_RUN_SIDE);
  if (!ai_check_step_destination(n, destination, nullptr)) return -1;
  record(step, threat, -1, destination);
  return DODGE_RUN_NOANIM_COST;
}

void dodge_run_noanim_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!ai_of(n)) return;
  // Kept in action_position, not in dodge_point as with the other dodges; enter and update both
  // steer by it.
  n->ai_info->combat.action_position = step.position;
  target_threat(n, step, AI_AIM_AUTOMATIC);
}

int dodge_run_noanim_action::enter(npc* n, const ai_action*) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  // The direction is fixed once here and no path is followed, so update has to notice when the NPC
  // has gone past the point.
  const vector3 direction = horizontal_unit(n->ai_info->combat.action_position - n->position);
  ai_move_direct(direction, n->ai_info, GAIT_RUN, -1, n->desired_speed);
  face_threat(n, AI_AIM_LOOK);
  lock(n);
  timestamp_set(n->ai_info->combat.action_time, RUN_STEP_MS);
  return AI_STATUS_DONE;
}

int dodge_run_noanim_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  const vector3 rest = n->ai_info->combat.action_position - n->position;
  // Compares the way still to go with the actual movement. Once the NPC passes the point or is
  // pushed well off its line the product drops below the limit. An NPC that has stopped gives 0
  // and ends the step too.
  const bool passed = vector3_dot(horizontal_unit(rest), horizontal_unit(n->move_direction)) < DODGE_COS_30;
  // The remaining distance ignores height: 0.2 m by 0.1 m left gives 0.05, below 0.0625, and
  // counts as arrived.
  if (timestamp_elapsed(n->ai_info->combat.action_time) || passed ||
      vector3_length_squared(vector3{rest.x, 0.0f, rest.z}) < RUN_DONE_SQUARED)
    return finish(n);
  return AI_STATUS_RUNNING;
}

// ---- the spin ----

spin_deflect_action::spin_deflect_action() : ai_action("spin deflect", DODGE_NEEDS, DODGE_GIVES) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int spin_deflect_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                   const ai_plan_node*) {
  if (!ai_of(n) || n->team != TEAM_VURUREDO) return -1;
  // Both holds must have run out: the one shared by all NPCs and this NPC's own.
  if (ai_timer_running(dodge_spin_time()) || ai_timer_running(n->ai_info->combat.dodge_time)) return -1;
  const weapon* w = weapon_from_object(human_get_weapon(n));
  if (!w || !w->winfo || w->winfo->weapon_class != WEAPON_CLASS_MELEE_GUTTER) return -1;
  if (goal_is(goal, "dodge_projectile_goal")) {
    // For this goal the vehicle slot carries the incoming projectile. Anything that is not a
    // projectile, or whose weapon can damage structures, cannot be deflected.
    const object* p = goal.vehicle;
    const projectile* shot = p && p->type == OBJECT_TYPE_ITEM && p->subtype == OBJECT_SUBTYPE_PROJECTILE
                                 ? projectile_from_object(const_cast<object*>(p))
                                 : nullptr;
    if (!shot || weapon_info_can_damage_structures(shot->winfo)) return -1;
  }
  human* threat = threat_of(goal);
  if (!threat) return 0;
  if (!within_forward(n, threat, DODGE_COS_45)) return -1;
  const ai_goal* current = n->ai_info->planner.current_goal;
  // The running spin is only for an NPC that is following a path under one of these two goals with
  // the threat at least 10 m away. At 8 m the squared distance is 64, so it spins on the spot.
  const bool pursuing =
      current && (current == ai_goal_of_class("advance_goal") || current == ai_goal_of_class("melee_goal"));
  const bool run = pursuing && n->move_mode == HUMAN_MODE_PATH && human_has_path(n) &&
                   vector3_distance_squared(n->position, threat->position) >= RUN_SPIN_MIN_SQUARED;
  const int anim = run ? DODGE_ANIM_RUN_SPIN : DODGE_ANIM_SPIN;
  if (dodge_clip_missing(n, anim)) return -1;
  // The spin has no landing to check, so the NPC's own position is recorded.
  record(step, threat, anim, n->position);
  return SPIN_DEFLECT_COST;
}

void spin_deflect_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!ai_of(n)) return;
  // Setting the shared timer at adoption keeps other NPCs from planning a spin while this one is
  // about to start.
  timestamp_set_random(dodge_spin_time(), SPIN_GLOBAL_MIN_MS, SPIN_GLOBAL_MAX_MS);
  timestamp_set_random(n->ai_info->combat.dodge_time, SPIN_DODGE_HOLD_MIN_MS, SPIN_DODGE_HOLD_MAX_MS);
  target_threat(n, step, AI_AIM_WEAPON);
  n->ai_info->combat.dodge_anim = step.words[0];
}

int spin_deflect_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  object* focus = ai_awareness_current_target(&n->ai_info->awareness);
  human* focus_human = focus ? human_from_handle(focus->handle) : nullptr;
  // Tested before anything is changed, since the standing spin needs a human to turn to.
  if (!focus_human) return AI_STATUS_FAILED;
  keep_alert(n);
  const int anim = n->ai_info->combat.dodge_anim;
  // The running spin keeps its path and heading; only the standing one stops and turns to the
  // target.
  if (anim != DODGE_ANIM_RUN_SPIN) {
    ai_stop_moving(n->ai_info);
    human_face_point(n, focus_human->position);
  }
  play_dodge(n, anim);
  lock(n);
  timestamp_set_random(n->ai_info->combat.move_hold_time, MOVE_HOLD_MIN_MS, MOVE_HOLD_MAX_MS);
  // When the action follows itself, exit has left the off-hand item in place, so a second one must
  // not be created.
  if (previous == this) return AI_STATUS_DONE;
  const item_info* dummy = dodge_spin_item();
  if (!dummy || !human_create_off_hand_item(n, dummy)) return AI_STATUS_FAILED;
  return AI_STATUS_DONE;
}

int spin_deflect_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  keep_alert(n);
  if (human_action_group_playing(n, DODGE_ANIM_GROUP)) return AI_STATUS_RUNNING;
  return finish(n);
}

int spin_deflect_action::exit(npc* n, const ai_action* next) {
  // The counterpart of the item made in enter. It stays when the same action comes next, because
  // enter then skips creating it.
  if (n && next != this) human_remove_off_hand_item(n);
  return AI_STATUS_DONE;
}

// ---- the riot shield ----

shield_cover_action::shield_cover_action() : ai_action("dodge shield cover", DODGE_NEEDS, DODGE_GIVES) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

// Needs the shield that makes common_gate refuse, and a missing threat gives -1 here, not 0.
int shield_cover_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                   const ai_plan_node*) {
  if (!ai_of(n) || !holds_riot_shield(n)) return -1;
  // The dodge hold blocks only this goal; under another goal, such as one for a projectile, the
  // shield can go up at once.
  if (goal_is(goal, "dodge_goal") && ai_timer_running(n->ai_info->combat.dodge_time)) return -1;
  human* threat = threat_of(goal);
  if (!threat) return -1;
  record(step, threat, -1, n->position);
  return SHIELD_COVER_COST;
}

void shield_cover_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (ai_of(n)) target_threat(n, step, AI_AIM_AUTOMATIC);
}

int shield_cover_action::enter(npc* n, const ai_action* previous) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  // Re-entry after itself leaves the NPC as it is, already stopped and asked to crouch.
  if (previous != this) {
    ai_stop_moving(n->ai_info);
    human_set_crouch_request(n, true);
  }
  return AI_STATUS_DONE;
}

int shield_cover_action::update(npc* n) {
  if (!ai_of(n)) return AI_STATUS_FAILED;
  const ai_goal* goal = n->ai_info->planner.current_goal;
  // Ends by itself only when the goal wants a projectile dodged and none is listed any more. Under
  // other goals it keeps engaging the target and reports running until something else ends it.
  if (goal && ai_world_state_has(goal->desired, WS_PROJECTILE_DODGED) &&
      !projectile_danger_listed(&n->ai_info->awareness))
    return AI_STATUS_DONE;
  combat_engage_target(n, false);
  return AI_STATUS_RUNNING;
}

int shield_cover_action::exit(npc* n, const ai_action* next) {
  // The hold counts from the end of the cover, not from adoption as with the clip dodges, so a
  // long stay behind the shield does not use it up.
  if (ai_of(n) && next != this)
    timestamp_set_random(n->ai_info->combat.dodge_time, DODGE_HOLD_MIN_MS, DODGE_HOLD_MAX_MS);
  return AI_STATUS_DONE;
}
