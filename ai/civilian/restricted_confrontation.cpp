/*
 * Takes a soldier from spotting an intruder through spoken warnings and a warning shot to treating
 * the target as an enemy. Each action prices itself in base_cost from the goal's role and level,
 * sets up in enter and advances in update, where confront_tick is the shared check that refreshes
 * aim and look and ends the action once the target turns hostile. The confrontation's role, level
 * and timer live outside the actions: a finished warning escalates the level, and a warning left
 * unfinished hands the confrontation over. Waits and stages that last across thinks sit in a
 * record per NPC, reached through ai_confront_state_of. First-time setup in enter runs only when
 * the previous action is a different one.
 */
#include "ai/civilian/restricted_confrontation.h"

#include <cmath>

#include "ai/ai_confrontations.h"
#include "ai/follow_groups.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/alert_shouts.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/reactions/stimulus_reactions.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "world/alert_notes.h"
#include "world/human_actor.h"
#include "world/level_objects/guard_node.h"
#include "world/level_objects/restricted_area.h"

namespace {

// Costs returned by the base_cost methods, which give -1 instead when the role, level or post does
// not fit. Taken alone, a mobile confronter at level 0 pays 3500 to warn on the move and 4000 to
// warn standing; one holding a post gets -1 for the former and keeps the latter.
constexpr int COST_GUARD = 20000;
constexpr int COST_WAIT_READY = 0;
constexpr int COST_WAIT = 100;
constexpr int COST_ACCOMPANY = 10000;
constexpr int COST_FIRST_MOVING = 3500;
constexpr int COST_FIRST_WARNING = 4000;
constexpr int COST_WARNING_SHOT = 6000;
constexpr int COST_KILL = 100000;
constexpr int COST_GOTO = 1000;
constexpr int COST_DONT_GOTO = 3000;
constexpr int COST_BEATDOWN = 10;
// Ranges are kept squared to match vector3_distance_squared: 4 means 2 units, 16 means 4, 64 means
// 8, 225 means 15 and 256 means 16.
constexpr float GUARD_NODE_NEAR_SQUARED = 4.0f;
constexpr float HOLD_NEAR_SQUARED = 16.0f;
constexpr float HOLD_NEAR_SECOND_SQUARED = 64.0f;
constexpr float WARN_RANGE_SQUARED = 225.0f;
constexpr float WALK_RANGE_SQUARED = 256.0f;
constexpr float PATH_END_NEAR_SQUARED = 0.25f;
constexpr float PATH_END_HEIGHT = 1.0f;
constexpr float BEAT_NEAR_SQUARED = 9.0f;
constexpr float BEAT_RANGE_SQUARED = 225.0f;
constexpr float POSE_BLEND = 0.3f;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
// Movement results of 3 or more count as a failed move; walk_toward's own result of 1 therefore
// passes as success.
constexpr int MOVE_FAILED_ABOVE = 2;
constexpr int MOVEMENT_MODE_PATH = 2;
constexpr int VOICE_CONTEXT = 3;
constexpr int MARKER_WARNING_SHOT = 14;  // "warning shot" among the standard markers
// Steps of the warning shot, stored in the record's warned field. The moving warning uses the same
// field as a plain 0 or 1 flag, so each action must set it on first entry.
constexpr int STAGE_ANIMATION = 0;
constexpr int STAGE_FIRE = 1;
constexpr int STAGE_LINE = 2;
constexpr float REACTION_STRENGTH = 1.0f;

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
// Gives -1 for a missing NPC or one without AI info, the same value the lookups below receive for
// a soldier outside any confrontation.
int32_t member_of(const npc* n) { return n && n->ai_info ? n->ai_info->goal_memory.confrontation : -1; }
bool on_turret(const npc* n) { return human_get_operated_turret(n) != nullptr; }
human* target_of(npc* n) {
  npc_ai_info* info = info_of(n);
  return info ? human_of(ai_awareness_current_target(&info->awareness)) : nullptr;
}
float distance_squared_to(const npc* n, const human* t) { return vector3_distance_squared(n->position, t->position); }
// False on re-entry of the same action, which keeps a repeated enter from stopping movement,
// restarting a line or claiming a turn again.
bool first_call(const ai_action* self, const ai_action* previous) { return previous != self; }

// Holding a pose: the cowering flag set, its release and reference cleared, the base state blended in.
void hold_pose(npc* n, const char* state) {
  n->cowering = true;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
  human_anim_set_base_state(n, state, POSE_BLEND);
}
// Clears the flags only; the base animation state that hold_pose set stays until something else
// changes it.
void release_pose(npc* n) {
  n->cowering = false;
  n->cower_release = false;
  n->cower_reference = OBJECT_HANDLE_NONE;
}

// The height difference is dropped so that a target above or below does not tilt the facing. The
// vector is left unnormalised, and is zero when both stand on the same spot.
void face(npc* n, const human* t) {
  vector3 d = t->position - n->position;
  d.y = 0.0f;
  n->move_direction = d;
}

// Says the named line (context 3); whether it is now being said.
bool say(npc* n, const char* line) {
  ai_say(n, line);
  return human_is_speaking(n);
}
// Prepares line_over. With speech playing, the timer is unset and the voice alone decides the end;
// with no speech, a fixed wait stands in, so a silent soldier still leaves the intruder time to
// react.
void arm_line_wait(npc* n, bool playing) {
  timestamp& wait = ai_confront_state_of(n).line_wait;
  if (playing)
    wait = timestamp{};
  else
    timestamp_set(wait, CONFRONT_LINE_WAIT_MS);
}
// Both conditions matter: the timer covers a line that did not play, and the speaking test covers
// one that did. An unset timer counts as over.
bool line_over(npc* n) {
  const timestamp& wait = ai_confront_state_of(n).line_wait;
  return (!timestamp_valid(wait) || timestamp_elapsed(wait)) && !human_is_speaking(n);
}
void lock_plan(npc* n) {
  if (n->ai_info->planner.plan) ai_planner_set_lock(&n->ai_info->planner, true);
}

// An unregistered class name yields a negative row and so false, before the action table is
// indexed.
bool plan_contains(npc* n, const char* class_name) {
  const int k = ai_action_row_find(class_name);
  return k >= 0 && ai_plan_contains_action(&n->ai_info->planner, ai_actions().actions[k]);
}

// On a turret, at a guard post (live, or as noted when it joined), or pinned.
bool stationary(npc* n, int32_t member) {
  const ai_confrontation_participant* p = ai_confrontation_participant_from_id(member);
  return ai_participant_holds_post(n, member) || (p && (p->flags & AI_PARTICIPANT_GUARDS_POST));
}

// The role and level of the goal being planned.
int goal_role(const ai_goal_context& goal) { return goal.confrontation_kind; }
// An inactive confrontation gives -1, which fails the tests for level 2 and above.
int goal_level(const ai_goal_context& goal) {
  return ai_confrontation_is_active(goal.confrontation) ? ai_confrontation_active_level(goal.confrontation) : -1;
}
bool goal_active_at(const ai_goal_context& goal, int level) {
  return ai_confrontation_is_active(goal.confrontation) && goal_level(goal) == level;
}

// A walk toward the target unless already on a path ending near it; the raw result.
int walk_toward(npc* n, human* t, int gait) {
  // Reports success without a new request when the current path already ends within half a unit of
  // the target, so the path is not requested again on every think.
  if (ai_move_destination_near(n->ai_info, t->position, PATH_END_NEAR_SQUARED, PATH_END_HEIGHT)) return 1;
  return ai_move_to_object(t, n->ai_info, gait, 0, 1, nullptr);
}

}  // namespace

// ---- shared ----

ai_confront_state& ai_confront_state_of(const npc* n) {
  static ai_confront_state records[NPC_AI_INFOS_MAX];
  // Handed out when there is no usable slot, so callers get a valid reference in every case. It is
  // wiped on each such call, and nothing written to it lasts.
  static ai_confront_state spare;
  const npc_ai_info* info = info_of(n);
  if (!info || info->slot >= NPC_AI_INFOS_MAX) {
    spare = ai_confront_state{};
    return spare;
  }
  ai_confront_state& s = records[info->slot];
  // AI info slots are reused. A different handle means the record belongs to an earlier NPC, whose
  // timers and stage must not carry over.
  if (s.owner != n->handle) {
    s = ai_confront_state{};
    s.owner = n->handle;
  }
  return s;
}

// Angle in radians around the vertical axis, measured from +z toward +x: (1, 0, 0) gives about
// 1.57 and (0, 0, 1) gives 0. A vector with no horizontal part also gives 0.
float vector_heading(const vector3& v) {
  if (v.x == 0.0f && v.z == 0.0f) return 0.0f;
  return std::atan2(v.x, v.z);
}

int confront_member_role(const npc* soldier) { return ai_confrontation_member_role(member_of(soldier)); }
int confront_group_level(const npc* soldier) { return ai_confrontation_active_level(member_of(soldier)); }
bool confront_group_active(const npc* soldier) { return ai_confrontation_is_active(member_of(soldier)); }
// A timer that was never set counts as not running, the same as one that has run out.
bool confront_group_timer_running(const npc* soldier) {
  const ai_confrontation* c = ai_confrontation_of(member_of(soldier));
  return c && timestamp_valid(c->level_timer) && !timestamp_elapsed(c->level_timer);
}
bool confront_member_is_stationary(npc* soldier) { return stationary(soldier, member_of(soldier)); }
// False makes the calling warning fail before anything is said, so callers must ask before they
// speak or animate.
bool confront_group_claim_beat_turn(npc* soldier) { return ai_confrontation_mark_escalation(member_of(soldier)); }
// Called here when a warning has run its course. It has to happen before the action ends, because
// the exits read an unchanged level as a warning cut short.
void confront_group_mark_blow(npc* soldier) { ai_confrontation_escalate(member_of(soldier)); }
void confront_group_hand_over(npc* soldier) { ai_confrontation_hand_over(member_of(soldier)); }
// Called when a soldier cannot reach the target or stay with the leader.
void confront_member_mark_beaten(npc* soldier) { ai_confrontation_engage(member_of(soldier)); }

// Tracked means known as unfriendly and not yet as an enemy, so a target that has turned hostile
// stops being tracked.
bool confront_target_tracked(npc* soldier, const human* target) {
  npc_ai_info* info = info_of(soldier);
  if (!info || !target) return false;
  const ai_awareness_entry* e = ai_awareness_find_entry(&info->awareness, target->handle, AI_AW_UNFRIENDLY);
  return e && !ai_awareness_find_entry(&info->awareness, target->handle, AI_AW_ENEMY_EXISTS);
}

// Only a target noted as unfriendly with the restricted flag can become hostile here, and one
// already listed as an enemy returns false. After that a single sign is enough: a thrusting
// jetpack, a strike in progress, standing too close, being in a vehicle or the area test.
// ignore_closeness removes only the distance sign.
bool confront_target_is_hostile(human* target, npc* soldier, bool ignore_closeness) {
  npc_ai_info* info = info_of(soldier);
  if (!info || !target) return false;
  const ai_awareness_entry* e = ai_awareness_find_entry(&info->awareness, target->handle, AI_AW_UNFRIENDLY);
  if (!e || !(e->flags & AI_AW_F_RESTRICTED)) return false;
  if (ai_awareness_find_entry(&info->awareness, target->handle, AI_AW_ENEMY_EXISTS)) return false;
  const player* p = target->is_player ? static_cast<const player*>(target) : nullptr;
  if (p && (p->jetpack_flags & JETPACK_THRUSTING)) return true;
  if (target->current_strike) return true;
  if (!ignore_closeness && distance_squared_to(soldier, target) < CONFRONT_CLOSE_SQUARED) return true;
  if (target->vehicle_handle != OBJECT_HANDLE_NONE) return true;
  // missing: the buildings' link to their restricted area; any enabled area decides.
  return restricted_area_find_containing(target->position, false) != nullptr;
}

// The line may be null for a silent change, as the kill action uses it. The enemy shout is posted
// for each target, while the witness report is limited to a player at alert level 0.
void confront_turn_hostile(npc* soldier, const char* line, human* target) {
  npc_ai_info* info = info_of(soldier);
  if (!info || !target) return;
  ai_see_enemy(&info->awareness, target, REACTION_STRENGTH, true);
  if (line) ai_say(soldier, line);
  if (target->is_player && world_alert_level_get() == 0) alert_report_hostile_witness(soldier->handle);
  alert_shout_enemy_post(soldier, target->handle);
}

void confront_enter_alert(npc* soldier) {
  npc_ai_info* info = info_of(soldier);
  if (!info) return;
  // A turret operator gets the look state without aiming and returns before the alert timer is
  // touched; confront_tick points the turret itself at the target's eyes.
  if (on_turret(soldier)) {
    ai_set_look_state(&info->awareness, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
    return;
  }
  if (soldier->vehicle_handle != OBJECT_HANDLE_NONE)
    human_refresh_alert_timer(soldier, 0, false);
  else
    human_refresh_alert_timer(soldier, CONFRONT_ALERT_MS, true);
  ai_set_look_state(&info->awareness, AI_LOOK_OBJECT_AIMING, AI_AIM_AUTOMATIC, -1);
}

// Decides whether the soldier may stop closing in. At 7 units (49 squared) a backup may hold,
// since 49 is within 64, but a confronter may not, since it exceeds 16. Beyond those ranges the
// soldier holds only when standing outside the areas searched, so the chase ends at the border.
bool confront_may_hold_position(npc* soldier, float distance_squared) {
  if (distance_squared <= HOLD_NEAR_SQUARED) return true;
  if (distance_squared <= HOLD_NEAR_SECOND_SQUARED && confront_member_role(soldier) == AI_CONFRONTATION_ROLE_BACKUP)
    return true;
  return restricted_area_find_containing(soldier->position, false) == nullptr;
}

// Shared check of the enter and update methods. False means there is no target or it has just been
// turned hostile, and callers must then report failure; true means the confrontation goes on.
bool confront_tick(npc* soldier, bool may_shout, bool ignore_closeness) {
  human* t = target_of(soldier);
  if (!t) return false;
  if (confront_target_is_hostile(t, soldier, ignore_closeness)) {
    confront_turn_hostile(soldier, "ext_res_intruder_hostile", t);
    return false;
  }
  npc_ai_info* info = soldier->ai_info;
  if (info->awareness.look.look_state == AI_LOOK_OBJECT_AIMING) human_refresh_alert_timer(soldier, 0, true);
  if (turret* tur = turret_from_object(human_get_operated_turret(soldier))) turret_set_aim_target(tur, human_eye(t));
  // The claim is renewed on each call while the soldier stands within 2 units of the node, and
  // left alone when further away.
  if (guard_node* node = ai_current_guard_node(info)) {
    if (vector3_distance_squared(node->position, soldier->position) < GUARD_NODE_NEAR_SQUARED)
      ai_claim_guard_node(node, info, info->guard_facing);
  }
  // Only the guard action asks for the spotting shout, and an active confrontation at level 0 or
  // higher silences it, as the warnings speak from then on.
  if (may_shout && !(confront_group_active(soldier) && confront_group_level(soldier) >= 0)) {
    // The timer sits on the target, not the soldier, so several guards who see the same intruder
    // share one shout per interval.
    if (!timestamp_valid(t->ai_marks.threat_timer) || timestamp_elapsed(t->ai_marks.threat_timer)) {
      const bool house_arrest = (soldier->ai_marks.flags & HUMAN_AI_HOUSE_ARREST_GUARD) != 0;
      ai_say(soldier, house_arrest ? "act_ha_00A_spot_pc" : "ext_res_spot_intruder1");
      alert_shout_unfriendly_post(soldier, t->handle);
      alert_shout_threaten_post(t, soldier->handle);
      // The threaten shout's broadcast sets the timer at the drain; set now so that the next
      // think does not shout again before it.
      timestamp_set(t->ai_marks.threat_timer, ALERT_SHOUT_THREAT_MS);
    }
  }
  return true;
}

// Meant to be called on every think until it stops returning RUNNING. It requests a burst of one
// round, and once the weapon counts a shot it withdraws the request and reports DONE. No weapon in
// hand is a failure.
int confront_warning_shot_fire(npc* soldier) {
  weapon* w = weapon_from_object(human_get_weapon(soldier));
  if (!w) return AI_STATUS_FAILED;
  // An empty magazine gets a single round, as the requested shot could not be fired without one
  // and the caller would keep waiting.
  if (w->magazine_rounds <= 0) weapon_set_clip_ammo(w, 1);
  ai_combat_state& combat = soldier->ai_info->combat;
  if (w->shots_fired > 0) {
    combat.burst_rounds = 0;
    combat.fire_request = 0;
    return AI_STATUS_DONE;
  }
  combat.fire_request = AI_FIRE_PRIMARY;
  combat.burst_rounds = 1;
  return AI_STATUS_RUNNING;
}

// ---- guard ----

int confront_civilian_guard_action::base_cost(npc*, const ai_goal_context& goal) {
  return goal_role(goal) == AI_CONFRONTATION_ROLE_NONE ? COST_GUARD : -1;
}

// DONE from enter reports that the setup succeeded; the guarding itself goes on in update, which
// returns RUNNING.
int confront_civilian_guard_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) ai_stop_moving(n->ai_info);
  return confront_tick(n, true, false) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_guard_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Guarding is for a soldier without a role. Once one is assigned the action finishes, which
  // makes way for the actions priced for that role.
  if (confront_member_role(n) != AI_CONFRONTATION_ROLE_NONE) return AI_STATUS_DONE;
  if (human* t = target_of(n)) face(n, t);
  return confront_tick(n, true, false) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- wait ----

int confront_civilian_wait_action::base_cost(npc*, const ai_goal_context& goal) {
  const ai_confrontation* c = ai_confrontation_of(goal.confrontation);
  const bool ready = ai_confrontation_is_active(goal.confrontation) && c && timestamp_elapsed(c->level_timer);
  return ready ? COST_WAIT_READY : COST_WAIT;
}

namespace {
// From level 2 on, coming close no longer turns the target hostile. At levels 0 and 1 it still
// does.
bool wait_ignores_closeness(npc* n) { return confront_group_active(n) && confront_group_level(n) > 1; }
}  // namespace

int confront_civilian_wait_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) {
    ai_stop_moving(n->ai_info);
    // A turret operator, or a soldier whose plan holds the kill or melee action, skips the aiming
    // pose.
    if (!on_turret(n) && !plan_contains(n, "confront_civilian_kill_action") && !plan_contains(n, "melee_action"))
      hold_pose(n, "guard aim");
  }
  return confront_tick(n, false, wait_ignores_closeness(n)) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_wait_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // Ends when the level timer has run out or is unset. While the confrontation is inactive the
  // wait continues for as long as confront_tick succeeds.
  if (confront_group_active(n) && !confront_group_timer_running(n)) return AI_STATUS_DONE;
  return confront_tick(n, false, wait_ignores_closeness(n)) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int confront_civilian_wait_action::exit(npc* n, const ai_action* next) {
  // The pose is kept when the same action follows itself; any other successor must not inherit the
  // cowering flag.
  if (n && next != this) release_pose(n);
  return AI_STATUS_DONE;
}

// ---- accompany ----

int confront_civilian_accompany_action::base_cost(npc*, const ai_goal_context& goal) {
  return goal_role(goal) == AI_CONFRONTATION_ROLE_BACKUP ? COST_ACCOMPANY : -1;
}

int confront_civilian_accompany_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) {
    npc* leader = ai_confrontation_confronter_npc(member_of(n));
    // The confronter cannot accompany itself, so a soldier who has taken over that place fails
    // here.
    if (!leader || leader == n) return AI_STATUS_FAILED;
    if (!ai_follow_group_join(n, leader, CONFRONT_FORMATION_KIND)) {
      confront_member_mark_beaten(n);
      return AI_STATUS_FAILED;
    }
    // A grace period left from an earlier escort would otherwise cut the new one short.
    ai_confront_state_of(n).follow_grace = timestamp{};
  }
  return confront_tick(n, false, wait_ignores_closeness(n)) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_accompany_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = target_of(n);
  npc* leader = ai_confrontation_confronter_npc(member_of(n));
  // Checked on every think because the target, the confronter or the group's leader may change
  // during the walk.
  if (!t || !confront_target_tracked(n, t) || !leader || leader == n || ai_follow_group_leader(n) != leader)
    return AI_STATUS_FAILED;
  timestamp& grace = ai_confront_state_of(n).follow_grace;
  // Keeping up clears the grace timer. The first think that falls behind stops the soldier and
  // starts it; later ones leave it running, and the action fails only if the soldier is still
  // behind when it runs out.
  if (ai_follow_group_keep_up(n)) {
    grace = timestamp{};
  } else if (timestamp_valid(grace)) {
    if (timestamp_elapsed(grace)) {
      confront_member_mark_beaten(n);
      return AI_STATUS_FAILED;
    }
  } else {
    ai_stop_moving(n->ai_info);
    timestamp_set(grace, CONFRONT_FOLLOW_GRACE_MS);
  }
  return confront_tick(n, false, wait_ignores_closeness(n)) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int confront_civilian_accompany_action::exit(npc* n, const ai_action* next) {
  if (n && next != this) ai_follow_group_leave(n);
  return AI_STATUS_DONE;
}

// ---- first moving ----

int confront_civilian_first_moving_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || on_turret(n) || goal_role(goal) != AI_CONFRONTATION_ROLE_CONFRONTER) return -1;
  if (stationary(n, goal.confrontation) || !goal_active_at(goal, 0)) return -1;
  return COST_FIRST_MOVING;
}

int confront_civilian_first_moving_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) {
    ai_stop_moving(n->ai_info);
    ai_confront_state_of(n).warned = 0;
  }
  return confront_tick(n, false, false) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_first_moving_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = target_of(n);
  if (!t) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  const bool tracked = confront_target_tracked(n, t);
  const float d2 = distance_squared_to(n, t);
  // The warning is given once, within 15 units, to a tracked target, and not before the level
  // timer has stopped running.
  if (tracked && !s.warned && d2 < WARN_RANGE_SQUARED && !confront_group_timer_running(n)) {
    if (!confront_group_claim_beat_turn(n)) return AI_STATUS_FAILED;
    const bool playing = say(n, "ext_res_warn1");
    if (!on_turret(n)) human_anim_play_action(n, "guard weapon motion", HUMAN_GROUP_HELD_ACTION);
    arm_line_wait(n, playing);
    s.warned = 1;
  }
  // Also reached on the think that starts the line, but then the voice or the freshly set wait
  // holds it back.
  if (s.warned && line_over(n)) {
    confront_group_mark_blow(n);
    return AI_STATUS_DONE;
  }
  // A tracked target at 14 units (196 squared) is approached at a walk; one at 20 units (400), or
  // one that is no longer tracked, at a run.
  const int gait = tracked && d2 < WALK_RANGE_SQUARED ? GAIT_WALK : GAIT_RUN;
  if (confront_may_hold_position(n, d2)) {
    ai_stop_moving(n->ai_info);
    // In position but with the target lost before a word was said: there is nobody to warn, so
    // another soldier may take over.
    if (!tracked && !s.warned) {
      confront_group_hand_over(n);
      return AI_STATUS_FAILED;
    }
  } else if (walk_toward(n, t, gait) > MOVE_FAILED_ABOVE && !s.warned) {
    confront_member_mark_beaten(n);
    if (!tracked) {
      confront_group_hand_over(n);
      return AI_STATUS_FAILED;
    }
  }
  // The holding pose would conflict with walking, so it is dropped while a path is followed and
  // taken up again at a stop.
  if (n->move_mode == MOVEMENT_MODE_PATH) {
    n->cowering = n->cower_release = false;
  } else {
    hold_pose(n, "guard aim");
  }
  return confront_tick(n, false, false) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

namespace {
// The exit shared by the two first warnings: a leader leaving level 0 early hands over.
int warning_exit(npc* n, const ai_action* self, const ai_action* next, int level) {
  if (!n || next == self) return AI_STATUS_DONE;
  release_pose(n);
  // A completed warning has already escalated, so finding the level unchanged means the action was
  // interrupted. The confrontation is then handed over instead of staying with a soldier who has
  // stopped warning.
  if (confront_group_active(n) && confront_group_level(n) == level) {
    confront_group_hand_over(n);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_DONE;
}
}  // namespace

int confront_civilian_first_moving_action::exit(npc* n, const ai_action* next) {
  return warning_exit(n, this, next, 0);
}

// ---- first warning ----

int confront_civilian_first_warning_action::base_cost(npc*, const ai_goal_context& goal) {
  return goal_role(goal) == AI_CONFRONTATION_ROLE_CONFRONTER && goal_active_at(goal, 0) ? COST_FIRST_WARNING : -1;
}

int confront_civilian_first_warning_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) {
    // Comes first in the setup: if the claim fails, no line, pose or plan lock has been started
    // that would need undoing.
    if (!confront_group_claim_beat_turn(n)) return AI_STATUS_FAILED;
    ai_stop_moving(n->ai_info);
    // An NPC without a voice persona says nothing, and the fixed wait then takes the place of the
    // line.
    const bool playing = n->voice.persona ? say(n, "ext_res_warn1") : false;
    if (!on_turret(n)) {
      hold_pose(n, "guard aim");
      human_anim_play_action(n, "guard weapon motion", HUMAN_GROUP_HELD_ACTION);
    }
    lock_plan(n);
    arm_line_wait(n, playing);
  }
  return confront_tick(n, false, false) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_first_warning_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  if (line_over(n)) {
    confront_group_mark_blow(n);
    return AI_STATUS_DONE;
  }
  if (human* t = target_of(n)) face(n, t);
  return confront_tick(n, false, false) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int confront_civilian_first_warning_action::exit(npc* n, const ai_action* next) {
  return warning_exit(n, this, next, 0);
}

// ---- warning shot ----

int confront_civilian_warning_shot_action::base_cost(npc*, const ai_goal_context& goal) {
  return goal_role(goal) == AI_CONFRONTATION_ROLE_CONFRONTER && goal_active_at(goal, 1) ? COST_WARNING_SHOT : -1;
}

int confront_civilian_warning_shot_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) {
    if (!confront_group_claim_beat_turn(n)) return AI_STATUS_FAILED;
    ai_stop_moving(n->ai_info);
    ai_confront_state& s = ai_confront_state_of(n);
    // A turret operator plays no animation and fires no shot; the warning begins directly with the
    // second line.
    if (on_turret(n)) {
      s.warned = STAGE_LINE;
      arm_line_wait(n, say(n, "ext_res_warn2"));
    } else {
      s.warned = STAGE_ANIMATION;
      human_anim_play_action(n, "guard warning shot", HUMAN_GROUP_HELD_ACTION);
    }
    lock_plan(n);
  }
  return confront_tick(n, false, false) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_warning_shot_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  ai_confront_state& s = ai_confront_state_of(n);
  if (s.warned == STAGE_ANIMATION) {
    const anim_controller* c = human_anim_controller(n);
    // The animation's marker decides the moment of the shot. If the animation ends without it, the
    // last stage is entered at once, so the action does not wait for a marker that cannot come.
    if (c && anim_controller_marker_triggered(HUMAN_GROUP_HELD_ACTION, c, anim_standard_marker(MARKER_WARNING_SHOT)))
      s.warned = STAGE_FIRE;
    else if (!human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION))
      s.warned = STAGE_LINE;
  }
  // A separate test rather than an else branch, so the shot is requested on the same think in
  // which the marker is seen.
  if (s.warned == STAGE_FIRE) {
    const int fired = confront_warning_shot_fire(n);
    if (fired == AI_STATUS_FAILED) return AI_STATUS_FAILED;
    if (fired == AI_STATUS_DONE) {
      s.warned = STAGE_LINE;
      arm_line_wait(n, say(n, "ext_res_warn2"));
    }
  }
  if (s.warned == STAGE_LINE && line_over(n)) {
    confront_group_mark_blow(n);
    return AI_STATUS_DONE;
  }
  return confront_tick(n, false, false) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

int confront_civilian_warning_shot_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  // Withdraws a shot that was requested but not yet fired when the action is interrupted, so that
  // it does not go off during the next action.
  n->ai_info->combat.fire_request = 0;
  if (confront_group_active(n) && confront_group_level(n) == 1) {
    confront_group_hand_over(n);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_DONE;
}

// ---- kill ----

int confront_civilian_kill_action::base_cost(npc*, const ai_goal_context& goal) {
  if (goal_role(goal) != AI_CONFRONTATION_ROLE_CONFRONTER || !human_of(goal.target)) return -1;
  return ai_confrontation_is_active(goal.confrontation) && goal_level(goal) >= 2 ? COST_KILL : -1;
}

// Completes in its first update: it marks the target as an enemy without a spoken line and does no
// shooting itself.
int confront_civilian_kill_action::update(npc* n) {
  human* t = target_of(n);
  if (!t) return AI_STATUS_FAILED;
  confront_turn_hostile(n, nullptr, t);
  return AI_STATUS_DONE;
}

// ---- goto ----

int confront_civilian_goto_action::base_cost(npc* n, const ai_goal_context& goal) {
  human* t = human_of(goal.target);
  if (!n || !t || stationary(n, goal.confrontation)) return -1;
  if (!ai_confrontation_is_active(goal.confrontation) || goal_level(goal) >= 2) return -1;
  // Already in position with the target tracked, the step costs nothing; otherwise 1000.
  if (confront_may_hold_position(n, distance_squared_to(n, t)) && confront_target_tracked(n, t)) return 0;
  return COST_GOTO;
}

int confront_civilian_goto_action::enter(npc* n, const ai_action* previous) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  confront_enter_alert(n);
  if (first_call(this, previous)) ai_stop_moving(n->ai_info);
  return confront_tick(n, false, false) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int confront_civilian_goto_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  human* t = target_of(n);
  if (!t) return AI_STATUS_FAILED;
  const bool tracked = confront_target_tracked(n, t);
  const float d2 = distance_squared_to(n, t);
  if (confront_may_hold_position(n, d2)) {
    if (tracked) return AI_STATUS_DONE;
    confront_group_hand_over(n);
    return AI_STATUS_FAILED;
  }
  // Walking is kept for the calm opening. From level 1 on the soldier runs even to a tracked
  // target nearby.
  const bool calm = !confront_group_active(n) || confront_group_level(n) <= 0;
  const int gait = tracked && d2 < WALK_RANGE_SQUARED && calm ? GAIT_WALK : GAIT_RUN;
  if (walk_toward(n, t, gait) > MOVE_FAILED_ABOVE) {
    confront_member_mark_beaten(n);
    // If the path fails but the target is still tracked, the step counts as done and the plan can
    // go on from where the soldier stands. With the target lost, the confrontation is handed over.
    if (tracked) return AI_STATUS_DONE;
    confront_group_hand_over(n);
    return AI_STATUS_FAILED;
  }
  return confront_tick(n, false, false) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- the two rules ----

confront_civilian_dont_goto_rule::confront_civilian_dont_goto_rule()
    : ai_production_rule(civilian_row_display_name("confront_civilian_dont_goto_rule"),
                         civilian_row_state("confront_civilian_dont_goto_rule", false),
                         civilian_row_state("confront_civilian_dont_goto_rule", true)) {}

// A flat cost with no test of role, level or post, so it remains available where the goto action
// returns -1. Where both apply, goto is cheaper at 1000 or 0.
int confront_civilian_dont_goto_rule::base_cost(npc*, const ai_goal_context&) { return COST_DONT_GOTO; }

confront_civilian_beatdown_rule::confront_civilian_beatdown_rule()
    : ai_production_rule(civilian_row_display_name("confront_civilian_beatdown_rule"),
                         civilian_row_state("confront_civilian_beatdown_rule", false),
                         civilian_row_state("confront_civilian_beatdown_rule", true)) {}

int confront_civilian_beatdown_rule::base_cost(npc* n, const ai_goal_context& goal) {
  human* t = human_of(goal.target);
  if (!n || !t || t->is_dead() || stationary(n, goal.confrontation)) return -1;
  if (goal_role(goal) != AI_CONFRONTATION_ROLE_CONFRONTER || !ai_confrontation_is_active(goal.confrontation)) return -1;
  const float d2 = distance_squared_to(n, t);
  const int level = goal_level(goal);
  const ai_confrontation* c = ai_confrontation_of(goal.confrontation);
  const bool timer_running = c && timestamp_valid(c->level_timer) && !timestamp_elapsed(c->level_timer);
  // At level 2 a beating may begin from up to 15 units away. At level 3 it may only go on within 3
  // units and while the level timer runs: at 4 units, 16 exceeds 9 and the rule gives -1.
  if (level != 2 && !(level == 3 && d2 <= BEAT_NEAR_SQUARED && timer_running)) return -1;
  if (d2 > BEAT_RANGE_SQUARED) return -1;
  return restricted_area_find_containing(t->position, true) ? COST_BEATDOWN : -1;
}
