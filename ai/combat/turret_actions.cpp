/*
 * Finds a mounted turret for a non-player character, walks it there, mounts it, fires from it and
 * gets it off again. The combat actions put the chosen turret's handle in the plan step, and
 * on_plan_adopted copies it to the character's status before the walk and the mount ask which
 * turret to use. The world states chain the steps: at the turret, then on the turret, then
 * attacking or holding a lost target. Once mounted, the actions work on the operated turret and
 * fail when there is none.
 */
#include "ai/combat/turret_actions.h"

#include <cmath>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/aim_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/geometry.h"
#include "base/matrix.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "destruction/object_mover.h"
#include "weapons/turret.h"
#include "weapons/turret_aim.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/inventory_items.h"
#include "world/object.h"
#include "world/world.h"

namespace {

constexpr int STANCE_STANDING = 0;
constexpr int GAIT_WALK = 1;
constexpr int GAIT_RUN = 2;
constexpr int HUMAN_STATE_SEATED = 9;
constexpr float TURN_LOOK_AHEAD = 10.0f;

// Gives null for a missing NPC or missing AI data. make_current and combat_alert pass the result
// on unchecked, so their callers must have established ai_info first.
ai_awareness* awareness_of(npc* n) { return n && n->ai_info ? &n->ai_info->awareness : nullptr; }

// A null target gives null just like a missing entry, so the hold and cover-blasting actions test
// this one result instead of checking the target separately.
ai_awareness_entry* entry_of(npc* n, const human* target, int kind) {
  ai_awareness* a = awareness_of(n);
  return a && target ? ai_awareness_find_entry(a, target->handle, kind) : nullptr;
}

// Only a first contact entry counts as perceiving. A remembered enemy location alone does not,
// which is what separates attacking from holding a lost target.
bool perceived(npc* n, const human* target) { return entry_of(n, target, AI_AW_FIRST_CONTACT) != nullptr; }

// The combat timer of the human kept ahead (cleared while it rides), or cleared.
void keep_combat_active(npc* n) { human_refresh_alert_timer(n, 0, true); }
void clear_combat_active(npc* n) { human_refresh_alert_timer(n, 0, false); }

void set_stance(npc* n, int stance) { human_set_crouch_request(n, stance != STANCE_STANDING); }

// The target becomes current in the look state, aiming.
void make_current(npc* n, const human* target, int kind, int32_t look) {
  ai_awareness_set_target(awareness_of(n), target->handle, kind, look, AI_AIM_WEAPON, -1);
}

// No target: the look and the current target are reset and the NPC is on combat alert.
void combat_alert(npc* n) {
  ai_awareness_set_target(awareness_of(n), OBJECT_HANDLE_NONE, -1, AI_LOOK_ALERT, AI_AIM_AUTOMATIC, -1);
  clear_combat_active(n);
}

// The squad's orders keep the NPC out of the point (only an NPC whose squad is bound to an object).
bool outside_squad_area(const npc* n, const vector3& point) {
  return ai_get_squad_target_object(n->ai_info) && ai_position_clear_of_squad_target(n->ai_info, point, 0.0f);
}

turret* turret_to_use(npc* n) { return turret_from_object(human_get_turret_to_use(n)); }
turret* operated(npc* n) { return turret_from_object(human_get_operated_turret(n)); }

weapon* primary_of(turret* t) { return weapon_from_object(turret_get_primary_weapon(t)); }

// Magazine and reserve count together: an empty magazine with 30 rounds in reserve passes. A
// missing weapon fails, so callers may pass null.
bool has_rounds(const weapon* w) { return w && w->magazine_rounds + w->reserve_rounds > 0; }

// A weapon without an explosion gives 0, which leaves only the fixed margin in the too-close test
// of the cover shot.
float blast_reach(const weapon* w) {
  const explosion_info* e = w && w->winfo ? w->winfo->explosion : nullptr;
  return e ? e->knockdown_radius : 0.0f;
}

bool aim_point_at(npc* n, human* target, vector3* out) {
  return ai_aim_point(awareness_of(n), out, target, nullptr, nullptr, true);
}

vector3 eye_point(human* target) {
  vector3 eye;
  human_get_eye_point(target, &eye);
  return eye;
}

// The turret's search for an NPC that has none to use (or whose turret cannot reach the target).
turret* search_for(npc* n, human* target) {
  // A member of this team gets a turret only while a local player exists whose team it is allied
  // with. Otherwise the null result becomes a refused plan step in choose.
  if (n->team == TEAM_VURUREDO) {
    player* local = local_player_get();
    if (!local || !human_team_attitude_is_allied(n, local->team)) return nullptr;
  }
  return ai_find_usable_turret(n, eye_point(target));
}

// No turret costs -1, the refusal of the step. A found one leaves its handle in objects[0], the
// slot on_plan_adopted reads, so both must use the same index.
int choose(ai_step_context& step, turret* t) {
  if (!t) return -1;
  step.objects[0] = t->handle;
  return TURRET_COMBAT_COST;
}

// The aim point displaced by a random direction 0.5..5 m long.
vector3 spray_point(const vector3& aim) {
  // The draw gives only a direction, the length is drawn separately. For example the direction (0,
  // 0.6, -0.8) with a length of 2 moves the aim by (0, 1.2, -1.6).
  vector3 d{random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f), random_float_range(-1.0f, 1.0f)};
  d = vector3_normalized_safe(d);
  // A zero vector has no direction and would leave the aim exactly on the target, so a fixed axis
  // replaces it and the minimum displacement holds.
  if (vector3_is_zero(d)) d = vector3{0.0f, 0.0f, 1.0f};
  return aim + d * random_float_range(TURRET_SPRAY_MIN, TURRET_SPRAY_MAX);
}

// True means that the turret can still serve against this target, not that a shot was fired: it is
// also returned while fire is held or the turret is still turning. False makes the attack action
// fail.
bool aim_and_fire(turret* t, npc* n, human* target, bool only_perceived) {
  if (!t || !n || !n->ai_info || !target) return false;
  vector3 aim;
  if (!aim_point_at(n, target, &aim)) return false;
  // A gunner hit a moment ago has its aim thrown off and its fire stopped. This comes before the
  // reach test and returns true, so the hit disturbs the attack without ending it.
  if (ai_timer_running(n->ai_info->combat.recently_hit)) {
    turret_set_aim_target(t, spray_point(aim));
    combat_stop_fire(n->ai_info);
    return true;
  }
  if (!turret_can_aim_at(t, aim)) return false;
  // The aim is set before the conditions for firing are looked at, so the turret keeps following
  // the target even when the gunner is restrained or has not perceived it.
  const bool on_target = turret_set_aim_target(t, aim);
  const bool holds_fire = (n->ai_marks.flags & HUMAN_AI_RESTRAINED) != 0;
  if (on_target && !holds_fire && (!only_perceived || perceived(n, target)))
    combat_try_fire_mounted_weapon(n, t, target, false);
  return true;
}

// The turret's aim for the mounting step: the human the alert is about when hostile, else the
// current target.
human* mount_aim_target(npc* n) {
  human* alert = human_of(ai_awareness_current_target(awareness_of(n)));
  if (alert && human_team_attitude_is_hostile(n, alert->team)) return alert;
  return human_get_target(n);
}

bool stands_still(const npc* n) { return n->move_mode == 0; }

}  // namespace

// ---- finding and claiming ----

turret* ai_find_usable_turret(npc* n, const vector3& aim_point) {
  ai_awareness* a = awareness_of(n);
  if (!a) return nullptr;
  // The first entry that passes all the tests wins, in the order of the awareness list. Distances
  // are not compared, so a nearer turret later in the list is not preferred.
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_TURRET); e; e = ai_awareness_next_entry(a, e)) {
    turret* t = turret_from_handle(e->handle);
    if (!t || !turret_is_usable(t, true)) continue;
    if (!has_rounds(primary_of(t))) continue;
    if (t->flags & TURRET_F_ON_VEHICLE) continue;
    const bool own = t->operator_handle == n->handle;
    // The avoid timer keeps other characters off a turret but does not bar the one already
    // recorded as its operator.
    if (!own && ai_timer_running(t->npc_avoid_timer)) continue;
    human* op = turret_find_operator(t);
    if (op && op != n) continue;
    if (vector3_distance_squared(n->position, t->position) > TURRET_FIND_RANGE * TURRET_FIND_RANGE) continue;
    vector3 nearest;
    // Rejects a turret when the straight way to it passes too near the enemy. With the NPC at
    // (0,0,0), the turret at (10,0,0) and the enemy at (5,0,3), the nearest point is (5,0,0), 3 m
    // away, and that distance is held against the clearance.
    segment_closest_point(nearest, aim_point, n->position, t->position);
    if (vector3_distance_squared(nearest, aim_point) < TURRET_APPROACH_CLEARANCE * TURRET_APPROACH_CLEARANCE) continue;
    if (!turret_can_aim_at(t, aim_point)) continue;
    if (outside_squad_area(n, t->position)) continue;
    return t;
  }
  return nullptr;
}

turret_combat_action::turret_combat_action(const char* display_name, const ai_world_state& preconditions,
                                           const ai_world_state& effects)
    : ai_action(display_name, preconditions, effects) {
  // Set once here for the attack, hold and cover-blasting actions, each of which defines enter.
  flags |= AI_ACTION_HAS_ENTER;
}

void turret_combat_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  object* t = object_from_handle(step.objects[0]);
  // The handle was stored at planning time, so it may no longer resolve to a turret. The
  // character's present link then stays as it is.
  if (!n || !turret_from_object(t)) return;
  // A link to another turret is given up before the new one is written. When the plan keeps the
  // same turret there is no dismount, so a mounted gunner stays on it.
  if (n->status.turret != t->handle) human_dismount_turret(n);
  human* op = turret_get_operator(t);
  // If another human operates the turret by now, the link is not written.
  if (!op || op == n) n->status.turret = t->handle;
}

// ---- walking to the turret ----

go_to_turret_action::go_to_turret_action()
    : ai_action("go to turret",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_AT_TURRET})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int go_to_turret_action::base_cost(npc*, const ai_goal_context&) { return TURRET_WALK_COST; }

int go_to_turret_action::enter(npc* n, const ai_action* previous) {
  // Entering again from itself must not reach the end of this method, where the arrival mark is
  // cleared: a character already standing at the spot would start its walk over.
  if (previous == this) return AI_STATUS_DONE;
  turret* t = n && n->ai_info ? turret_to_use(n) : nullptr;
  if (!t) return AI_STATUS_FAILED;
  human* target = human_get_target(n);
  if (target && entry_of(n, target, AI_AW_ENEMY_EXISTS)) {
    // Far from the turret the character keeps its weapon aimed at the enemy. Near it, it only
    // looks, because mounting requires the weapon to be holstered.
    const bool far = vector3_distance_squared(n->position, t->position) >= TURRET_RUN_DISTANCE * TURRET_RUN_DISTANCE;
    make_current(n, target, AI_AW_ENEMY_EXISTS, far ? AI_LOOK_OBJECT_AIMING : AI_LOOK_OBJECT);
    if (far)
      keep_combat_active(n);
    else
      clear_combat_active(n);
  } else {
    combat_alert(n);
  }
  // In this action move_flag is the arrival mark: false while walking, true once the character has
  // stopped at the turret's use spot.
  n->ai_info->cover.move_flag = false;
  return AI_STATUS_DONE;
}

// Handles the target first and the walk second on each update. The walk has two phases split by
// the arrival mark: reach the spot and stop, then turn until the character faces as the turret
// demands, which finishes the step.
int go_to_turret_action::update(npc* n) {
  turret* t = n && n->ai_info ? turret_to_use(n) : nullptr;
  if (!t) return AI_STATUS_FAILED;
  if (operated(n)) return AI_STATUS_DONE;
  npc_ai_info* ai = n->ai_info;
  combat_target_info info;
  combat_target_info_init(n, &info);
  const bool has_target = combat_target_info_update(&info, true);
  if (has_target) {
    const weapon* w = weapon_from_object(info.weapon);
    const bool far = vector3_distance_squared(n->position, t->position) >= TURRET_RUN_DISTANCE * TURRET_RUN_DISTANCE;
    // The weapon in use must be the one in the hands: a human linked to a turret it does not
    // operate yet is answered the turret's gun, whose trigger the walker must not pull.
    const object_handle held = n->equipped_entry ? n->equipped_entry->held : OBJECT_HANDLE_NONE;
    const bool in_hands = w && w->handle == held;
    if (in_hands && w->winfo && weapon_info_ammo_is_attack_type(w->winfo) && has_rounds(w) && far) {
      // The target is made current only when the look state has to change, here and in the branch
      // below, not on every update of the walk.
      if (ai->awareness.look.look_state != AI_LOOK_OBJECT_AIMING)
        make_current(n, info.target, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT_AIMING);
      keep_combat_active(n);
      combat_try_fire(info, false);
    } else if (ai->awareness.look.look_state != AI_LOOK_OBJECT) {
      make_current(n, info.target, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT);
      clear_combat_active(n);
    }
  } else {
    combat_alert(n);
  }
  const bool arrived = ai->cover.move_flag;
  vector3 spot;
  // The tolerance depends on the phase: one for arriving, another for staying after the stop. The
  // second is also the one the mounting step checks on entry. The call fills in the spot used as
  // the destination below.
  const bool at_spot = turret_use_point_within(t, &spot, n, arrived ? TURRET_SPOT_KEEP : TURRET_SPOT_TOLERANCE);
  if (!arrived) {
    const bool heading_there = ai_move_destination_near(ai, spot, TURRET_DESTINATION_NEAR * TURRET_DESTINATION_NEAR,
                                                        TURRET_DESTINATION_HEIGHT);
    // Being within tolerance does not cut the walk short while the destination is the spot itself.
    // A character within tolerance but bound elsewhere gets no new move and only has to come to a
    // stand.
    if (heading_there || !at_spot) {
      // A result above busy means the move cannot be made. The turret is given up before failing,
      // so the character does not stay tied to one it cannot reach.
      if (ai_move_to(ai, spot, has_target ? GAIT_RUN : GAIT_WALK, -1, 1, nullptr) > AI_MOVE_BUSY) {
        human_dismount_turret(n);
        return AI_STATUS_FAILED;
      }
      // A character already standing at the spot goes on to arrival in this same update, and
      // ai_stop_moving below ends the move just requested.
      if (!at_spot || !stands_still(n)) return AI_STATUS_RUNNING;
    }
    if (!stands_still(n)) return AI_STATUS_RUNNING;
    ai->cover.move_flag = true;
    ai_stop_moving(ai);
    set_stance(n, STANCE_STANDING);
  } else if (!at_spot) {
    // Leaving the spot after arrival fails the step instead of resuming the walk, since the mark
    // is not cleared here.
    human_dismount_turret(n);
    return AI_STATUS_FAILED;
  }
  matrix33 frame;
  if (human_faces_turret(t, &frame, n)) return AI_STATUS_DONE;
  // Turns to the direction the turret faces, not towards the turret itself. Standing at (2,0,3)
  // with a forward of (0,0,1), the point to turn to is (2,0,13).
  human_turn_towards(n, n->position + frame.forward * TURN_LOOK_AHEAD);
  return AI_STATUS_RUNNING;
}

// ---- mounting ----

get_on_turret_action::get_on_turret_action()
    : ai_action("get on turret",
                ai_world_state_of({WS_WEAPON_HOLSTERED, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_AT_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_ON_TURRET})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int get_on_turret_action::base_cost(npc*, const ai_goal_context&) { return TURRET_MOUNT_COST; }

int get_on_turret_action::enter(npc* n, const ai_action*) {
  turret* t = n && n->ai_info ? turret_to_use(n) : nullptr;
  if (!t) return AI_STATUS_FAILED;
  // Already mounted: done at once, without mounting again or restarting the settle timer that
  // update waits for.
  if (operated(n)) return AI_STATUS_DONE;
  // Place and facing are checked again, because the character may have been moved between the end
  // of the walk and this step.
  if (!turret_use_point_within(t, nullptr, n, TURRET_SPOT_KEEP) || !human_faces_turret(t, nullptr, n))
    return AI_STATUS_FAILED;
  // A weapon in the hands other than the turret's own: the gun's weapon may have gone since the
  // search, which leaves nothing to compare and fails too.
  object* gun = turret_get_primary_weapon(t);
  const object_handle held = n->equipped_entry ? n->equipped_entry->held : OBJECT_HANDLE_NONE;
  if (!gun || (held != OBJECT_HANDLE_NONE && held != gun->handle)) return AI_STATUS_FAILED;
  ai_stop_moving(n->ai_info);
  set_stance(n, STANCE_STANDING);
  if (!human_mount_turret(n, t, true, false)) return AI_STATUS_FAILED;
  // The timer and the planner lock are set only after a successful mount, so every failing return
  // above leaves both untouched.
  timestamp_set(n->ai_info->combat.action_time, TURRET_MOUNT_SETTLE_MS);
  ai_planner_set_lock(&n->ai_info->planner, true);
  return AI_STATUS_DONE;
}

int get_on_turret_action::update(npc* n) {
  turret* t = n && n->ai_info ? operated(n) : nullptr;
  if (!t) return AI_STATUS_FAILED;
  vector3 aim;
  // The turret already swings towards the target while the character settles. A missing target or
  // aim point does not hold the step up, as only the timer decides when it ends.
  if (human* target = mount_aim_target(n); target && aim_point_at(n, target, &aim)) turret_set_aim_target(t, aim);
  return ai_timer_running(n->ai_info->combat.action_time) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// ---- leaving ----

release_turret_action::release_turret_action()
    : ai_action("release turret", ai_world_state{}, ai_world_state_of({WS_OFF_TURRET})) {}

int release_turret_action::base_cost(npc*, const ai_goal_context&) { return TURRET_RELEASE_COST; }

// Has no preconditions and finishes in a single update, so a plan can put it in from any state.
int release_turret_action::update(npc* n) {
  human_dismount_turret(n);
  return AI_STATUS_DONE;
}

// ---- attacking ----

attack_from_turret_action::attack_from_turret_action()
    : turret_combat_action("attack turret", ai_world_state_of({WS_ON_TURRET}),
                           ai_world_state_of({WS_DEFENSIVE_COMBAT_DONE, WS_NO_ENEMY})) {}

int attack_from_turret_action::plan_cost(ai_step_context& step, ai_world_state& needed, npc* n, const ai_goal_context&,
                                         const ai_plan_node*) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return -1;
  if (turret* t = turret_to_use(n)) {
    // A target inside the blast zone of the turret at hand refuses the attack outright, with no
    // search for another turret.
    if (combat_target_in_blast_zone(t, target)) return -1;
    if (turret_can_aim_at(t, target->position)) return choose(step, t);
    // The turret at hand cannot reach the target, so the search below looks for another. Being at
    // and on a turret is asked for anew, which makes the plan walk to the new one and mount it.
    ai_world_state_set(needed, WS_AT_TURRET);
    ai_world_state_set(needed, WS_ON_TURRET);
  }
  return choose(step, search_for(n, target));
}

namespace {
bool attack_aim_and_fire(turret* t, npc* n, human* target) {
  // Under the defensive goal a shot needs a perceived target. Under other goals the turret may
  // also fire without first contact. The aiming is the same in both cases.
  if (ai_npc_current_goal_is(n, "defensive_combat_goal")) return ai_turret_aim_and_fire_if_perceived(n, t, target);
  return ai_turret_aim_and_fire(t, n, target);
}
}  // namespace

int attack_from_turret_action::enter(npc* n, const ai_action* previous) {
  turret* t = n && n->ai_info ? operated(n) : nullptr;
  human* target = t ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  make_current(n, target, AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT);
  // missing: the human's pending aim handles; a fresh entry only stands up.
  if (previous != this) set_stance(n, STANCE_STANDING);
  // Aims and may fire already on entry, so a target out of the turret's reach fails the action
  // here and not an update later.
  return attack_aim_and_fire(t, n, target) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

// Never reports done: the attack runs until it fails or something else replaces it. The blast zone
// is tested again each time because the target can come closer after planning.
int attack_from_turret_action::update(npc* n) {
  turret* t = n && n->ai_info ? operated(n) : nullptr;
  human* target = t ? human_get_target(n) : nullptr;
  if (!target || combat_target_in_blast_zone(t, target)) return AI_STATUS_FAILED;
  return attack_aim_and_fire(t, n, target) ? AI_STATUS_RUNNING : AI_STATUS_FAILED;
}

// ---- holding a lost target ----

hold_position_at_turret_action::hold_position_at_turret_action()
    : turret_combat_action("hold position turret", ai_world_state_of({WS_ON_TURRET}),
                           ai_world_state_of({WS_TARGET_ACQUIRED})) {}

int hold_position_at_turret_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                              const ai_plan_node*) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  if (!location) return -1;
  // Unlike the attack, a turret at hand that cannot reach the remembered position refuses the step
  // without looking for another one.
  if (turret* t = turret_to_use(n)) return turret_can_aim_at(t, location->position) ? choose(step, t) : -1;
  return choose(step, ai_find_usable_turret(n, eye_point(target)));
}

int hold_position_at_turret_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!entry_of(n, target, AI_AW_ENEMY_LOCATION)) return AI_STATUS_FAILED;
  make_current(n, target, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT);
  set_stance(n, STANCE_STANDING);
  return AI_STATUS_DONE;
}

int hold_position_at_turret_action::update(npc* n) {
  turret* t = n && n->ai_info ? operated(n) : nullptr;
  human* target = t ? human_get_target(n) : nullptr;
  if (!entry_of(n, target, AI_AW_ENEMY_LOCATION)) return AI_STATUS_FAILED;
  // Seeing the target again is the effect this action promises, so it ends here. Until then the
  // turret only aims and does not fire.
  if (perceived(n, target)) return AI_STATUS_DONE;
  vector3 aim;
  if (aim_point_at(n, target, &aim)) turret_set_aim_target(t, aim);
  return AI_STATUS_RUNNING;
}

// ---- blasting cover ----

turret_destroy_cover_action::turret_destroy_cover_action()
    : turret_combat_action("turret destroy cover", ai_world_state{}, ai_world_state_of({WS_TARGET_ACQUIRED})) {}

int turret_destroy_cover_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                           const ai_plan_node*) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  if (!location) return -1;
  if (object* vehicle = object_from_handle(n->vehicle_handle)) {
    // On a vehicle, the step is refused for anyone aboard a flyer and for anyone in the seated
    // state.
    if (ai_vehicle_is_flyer(vehicle) || n->movement_state == HUMAN_STATE_SEATED) return -1;
  }
  // Only a turret already operated will do: this action neither searches for one nor asks the plan
  // to mount one.
  turret* t = operated(n);
  if (!t || !turret_can_aim_at(t, location->position)) return -1;
  const weapon* w = primary_of(t);
  if (!w || !weapon_info_can_damage_structures(w->winfo)) return -1;
  // Raised by the same amount as in update, so the test shot and the real ones go to the same
  // point.
  const vector3 aim = location->position + vector3{0.0f, TURRET_COVER_RAISE, 0.0f};
  return ai_turret_cover_shot_test(n, t, aim) == TURRET_SHOT_COVER ? choose(step, t) : -1;
}

int turret_destroy_cover_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AI_STATUS_DONE;
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!entry_of(n, target, AI_AW_ENEMY_LOCATION)) return AI_STATUS_FAILED;
  make_current(n, target, AI_AW_ENEMY_LOCATION, AI_LOOK_FACT);
  return AI_STATUS_DONE;
}

// Has no finished result either: it keeps running until the remembered location, the turret, its
// reach or its weapon is gone.
int turret_destroy_cover_action::update(npc* n) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  const ai_awareness_entry* location = entry_of(n, target, AI_AW_ENEMY_LOCATION);
  turret* t = location ? operated(n) : nullptr;
  if (!t || !turret_can_aim_at(t, location->position)) return AI_STATUS_FAILED;
  weapon* w = primary_of(t);
  if (!w) return AI_STATUS_FAILED;
  turret_set_aim_target(t, location->position + vector3{0.0f, TURRET_COVER_RAISE, 0.0f});
  if (weapon_refire_ready(w)) {
    // Even with the weapon ready, a shot is held back while the line of fire is not clear. The
    // action goes on and the turret stays aimed.
    if (combat_line_of_fire_clear(n, t, TURRET_NEAR_FIELD_RADIUS))
      human_fire_weapon(n);
    else
      w->refire_accumulator = 0.0f;
  }
  return AI_STATUS_RUNNING;
}

// ---- aiming, firing and the cover shot ----

bool ai_turret_aim_and_fire(turret* t, npc* n, human* target) { return aim_and_fire(t, n, target, false); }

bool ai_turret_aim_and_fire_if_perceived(npc* n, turret* t, human* target) { return aim_and_fire(t, n, target, true); }

int ai_turret_shot_struck(npc* n, object* hit) {
  if (!hit) return TURRET_STRUCK_NOTHING;
  if (hit->type == OBJECT_TYPE_ZONE) return TURRET_STRUCK_TERRAIN;
  // Only an intact mover is judged by its own team, and a negative team never counts as friendly.
  // A dead one falls through to the test for a human and otherwise counts as any other object.
  if (hit->type == OBJECT_TYPE_MOVER && !hit->is_dead()) {
    const object_mover* m = static_cast<const object_mover*>(hit);
    if (m->team >= 0 && human_team_attitude_is_friendly(n, m->team)) return TURRET_STRUCK_FRIENDLY;
  }
  if (human* owner = human_of(hit); owner && human_team_attitude_is_friendly(n, owner->team))
    return TURRET_STRUCK_FRIENDLY;
  return TURRET_STRUCK_OTHER;
}

// Here d is the distance from the character to the point struck and t the distance to the point
// aimed at. The order matters: friends hold the shot at any distance, and a hit within the blast
// is too close even if it would also count as cover.
int ai_turret_cover_shot_classify(int struck, float d, float t, float blast_radius) {
  if (struck == TURRET_STRUCK_NOTHING || struck == TURRET_STRUCK_TERRAIN) return TURRET_SHOT_CLEAR;
  if (struck == TURRET_STRUCK_FRIENDLY) return TURRET_SHOT_HOLD;
  if (d <= blast_radius + TURRET_BLAST_MARGIN) return TURRET_SHOT_TOO_CLOSE;
  // Cover is something struck around the target's distance. For t = 20, d must be above 20 less
  // the stretch and at most 20 plus the beyond allowance. An obstacle much nearer to the gunner,
  // or a hit far behind the target, only holds the shot.
  if (t - TURRET_COVER_STRETCH < d && d <= t + TURRET_COVER_BEYOND) return TURRET_SHOT_COVER;
  return TURRET_SHOT_HOLD;
}

int ai_turret_cover_shot_test(npc* n, turret* t, const vector3& point) {
  weapon* w = primary_of(t);
  if (!n || !w) return TURRET_SHOT_HOLD;
  vector3 muzzle;
  matrix33 orientation;
  // Without a muzzle transform the shot starts from the weapon's own position, so the test still
  // gives an answer.
  if (!weapon_get_muzzle_transform(w, &muzzle, &orientation)) muzzle = w->position;
  shot_record shot;
  weapon_shot_record_init(muzzle, point, &shot, w->winfo);
  weapon_fire(n, &shot, false, 0.0f);
  const int struck = ai_turret_shot_struck(n, object_from_handle(shot.hit_object));
  // Both distances are taken from the character, not from the muzzle, so they can be compared: a
  // hit 19 m away on the way to a point 20 m away gives d = 19 and t = 20. When nothing was struck
  // they do not matter, as that case is decided first.
  return ai_turret_cover_shot_classify(struck, vector3_distance(n->position, shot.hit_point),
                                       vector3_distance(n->position, point), blast_reach(w));
}
