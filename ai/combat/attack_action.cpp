/*
 * Keeps an NPC firing at its target with a firearm while it changes between standing and crouching
 * and makes short side steps. base_cost decides whether the attack is on offer, enter records the
 * contact and arms the timers, update fires and then moves, and exit ends the firing. The state
 * between calls lives in the NPC's combat record: action_time paces both the movement decisions
 * and the too-close test, and action_position is where the current side step ends. enter has to
 * come before update, because the contact entry it stores lets the attack go on while the target
 * is out of sight.
 */
#include "ai/combat/attack_action.h"

#include <cmath>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/geometry.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cover.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/level_objects/population.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int RANGE_BAND_BEYOND = 3;
constexpr int STANCE_STANDING = 0;
constexpr int STANCE_CROUCHED = 1;
constexpr int STANCE_LOW = 2;
constexpr int FIRE_STOP_FRAMES = 5;  // a blend-out of 1/6 s at 30 frames a second
constexpr float NEAR_BLEND = 0.4f;
constexpr float FAR_BLEND = 0.6f;
constexpr float RIOT_SHIELD_SCALE = 2.0f / 3.0f;
constexpr float STRAFE_MIN_LENGTH = 2.0f;
// Cosine of 75 degrees: a dot product of two unit vectors below this means they are more than 75
// degrees apart.
constexpr float COS_75 = 0.2588190f;
constexpr float LEASH_HUMAN = 7.0f;
constexpr float LEASH_OBJECT = 10.0f;
constexpr int32_t ORDERS_TIED_TO_OBJECT = 1;
constexpr int32_t DODGE_EVENT_AGE_MS = 1000;
constexpr float CROUCH_EYE = 0.8f;

// Null for an object that is no weapon; is_firearm and attack_stance_for_distance both accept that
// null.
const weapon_info* info_of(object* o) {
  weapon* w = weapon_from_object(o);
  return w ? w->winfo : nullptr;
}

bool is_firearm(const weapon_info* wi) { return wi && ai_category_is_firearm(wi->ammo_type); }

// The entry line of a fresh attack.
const char* entry_line(npc* n, human* target) {
  const ai_tweaks& tweaks = ai_tweaks_get();
  if (ai_awareness_count(&n->ai_info->awareness, AI_AW_CLOSEST_ALLY) > 0 &&
      random_percent(tweaks.ai_voice_morale_boost_chance))
    return "com_ally_team_morale";
  // A target in a vehicle gets a vehicle line or none at all. The null returned for an object of
  // another type makes enter stay silent instead of falling through to the team taunts.
  if (object* vehicle = object_from_handle(target->vehicle_handle)) {
    if (ai_vehicle_is_walker(vehicle)) return "com_enemy_walker_taunt";
    if (vehicle->type != OBJECT_TYPE_VEHICLE) return nullptr;
    return vehicle_is_heavy(vehicle) ? "com_enemy_tank_taunt" : "com_enemy_veh_taunt";
  }
  if (random_percent(tweaks.ai_voice_team_specific_chance)) return "com_enemy_taunt";
  if (human_team_attitude_is_allied(target, TEAM_VIZ)) return "com_enemy_viz_taunt";
  if (human_team_attitude_is_allied(target, TEAM_VURUREDO)) return "com_enemy_mar_taunt";
  return "com_enemy_krd_taunt";
}

// The NPC stands within 5 of the ray from an allied, not melee-armed local player along its camera.
bool in_allied_player_view(const npc* n) {
  const player* p = local_player_get();
  if (!p || !objects_are_allied(n, p)) return false;
  const weapon_info* wi = info_of(human_get_weapon(p));
  // Just melee weapons rule the player out; a player with no weapon in hand still counts.
  if (wi && wi->ammo_type == AMMO_MELEE) return false;
  vector3 (*forward_of)() = player_hooks_get().camera_forward;
  // Without a camera hook the ray runs along world +z.
  const vector3 forward = forward_of ? forward_of() : vector3{0.0f, 0.0f, 1.0f};
  const vector3 end = p->position + forward * ATTACK_PLAYER_RAY_LENGTH;
  return point_segment_distance_squared(n->position, p->position, end) <
         ATTACK_PLAYER_RAY_CLEARANCE * ATTACK_PLAYER_RAY_CLEARANCE;
}

// A crouch request is on or off, so any stance other than STANCE_CROUCHED clears it.
void set_stance(npc* n, int stance) { human_set_crouch_request(n, stance == STANCE_CROUCHED); }

// The side step away from the target weapon's muzzle: along the NPC's right when the muzzle is on
// its left, and the other way; false when the muzzle lies straight ahead or behind.
bool dodge_direction(const combat_target_info& info, vector3* out) {
  weapon* w = weapon_from_object(info.target_weapon);
  vector3 muzzle;
  matrix33 orientation;
  if (!w || !weapon_get_muzzle_transform(w, &muzzle, &orientation)) return false;
  const human* h = info.owner;
  const vector3 offset = muzzle - human_posture_point(h);
  const float local_x = vector3_dot(offset, h->orientation.right);
  if (local_x == 0.0f) return false;
  *out = local_x < 0.0f ? h->orientation.right : h->orientation.right * -1.0f;
  return true;
}

}  // namespace

// The squad's orders tie the NPC to an object: the candidate must stay within its leash.
bool attack_within_squad_leash(const npc* n, const vector3& candidate) {
  // No orders, orders of another kind, or an anchor that no longer exists mean no limit. A
  // Vururedo that knows an enemy location is exempt as well.
  const npc_ai_info* ai = n->ai_info;
  const orders* orders = ai_get_squad_orders(ai);
  if (!orders || orders->kind != ORDERS_TIED_TO_OBJECT) return true;
  if (n->team == TEAM_VURUREDO && ai_awareness_count(&ai->awareness, AI_AW_ENEMY_LOCATION) > 0) return true;
  object* anchor = object_from_handle(orders->target);
  if (!anchor) return true;
  // A human anchor is measured from its position, another object from its box, so large objects do
  // not use up the leash with their own size. A point 8 m away is refused for a human (64 > 49)
  // but accepted for an object (64 <= 100).
  if (anchor->type == OBJECT_TYPE_HUMAN)
    return vector3_distance_squared(anchor->position, candidate) <= LEASH_HUMAN * LEASH_HUMAN;
  return object_box_distance_squared(candidate, anchor) <= LEASH_OBJECT * LEASH_OBJECT;
}

attack_action::attack_action()
    : ai_action("attack",
                ai_world_state_of({WS_WEAPON_HAS_AMMO, WS_FIREARM_DRAWN, WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER,
                                   WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_NO_ENEMY})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

int attack_action::base_cost(npc* n, const ai_goal_context&) {
  human* target = n ? human_get_target(n) : nullptr;
  weapon* w = weapon_from_object(npc_get_firearm(n));
  if (!target || !w || !n->ai_info) return -1;
  const float distance = vector3_distance(n->position, target->position);
  // The same range rule stands in update. Keep the two in step: if this one were looser, the
  // attack could be chosen and then fail on its first update. A running advance_hold_time suspends
  // the rule in both places.
  if (weapon_range_band(w, distance) == RANGE_BAND_BEYOND && ai_timer_elapsed(n->ai_info->combat.advance_hold_time))
    return -1;
  return ATTACK_BASE_COST;
}

int attack_action::enter(npc* n, const ai_action* previous) {
  human* target = n && n->ai_info ? human_get_target(n) : nullptr;
  if (!target) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  // update looks for this FIRST_CONTACT entry and fails without it unless the target is visible.
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, -1, -1, -1);
  // When the action follows itself, the timers and the current side step carry on and no new line
  // is spoken.
  if (previous != this) {
    timestamp_set(combat.action_time, 0);
    combat.refire_time = timestamp{};
    combat.aim_hold_time = timestamp{};
    attack_reset_movement(n);
    if (const char* line = entry_line(n, target)) ai_say(n, line);
  }
  // The crouch lasts until attack_update_movement next chooses a stance, which it does as soon as
  // stance_time is not running.
  if (in_allied_player_view(n)) set_stance(n, STANCE_CROUCHED);
  return AI_STATUS_DONE;
}

int attack_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  combat_target_info info;
  combat_target_info_init(n, &info);
  weapon* w = weapon_from_object(info.weapon);
  if (!w || !w->winfo) return AI_STATUS_FAILED;
  // An empty magazine ends the attack even with rounds in reserve, except for thrown weapons,
  // which may draw on the reserve, and weapons with unlimited ammo.
  if (w->magazine_rounds <= 0 && !(w->reserve_rounds > 0 && w->winfo->ammo_type == AMMO_THROWN) &&
      !weapon_has_unlimited_ammo(w))
    return AI_STATUS_FAILED;
  if (!is_firearm(w->winfo)) return AI_STATUS_FAILED;
  if (!combat_target_info_update(&info, true)) return AI_STATUS_FAILED;
  ai_combat_state& combat = n->ai_info->combat;
  if (weapon_range_band(w, info.target_distance) == RANGE_BAND_BEYOND && ai_timer_elapsed(combat.advance_hold_time))
    return AI_STATUS_FAILED;
  // This has to come before attack_update_movement, which re-arms action_time whenever it has run
  // out; in the other order the test would find the timer running again and never fire. It also
  // means a target that comes too close is noticed when the current movement interval ends, not at
  // once.
  if (ai_timer_elapsed(combat.action_time) && info.target_distance < ATTACK_TOO_CLOSE) {
    timestamp_set(combat.action_time, ATTACK_TOO_CLOSE_RETRY_MS);
    combat.melee_give_up_time = timestamp{};
    return AI_STATUS_FAILED;
  }
  human_refresh_alert_timer(n, 0, true);
  ai_awareness* a = &n->ai_info->awareness;
  if (!ai_awareness_find_entry(a, info.target->handle, AI_AW_FIRST_CONTACT) && !ai_can_see_object(a, info.target))
    return AI_STATUS_FAILED;
  combat_try_fire(info, true);
  attack_update_movement(info, true);
  return AI_STATUS_RUNNING;
}

int attack_action::exit(npc* n, const ai_action* next) {
  // Firing goes on without a break when the action follows itself.
  if (next == this || !n) return AI_STATUS_DONE;
  combat_stop_fire(n->ai_info);
  if (anim_controller* c = human_anim_controller(n)) anim_stop_action(HUMAN_GROUP_FIRE, c, FIRE_STOP_FRAMES);
  return AI_STATUS_DONE;
}

// Halts the NPC and makes its present position the end point. The next movement decision waits for
// the longer of a random interval and what is left of move_hold_time: with 1200 ms drawn and 2000
// ms left, it comes after 2000 ms.
void attack_reset_movement(npc* n) {
  if (!n || !n->ai_info) return;
  ai_combat_state& combat = n->ai_info->combat;
  const int32_t wait = random_int_range(ATTACK_MOVE_MIN_MS, ATTACK_MOVE_MAX_MS);
  const int32_t hold = ai_timer_running(combat.move_hold_time) ? timestamp_time_left(combat.move_hold_time) : 0;
  timestamp_set(combat.action_time, hold > wait ? hold : wait);
  ai_stop_moving(n->ai_info);
  combat.action_position = n->position;
}

void attack_update_movement(combat_target_info& info, bool allow_stance_change) {
  npc* n = ai_npc_of(info.owner);
  if (!n || !n->ai_info) return;
  ai_combat_state& combat = n->ai_info->combat;
  if (allow_stance_change && !ai_timer_running(combat.stance_time)) {
    set_stance(n, attack_choose_stance(info));
    timestamp_set_random(combat.stance_time, ATTACK_STANCE_MIN_MS, ATTACK_STANCE_MAX_MS);
  }
  // Each time the interval runs out there is one attempt at a side step. If it is refused the NPC
  // stands still, and either way a new random interval begins.
  if (!ai_timer_running(combat.action_time)) {
    if (!attack_try_reposition(info)) {
      ai_stop_moving(n->ai_info);
      combat.action_position = n->position;
    }
    timestamp_set_random(combat.action_time, ATTACK_MOVE_MIN_MS, ATTACK_MOVE_MAX_MS);
  }
  if (n->move_mode != 0) {
    // A negative dot product means the end point now lies behind the direction of travel. Moving
    // along +x toward x = 3, an NPC at x = 3.1 has an offset of -0.1 and stops. Until then
    // move_hold_time is pushed forward on each call, so it counts from the last moment of
    // movement.
    if (vector3_dot(n->move_direction, combat.action_position - n->position) < 0.0f)
      ai_stop_moving(n->ai_info);
    else
      timestamp_set(combat.move_hold_time, ATTACK_MOVE_HOLD_MS);
  }
}

int attack_choose_stance(const combat_target_info& info) {
  const npc* n = ai_npc_of(info.owner);
  if (!n || !n->ai_info || n->team == TEAM_VURUREDO) return STANCE_STANDING;
  if (n->crouch_state == STANCE_LOW) return STANCE_CROUCHED;
  if (info.target) {
    object* vehicle = object_from_handle(info.target->vehicle_handle);
    if (vehicle && ai_vehicle_is_flyer(vehicle) && ai_building_distance(&n->ai_info->awareness) == 0.0f &&
        !ai_object_on_navmesh_ground(const_cast<npc*>(n), 1.25f, nullptr))
      return STANCE_STANDING;
    // Checked before the hold timers, so a crouch hold cannot keep the NPC down where its shot
    // from crouching height is blocked.
    if (!combat_line_of_fire_from(n, n->position, CROUCH_EYE, info.target)) return STANCE_STANDING;
  }
  const ai_combat_state& combat = n->ai_info->combat;
  // A hold timer decides when it is running and the other has elapsed; in other combinations the
  // distance decides.
  if (ai_timer_running(combat.crouch_hold_time) && ai_timer_elapsed(combat.stand_hold_time)) return STANCE_CROUCHED;
  if (ai_timer_elapsed(combat.crouch_hold_time) && ai_timer_running(combat.stand_hold_time)) return STANCE_STANDING;
  return attack_stance_for_distance(info_of(info.weapon), info.target_distance,
                                    n->off_hand_item_handle != OBJECT_HANDLE_NONE, n->crouch_state);
}

// Stands when near, crouches when far, and in between keeps a crouch or else stands, so small
// changes of distance do not make the NPC bob up and down. With engagement distances 10 and 60 the
// span is 50, near is 30 and far is 40: at 35 a crouched NPC stays crouched. A riot shield shrinks
// the limits to 20 and about 26.7, so at 35 it crouches. Without weapon info the current stance is
// returned.
int attack_stance_for_distance(const weapon_info* wi, float distance, bool riot_shield, int current) {
  if (!wi) return current;
  const float span = wi->max_engagement_distance - wi->min_engagement_distance;
  float near = wi->min_engagement_distance + NEAR_BLEND * span;
  float far = wi->min_engagement_distance + FAR_BLEND * span;
  if (riot_shield) {
    near *= RIOT_SHIELD_SCALE;
    far *= RIOT_SHIELD_SCALE;
  }
  if (distance < near) return STANCE_STANDING;
  if (distance > far) return STANCE_CROUCHED;
  return current == STANCE_CROUCHED ? STANCE_CROUCHED : STANCE_STANDING;
}

// Picks a horizontal direction, tests the point one step along it and starts the move if every
// test passes. action_position changes on success alone; after a refusal attack_update_movement
// stops the NPC and sets it.
bool attack_try_reposition(combat_target_info& info) {
  npc* n = ai_npc_of(info.owner);
  if (!n || !n->ai_info || !info.target) return false;
  npc_ai_info* ai = n->ai_info;
  ai_awareness* a = &ai->awareness;
  vector3 direction{0.0f, 0.0f, 0.0f};
  bool have = false;
  const bool engaged = ai_awareness_find_entry(a, info.target->handle, AI_AW_FIRST_CONTACT) != nullptr;
  // missing: the awareness's event timestamp; it counts as unset.
  const int32_t event_age = -1;
  if (engaged && (ai->combat.shot_at || event_age < 0 || event_age > DODGE_EVENT_AGE_MS)) {
    have = dodge_direction(info, &direction);
  } else if (n->team != TEAM_VURUREDO) {
    vector3 offset;
    if (ai_strafe_offset(&offset, n, info.target)) {
      // Height is dropped before the length test, so a mostly vertical offset does not pass as a
      // side step.
      offset.y = 0.0f;
      if (vector3_length(offset) >= STRAFE_MIN_LENGTH) {
        direction = vector3_normalized_safe(offset);
        have = true;
      }
    }
  }
  // Cleared whether or not a direction was found, so one hit influences one decision.
  ai->combat.shot_at = false;
  if (!have) return false;
  // A moving NPC does not turn by more than 75 degrees in one go. The refusal makes the caller
  // stop it, so a sharper turn has to wait for a later attempt from standstill.
  if (n->move_mode != 0 && vector3_dot(n->move_direction, direction) < COS_75) return false;
  vector3 candidate = n->position + direction * ATTACK_REPOSITION_STEP;
  // candidate is also the output argument, so the leash and line-of-fire tests below use whatever
  // point the call leaves in it.
  if (ai_standing_point_blocked(candidate, n, &candidate) || vector3_is_zero(candidate)) return false;
  if (!attack_within_squad_leash(n, candidate)) return false;
  const float eye = n->crouch_state == STANCE_CROUCHED ? CROUCH_EYE : 1.6f;
  if (!combat_line_of_fire_from(n, candidate, eye, info.target)) return false;
  // The NPC is sent off in a direction, not to a point; the passing test in attack_update_movement
  // ends the step, and it needs action_position for that.
  ai_move_direct(direction, ai, 1, -1, 1.0f);
  ai->combat.action_position = candidate;
  return true;
}
