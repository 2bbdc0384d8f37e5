/*
 * Prices and runs the reactions of an NPC to an approaching danger, to fire and to being
 * threatened: diving, sidestepping, ducking into a building, rolling, cowering, surrendering. The
 * cost methods weigh a threat estimate and return -1 where the action declines; enter then sets up
 * posture and timers, update advances the reaction and exit undoes what should not outlast it. The
 * actions hold no state of their own: they share combat.action_time as timer and flee.step_counter
 * as phase on the NPC, so a fresh enter has to set whichever of them its update reads. Sidestep
 * and dive both steer through ai_evade_hazard_sideways.
 */
#include "ai/civilian/danger_reactions.h"

#include <cmath>

#include "ai/ai_moods.h"
#include "ai/civilian/flee_on_foot.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/look_state.h"
#include "ai/perception/perception.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/anim/anim_controller.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_cowering.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/level_objects/navpoint.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int STANCE_STANDING = 0;
constexpr int STANCE_CROUCHED = 1;
constexpr int STANCE_PRONE = 2;
constexpr int MOVE_SPRINT = 3;
constexpr uint8_t SUBTYPE_PROJECTILE = 8;
constexpr int COVER_SUB_STATE_RIGHT = 16;
constexpr int COVER_SUB_STATE_LEFT = 18;
constexpr int AMMO_TYPE_THROWN = 2;
constexpr int AMMO_TYPE_MELEE = 3;
constexpr float PLAYER_VEHICLE_SLOW = 10.0f;
constexpr float DANGER_SLOW = 0.1f;
constexpr float DANGER_REACH = 1.0f;
constexpr float STEEPLY_ABOVE = 0.5f;
constexpr float FACING_FRONT_COS = 0.7071068f;
constexpr float COWER_INCOMING_BLEND = 0.3f;
constexpr int COWER_INCOMING_STOP_FRAMES = 10;
constexpr float DIVE_STOP_SECONDS = 1.0f / 6.0f;
constexpr int FRAMES_PER_SECOND = 30;
constexpr float DIVE_SPEED_MIN = 0.85f;
constexpr float DIVE_SPEED_MAX = 1.15f;
constexpr int32_t DIVE_TURN_MS = 200;
constexpr int32_t EVADE_MIN_MS = 750;
constexpr int32_t EVADE_MAX_MS = 1000;
constexpr int32_t FIRE_AFTER_MIN_MS = 3000;
constexpr int32_t FIRE_AFTER_MAX_MS = 5000;
constexpr int32_t RUN_AROUND_MIN_MS = 2000;
constexpr int32_t RUN_AROUND_MAX_MS = 3000;
constexpr int32_t RUN_AROUND_SHARP_MS = 250;
constexpr float RUN_AROUND_SLOW = 1.0f;
constexpr float RUN_AROUND_COS = 0.8660254f;  // 30 degrees
constexpr float DEGREES = 3.14159265f / 180.0f;
constexpr float DUCK_ENTRANCE_REACH_SQUARED = 25.0f;
constexpr float DUCK_ARRIVED_SQUARED = 0.15f;
constexpr float DUCK_EARLY_S = 2.0f;
constexpr float DESTINATION_NEAR_SQUARED = 0.25f;
constexpr float DESTINATION_HEIGHT = 1.0f;
constexpr float GROUND_MARGIN = 1.25f;
constexpr int32_t ATTACHED_MARK = 0x40;
constexpr int FLEE_BITS[] = {107, 119, 120, 121, 122, 123};  // the flight goes on

// Covers a null NPC and an NPC without AI data in one test. The helpers below it read n directly,
// so callers make this test first.
npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }
bool rides(const npc* n) { return n->vehicle_handle != OBJECT_HANDLE_NONE; }
bool civilian(const npc* n) { return n->team == TEAM_CIVILIAN; }
bool heavy(object* o) { return o && (ai_vehicle_is_walker(o) || vehicle_is_heavy(o)); }
bool is_projectile(const object* o) { return o && o->type == OBJECT_TYPE_ITEM && o->subtype == SUBTYPE_PROJECTILE; }
// Does nothing without a plan, so callers need not check for one.
void lock_plan(npc_ai_info* info, bool on) {
  if (info->planner.plan) ai_planner_set_lock(&info->planner, on);
}
// Keeps the stance and the crouch request in step. Standing and prone both withdraw the request;
// setting crouch_state alone would leave an old one standing.
void set_stance(npc* n, int stance) {
  n->crouch_state = stance;
  human_set_crouch_request(n, stance == STANCE_CROUCHED);
}
object* current_target(npc* n) { return ai_awareness_current_target(&n->ai_info->awareness); }

// The approach of the danger towards the NPC, with the heavy-vehicle and civilian facts.
danger_approach approach_of(npc* n, object* danger, ai_threat_estimate* estimate) {
  // The estimate goes into a local first because the caller may pass null, as the evade action
  // does; the dive asks for it to reuse the predicted point.
  ai_threat_estimate e;
  threat_estimate(danger, n, &e);
  if (estimate) *estimate = e;
  danger_approach a;
  a.will_hit = e.will_hit;
  a.time = e.time;
  a.civilian = civilian(n);
  a.heavy_vehicle = heavy(danger);
  a.cowers_from_heavy = ai_npc_cowers_from_heavy_vehicle(n);
  return a;
}

// The NPC's weapon keeps its combat time running while it knows of an enemy.
void keep_combat_active(npc* n) {
  object* w = human_get_weapon(n);
  weapon* held = weapon_from_object(w);
  // A weapon without weapon info gets -1, which matches neither excluded ammo type, so it still
  // counts as a held weapon.
  const int ammo = held && held->winfo ? held->winfo->ammo_type : -1;
  if (!held || ammo == AMMO_TYPE_THROWN || ammo == AMMO_TYPE_MELEE) return;
  if (!ai_awareness_head(&n->ai_info->awareness, AI_AW_ENEMY_EXISTS)) return;
  timestamp& t = n->ai_info->flee.combat_active_time;
  if (rides(n)) {
    // Riding unsets the time instead of letting it run down.
    t = timestamp{};
  } else if (!timestamp_valid(t) || timestamp_time_left(t) < COMBAT_ACTIVE_HOLD_MS) {
    // Refreshed when less than the hold time is left, so a longer remaining time is not cut short.
    timestamp_set(t, COMBAT_ACTIVE_HOLD_MS);
  }
}

void play_dive(npc* n) { human_anim_play_action(n, random_uint() % 2 ? "dive a" : "dive", HUMAN_GROUP_HELD_ACTION); }

// A danger has passed: slower than 0.1, or it will miss and lies beyond its reach.
bool danger_passed(npc* n, object* danger) {
  ai_threat_estimate e;
  threat_estimate(danger, n, &e);
  // A danger this slow counts as passed even if the estimate still says it will hit.
  if (e.speed < DANGER_SLOW) return true;
  float reach = DANGER_REACH;
  if (const projectile* p = projectile_from_object(danger)) {
    const explosion_info* blast = p->winfo ? p->winfo->explosion : nullptr;
    // The reach grows to the blast radius for weapons that can damage structures. With a radius of
    // 6, a projectile that will miss still counts as a danger at distance 4 and as passed at 7;
    // with the default reach of 1 both would have passed.
    if (blast && weapon_info_can_damage_structures(p->winfo) && blast->radius >= DANGER_REACH) reach = blast->radius;
  }
  return !e.will_hit && e.distance > reach;
}

// The re-check of a danger passing by every 200 to 300 ms: 1 once it has passed (it is forgotten),
// else 2.
int recheck_passing_danger(npc* n) {
  npc_ai_info* info = n->ai_info;
  object* danger = current_target(n);
  // No current target counts as passed.
  if (!danger) return AI_STATUS_DONE;
  // Between checks the old answer stands, which spares a new threat estimate on each update.
  if (!ai_timer_elapsed(info->combat.action_time)) return AI_STATUS_RUNNING;
  timestamp_set_random(info->combat.action_time, REACTION_CHECK_MIN_MS, REACTION_CHECK_MAX_MS);
  if (!danger_passed(n, danger)) return AI_STATUS_RUNNING;
  ai_awareness_forget_object(&info->awareness, danger, AI_AW_HAZARD);
  return AI_STATUS_DONE;
}

// Heading 0 points along +z and 90 degrees along +x. heading_of undoes this, hence atan2 with x
// before z.
vector3 heading_vector(float radians) { return vector3{std::sin(radians), 0.0f, std::cos(radians)}; }
float heading_of(const vector3& v) { return std::atan2(v.x, v.z); }

}  // namespace

// ---- shared helpers ----

bool projectile_is_thrown_explosive(object* obj) {
  const projectile* p = projectile_from_object(obj);
  const int cls = p && p->winfo ? p->winfo->weapon_class : -1;
  return cls == WEAPON_CLASS_THROWN_CHARGE || cls == WEAPON_CLASS_THROWN_MINE || cls == WEAPON_CLASS_THROWN_GRENADE ||
         cls == WEAPON_CLASS_SINGULARITY_BOMB;
}

bool evade_sideways_direction(const vector3& velocity, const vector3& danger, const vector3& npc_position,
                              bool flying_flyer, vector3* out) {
  vector3 flat{velocity.x, 0.0f, velocity.z};
  vector3 away{npc_position.x - danger.x, 0.0f, npc_position.z - danger.z};
  const float flat_length = vector3_length(flat);
  const float away_length = vector3_length(away);
  // Both vectors are divided by their lengths below. A danger that moves straight up or down,
  // stands still, or is exactly above or below the NPC has no horizontal direction, so the
  // function gives up and leaves the output untouched.
  if (flat_length <= 0.0f || away_length <= 0.0f) return false;
  away = away * (1.0f / away_length);
  if (flying_flyer) {
    *out = away;
    return true;
  }
  flat = flat * (1.0f / flat_length);
  vector3 side{-flat.z, 0.0f, flat.x};  // the velocity crossed with up
  // Picks the side the NPC is already on, so it does not cross the danger's path. For a danger
  // moving along +z, side starts as -x; an NPC standing towards +x gives a negative product and
  // side flips to +x. An NPC exactly on the path gives 0 and keeps -x.
  if (vector3_dot(side, away) < 0.0f) side = side * -1.0f;
  *out = side;
  return true;
}

// Sends the NPC sprinting at right angles to the current hazard's path. False means that no
// movement was requested, which the dive and evade actions report as failure.
bool ai_evade_hazard_sideways(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return false;
  ai_awareness* a = &info->awareness;
  ai_awareness_entry* e = ai_awareness_current_entry(a);
  if (!e || e->kind != AI_AW_HAZARD) return false;
  object* danger = object_from_handle(e->handle);
  if (!danger) {
    // The object behind the entry is gone, so the entry is removed before it can be taken for the
    // current hazard again.
    ai_awareness_remove_entry(a, e);
    return false;
  }
  ai_threat_estimate estimate;
  threat_estimate(danger, n, &estimate);
  // missing: the flyers' flight-state flag; no flyer counts as flying.
  const bool flying_flyer = false;
  vector3 direction;
  // Direction times speed gives the velocity, so a hazard that has stopped yields a zero vector
  // and the call returns false.
  if (!evade_sideways_direction(estimate.direction * estimate.speed, danger->position, n->position, flying_flyer,
                                &direction))
    return false;
  // The direction has unit length, so the look target below lies one unit from the NPC.
  info->flee.escape = direction;
  human_set_look_target(n->position + direction, n, false, 0.0f);
  ai_move_direct(direction, info, MOVE_SPRINT, -1, -1.0f);
  return true;
}

// Tells whether the NPC should stay down instead of getting up. The flag decides on its own, even
// with no next action; otherwise one matching bit in the next action's effects is enough.
bool npc_end_cowering_skipped(const npc* n, const ai_action* next) {
  const npc_ai_info* info = n ? n->ai_info : nullptr;
  if (info && (info->flee.flags & AI_FLEE_KEEP_COWERING)) return true;
  if (!next) return false;
  for (int bit : FLEE_BITS)
    if (ai_world_state_has(next->effects, bit)) return true;
  return false;
}

// A skipped end leaves both the pose and the requested move direction as they are for the next
// action.
void npc_end_cowering(npc* n, const ai_action* next) {
  if (!n || npc_end_cowering_skipped(n, next)) return;
  human_anim_play_action(n, "cower to stand", TRANSITION_SLOT_GET_UP);
  n->move_request_direction = vector3{0.0f, 0.0f, 0.0f};
}

void npc_release_cowering(npc* n, const ai_action* next) {
  if (!n) return;
  // The cowering mark is read before human_clear_cowering runs. That call is made even when the
  // get-up animation was skipped.
  if (n->cowering) npc_end_cowering(n, next);
  human_clear_cowering(n);
}

// Refuses a heavy vehicle for NPCs that cower from one, whether or not it will hit. A miss has the
// ordinary cost. So does a hit still further off than DIVE_LATE_ARRIVAL_S, if the NPC is a
// civilian or the danger a heavy vehicle; any other hit gets the near-hit cost.
int dive_cost_rule(const danger_approach& a) {
  if (a.heavy_vehicle && a.cowers_from_heavy) return -1;
  if (!a.will_hit) return DIVE_COST;
  if (a.time > DIVE_LATE_ARRIVAL_S && (a.civilian || a.heavy_vehicle)) return DIVE_COST;
  return DIVE_COST_NEAR_HIT;
}

int evade_cost_rule(const danger_approach& a) {
  // Unlike the dive, a heavy vehicle that will miss can still be sidestepped by an NPC that cowers
  // from them.
  if (a.will_hit && a.heavy_vehicle && a.cowers_from_heavy) return -1;
  return a.will_hit ? EVADE_COST_WILL_HIT : EVADE_COST;
}

// Staying down is offered when the danger will hit at a point well above the NPC yet horizontally
// close to it. Thrown explosives are excluded.
int stay_down_cost_rule(bool will_hit, bool thrown_explosive, const vector3& reference, const vector3& npc_position) {
  if (!will_hit || thrown_explosive) return -1;
  if (reference.y - npc_position.y < STAY_DOWN_HEIGHT) return -1;
  // Height is left out of this distance because the line above has already tested it.
  const float dx = reference.x - npc_position.x;
  const float dz = reference.z - npc_position.z;
  return dx * dx + dz * dz <= STAY_DOWN_REACH_SQUARED ? STAY_DOWN_COST : -1;
}

// Works as a pair with on_fire_panic_cost. An NPC that panics pays 1000 to roll and 500 to run;
// one that does not pays 500 to roll and 1000 to run. Once prone, rolling costs 100 and is cheaper
// than running for both.
int on_fire_roll_cost(bool prone, bool panics) {
  if (prone) return 100;
  return panics ? 1000 : 500;
}
int on_fire_panic_cost(bool panics) { return panics ? 500 : 1000; }

// Returns true just on the update that picks a new heading, which the panicked run uses to renew
// its pose.
bool ai_run_around_step(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return false;
  timestamp& t = info->combat.action_time;
  // Slow, or facing more than 30 degrees off the move direction, is taken as being held up.
  const bool slow = n->current_speed < RUN_AROUND_SLOW;
  const bool off_heading = vector3_dot(n->orientation.forward, n->move_direction) < RUN_AROUND_COS;
  bool sharp = false;
  if (slow || off_heading) {
    sharp = true;
    // Shortens the wait and does not extend it. With 1500 ms left it drops to 250; on the
    // following updates less than 250 is left, so the deadline stands and the turn does come.
    if (!timestamp_valid(t) || timestamp_time_left(t) > RUN_AROUND_SHARP_MS) timestamp_set(t, RUN_AROUND_SHARP_MS);
  }
  if (!ai_timer_elapsed(t)) return false;
  timestamp_set_random(t, RUN_AROUND_MIN_MS, RUN_AROUND_MAX_MS);
  // A held-up NPC turns by 90 to 270 degrees from its move direction, so it does not go on the way
  // it was heading; a draw of 0.5 sends it straight back. Otherwise any heading will do.
  float heading = 0.0f;
  if (sharp)
    heading = heading_of(n->move_direction) + (90.0f + random_unit_float() * 180.0f) * DEGREES;
  else
    heading = random_unit_float() * 360.0f * DEGREES;
  ai_move_direct(heading_vector(heading), info, MOVE_SPRINT, -1, -1.0f);
  return true;
}

// ---- dive ----

dive_action::dive_action() : civilian_row_action("dive_action") {}

int dive_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n) || rides(n)) return -1;
  // Two sub-states of cover rule the dive out; in the others it remains possible.
  if (n->movement_state == HUMAN_ACTION_STATE_COVER &&
      (n->action_sub_state == COVER_SUB_STATE_RIGHT || n->action_sub_state == COVER_SUB_STATE_LEFT))
    return -1;
  // goal.evade_direction is used for the clearance test below, so a context marked as having no
  // clear direction is turned down here.
  if (!ai_goal_context_find_entry(n, goal) || (goal.flags & AI_CONTEXT_NO_CLEAR_DIRECTION)) return -1;
  object* danger = goal.target;
  if (!danger) return -1;
  if (danger->type == OBJECT_TYPE_VEHICLE) {
    // A friendly player's slow car is not worth a dive, unless the NPC knows of an enemy.
    const human* driver = ai_vehicle_driver(danger);
    if (driver && driver->is_player && ai_vehicle_forward_speed(danger) < PLAYER_VEHICLE_SLOW &&
        objects_are_friendly(n, driver) && !ai_awareness_head(&n->ai_info->awareness, AI_AW_ENEMY_EXISTS))
      return -1;
    // missing: the flyers' flight-state flag; nobody dives from a flyer.
    if (ai_vehicle_is_flyer(danger)) return -1;
  }
  if (const projectile* p = projectile_from_object(danger)) {
    object* leader = ai_get_squad_leader_or_player(n->ai_info, true);
    // Projectiles owned by the squad leader, or by the player standing in for one, are ignored.
    if (leader && leader->handle == p->owner) return -1;
  }
  ai_threat_estimate estimate;
  // approach_of also fills the estimate whose point the clearance test needs.
  const int cost = dive_cost_rule(approach_of(n, danger, &estimate));
  if (cost < 0) return -1;
  vector3 centre;
  human_get_center_point(n, &centre);
  // Measures how far the NPC's centre already lies from the predicted point along the dive
  // direction. With the centre 2 units to the right of the point, a dive to the right scores 2 and
  // a dive to the left -2, as it would lead across the point.
  if (vector3_dot(centre - estimate.point, goal.evade_direction) < DIVE_MIN_CLEARANCE) return -1;
  return cost;
}

int dive_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // A dive that follows itself keeps its timer, so the turn is not started over.
  if (previous != this) {
    timestamp_set(info->combat.action_time, DIVE_TURN_MS);
    ai_braced_posture(n);
  }
  return ai_evade_hazard_sideways(n) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int dive_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  keep_combat_active(n);
  timestamp& t = info->combat.action_time;
  // A valid timer means the NPC is still turning. The dive starts after at least 200 ms and once
  // the body faces the move direction; until both hold, the action keeps running.
  if (timestamp_valid(t)) {
    if (!timestamp_elapsed(t)) return AI_STATUS_RUNNING;
    if (vector3_dot(n->orientation.forward, n->move_direction) < DIVE_FACING_COS) return AI_STATUS_RUNNING;
    ai_stop_moving(info);
    // missing: the playback speed of the named-action player; the dive plays at its own speed.
    (void)DIVE_SPEED_MIN;
    (void)DIVE_SPEED_MAX;
    play_dive(n);
    set_stance(n, STANCE_PRONE);
    // The plan is locked from the moment the animation starts.
    lock_plan(info, true);
    // Unsetting the timer marks the dive as started, so later updates skip this block and wait for
    // the animation to end.
    t = timestamp{};
  }
  return human_anim_action_running(n, HUMAN_GROUP_HELD_ACTION) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

int dive_action::exit(npc* n, const ai_action*) {
  // Stops the slot if one of the two dive animations is in it; another action there is left alone.
  // A sixth of a second at 30 frames gives 5 frames.
  if (n && (human_anim_action_is(n, "dive") || human_anim_action_is(n, "dive a")))
    if (anim_controller* c = human_anim_controller(n))
      anim_stop_action(HUMAN_GROUP_HELD_ACTION, c, static_cast<int>(DIVE_STOP_SECONDS * FRAMES_PER_SECOND));
  return AI_STATUS_DONE;
}

// ---- evade ----

evade_action::evade_action() : civilian_row_action("evade_action") {}

int evade_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n) || rides(n) || !goal.target) return -1;
  if (!ai_goal_context_find_entry(n, goal) || (goal.flags & AI_CONTEXT_NO_CLEAR_DIRECTION)) return -1;
  return evade_cost_rule(approach_of(n, goal.target, nullptr));
}

int evade_action::enter(npc* n, const ai_action*) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_watchful_posture(n);
  // Bounds the sidestep: update reports it done after 750 to 1000 ms.
  timestamp_set_random(info->combat.action_time, EVADE_MIN_MS, EVADE_MAX_MS);
  return ai_evade_hazard_sideways(n) ? AI_STATUS_DONE : AI_STATUS_FAILED;
}

int evade_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  // Steers anew on each update, since the hazard moves. It comes before the time test, so a hazard
  // that has gone or stopped ends the action as failed even when the time has run out.
  if (!info || !ai_evade_hazard_sideways(n) || !timestamp_valid(info->combat.action_time)) return AI_STATUS_FAILED;
  return timestamp_elapsed(info->combat.action_time) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

int evade_action::exit(npc* n, const ai_action* next) {
  const ai_action* dive = ai_actions().actions[ai_action_row_find("dive_action")];
  // The movement carries on if the sidestep repeats or a dive follows, because both steer again
  // when they are entered. For any other successor, or none, the NPC is halted.
  if (n && next != this && (!next || next != dive)) ai_stop_moving(n->ai_info);
  return AI_STATUS_DONE;
}

// ---- stay down ----

stay_down_action::stay_down_action() : civilian_row_action("stay_down_action") {}

int stay_down_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!info_of(n) || rides(n) || n->movement_state == HUMAN_ACTION_STATE_COVER || !goal.target) return -1;
  if (n->parent_handle != OBJECT_HANDLE_NONE) return -1;
  ai_threat_estimate e;
  threat_estimate(goal.target, n, &e);
  // The type test comes first, so the projectile lookup is made for projectiles alone.
  const bool thrown = is_projectile(goal.target) && projectile_is_thrown_explosive(goal.target);
  return stay_down_cost_rule(e.will_hit, thrown, e.point, n->position);
}

int stay_down_action::enter(npc* n, const ai_action*) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  timestamp_set_random(info->combat.action_time, REACTION_CHECK_MIN_MS, REACTION_CHECK_MAX_MS);
  ai_calm_posture(n);
  return AI_STATUS_DONE;
}

// recheck_passing_danger reads the AI data without a test, so it is tested here.
int stay_down_action::update(npc* n) { return info_of(n) ? recheck_passing_danger(n) : AI_STATUS_FAILED; }

// ---- duck into building ----

duck_into_building_action::duck_into_building_action() : civilian_row_action("duck_into_building_action") {}

int duck_into_building_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context& goal,
                                         const ai_plan_node*) {
  npc_ai_info* info = info_of(n);
  if (!info || !ai_goal_context_find_entry(n, goal)) return -1;
  object* building = nullptr;
  // Goes on when the reach test returns false and has still named a building; without a building
  // there is nothing to duck into.
  if (ai_target_mover_in_reach(n, &info->awareness, 0.0f, GROUND_MARGIN, &building) || !building) return -1;
  navpoint* entrance = object_find_entry_navpoint(building, n->position, nullptr);
  // The limit is squared, so the entrance may be up to 5 units away.
  if (!entrance || vector3_distance_squared(entrance->position, n->position) > DUCK_ENTRANCE_REACH_SQUARED) return -1;
  // The result goes into the step and not onto the NPC, since a plan being priced may not be the
  // one chosen.
  step.objects[0] = entrance->handle;
  step.objects[1] = building->handle;
  step.position = entrance->position;
  ai_threat_estimate e;
  threat_estimate(goal.target, n, &e);
  // A hit that is 2 seconds or more away gets the early cost; a nearer hit and a miss share the
  // other.
  return e.will_hit && e.time >= DUCK_EARLY_S ? DUCK_INTO_BUILDING_COST_EARLY : DUCK_INTO_BUILDING_COST;
}

// The chosen entrance reaches the NPC here, and update depends on it: without this copy it would
// run to an older destination.
void duck_into_building_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (npc_ai_info* info = info_of(n)) info->flee.destination = step.position;
}

int duck_into_building_action::enter(npc* n, const ai_action*) {
  ai_watchful_posture(n);
  return AI_STATUS_DONE;
}

int duck_into_building_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  const vector3& to = info->flee.destination;
  // The limit is a squared distance, so arrival means within about 0.39 units.
  if (vector3_distance_squared(n->position, to) <= DUCK_ARRIVED_SQUARED) return AI_STATUS_DONE;
  // While the current move already leads close to the entrance, no new request is made.
  if (ai_move_destination_near(info, to, DESTINATION_NEAR_SQUARED, DESTINATION_HEIGHT)) return AI_STATUS_RUNNING;
  return ai_move_to(info, to, MOVE_SPRINT, STANCE_STANDING, 1, nullptr) > 2 ? AI_STATUS_FAILED : AI_STATUS_RUNNING;
}

// ---- shake off projectile ----

run_around_panicked_action::run_around_panicked_action() : civilian_row_action("run_around_panicked_action") {}

int run_around_panicked_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // A repeated enter keeps the timer and does not speak the line again.
  if (previous == this) return AI_STATUS_DONE;
  n->ai_info->flee.combat_active_time = timestamp{};
  // No delay, so the first heading does not wait the 2000 to 3000 ms that lie between later ones.
  timestamp_set(info->combat.action_time, 0);
  info->flee.step_counter = 0;
  ai_say(n, "voc_bomb");
  return AI_STATUS_DONE;
}

int run_around_panicked_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // The tweak is in seconds and the step's age in milliseconds.
  const int32_t limit_ms = ai_tweaks_get().ai_removes_attached_projectile_time * 1000;
  const int32_t age = ai_npc_step_age_ms(n);
  if (age > limit_ms) {
    ai_awareness* a = &info->awareness;
    for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_PROJECTILE); e; e = ai_awareness_next_entry(a, e)) {
      // Projectile entries without the attached mark are passed over. For a marked one the
      // projectile may no longer exist; the mark is cleared either way.
      if (!(e->flags & ATTACHED_MARK)) continue;
      if (projectile* p = projectile_from_handle(e->handle)) projectile_unstick(p);
      e->flags &= ~static_cast<uint32_t>(ATTACHED_MARK);
    }
    return AI_STATUS_DONE;
  }
  if (ai_run_around_step(n)) {
    // The cowering state and the panicked run are set again with each new heading.
    n->cowering = true;
    n->cower_release = false;
    n->cower_reference = OBJECT_HANDLE_NONE;
    human_anim_set_base_state(n, "run panicked", HUMAN_COWER_BLEND);
  }
  return AI_STATUS_RUNNING;
}

int run_around_panicked_action::exit(npc* n, const ai_action* next) {
  if (!n) return AI_STATUS_DONE;
  npc_release_cowering(n, next);
  ai_set_animation_override(-1, n->ai_info);
  return AI_STATUS_DONE;
}

// ---- on fire ----

namespace {

bool panics_when_on_fire(const npc* n) { return n->ai_info && (n->ai_info->personality & AI_TRAIT_FIRE_PANIC); }

// The shared enter of the burning reactions; `roll` stands a crouching NPC up and waits before it
// drops.
int on_fire_enter(npc* n, const ai_action* self, const ai_action* previous, bool roll) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // A repeated enter returns before the phase is reset, so a burn-out already under way is not
  // restarted.
  if (previous == self) return AI_STATUS_DONE;
  n->ai_info->flee.combat_active_time = timestamp{};
  // The roll gets 3000 to 5000 ms before it drops, and a prone NPC stays prone. The panic gets no
  // delay and can start running at once.
  if (roll) {
    if (n->crouch_state == STANCE_CROUCHED) set_stance(n, STANCE_STANDING);
    timestamp_set_random(info->combat.action_time, FIRE_AFTER_MIN_MS, FIRE_AFTER_MAX_MS);
  } else {
    timestamp_set(info->combat.action_time, 0);
  }
  info->flee.step_counter = 0;
  lock_plan(info, true);
  return AI_STATUS_DONE;
}

// Once the fire is out the NPC burns on for 3000 to 5000 ms, then gets up; true while it still
// reacts to the fire.
bool on_fire_after_burn(npc* n) {
  npc_ai_info* info = n->ai_info;
  // While the fire lasts the phase is left alone. Afterwards step_counter goes from 0 to 1 when
  // the fire is found to be out, then to 2 when the wait is over.
  if (ai_npc_flag_get(n, AI_NF_ON_FIRE)) return true;
  if (info->flee.step_counter == 0) {
    info->flee.step_counter = 1;
    timestamp_set_random(info->combat.action_time, FIRE_AFTER_MIN_MS, FIRE_AFTER_MAX_MS);
    return true;
  }
  // Phase 1 is left as soon as the NPC gets up, so the get-up is played once.
  if (info->flee.step_counter == 1 && ai_timer_elapsed(info->combat.action_time)) {
    ai_get_up_and_restore(n);
    info->flee.step_counter = 2;
  }
  return info->flee.step_counter < 2;
}

}  // namespace

on_fire_roll_action::on_fire_roll_action() : civilian_row_action("on_fire_roll_action") {}

int on_fire_roll_action::base_cost(npc* n, const ai_goal_context&) {
  return n ? on_fire_roll_cost(n->crouch_state == STANCE_PRONE, panics_when_on_fire(n)) : -1;
}

int on_fire_roll_action::enter(npc* n, const ai_action* previous) { return on_fire_enter(n, this, previous, true); }

int on_fire_roll_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (!on_fire_after_burn(n)) return AI_STATUS_RUNNING;
  // Dropping belongs to phase 0. The same timer is set again for the after-burn wait, and without
  // the phase test its end could be taken for the signal to drop.
  if (ai_timer_elapsed(info->combat.action_time) && n->crouch_state != STANCE_PRONE && info->flee.step_counter == 0) {
    ai_stop_moving(info);
    set_stance(n, STANCE_PRONE);
    human_anim_play_action(n, "stand go prone", HUMAN_GROUP_HELD_ACTION);
  }
  return AI_STATUS_RUNNING;
}

int on_fire_roll_action::exit(npc* n, const ai_action* next) {
  if (n && next != this) ai_set_animation_override(-1, n->ai_info);
  return AI_STATUS_DONE;
}

on_fire_panic_action::on_fire_panic_action() : civilian_row_action("on_fire_panic_action") {}

int on_fire_panic_action::base_cost(npc* n, const ai_goal_context&) {
  return n ? on_fire_panic_cost(panics_when_on_fire(n)) : -1;
}

int on_fire_panic_action::enter(npc* n, const ai_action* previous) { return on_fire_enter(n, this, previous, false); }

int on_fire_panic_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // In phase 1 the result is still true, but the running stops because the counter is no longer 0.
  if (on_fire_after_burn(n) && n->ai_info->flee.step_counter == 0) ai_run_around_step(n);
  return AI_STATUS_RUNNING;
}

int on_fire_panic_action::exit(npc* n, const ai_action* next) {
  if (n && next != this) ai_set_animation_override(-1, n->ai_info);
  return AI_STATUS_DONE;
}

// ---- cower ----

cower_action::cower_action() : civilian_row_action("cower_action") {}

int cower_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  n->cower_reference = OBJECT_HANDLE_NONE;
  // The cowering animation starts on a fresh enter; a repeat renews the marks alone.
  if (previous != this) human_start_cowering(n, false);
  n->cowering = true;
  n->cower_release = false;
  timestamp_set(info->flee.catch_breath_time, 0);
  return AI_STATUS_DONE;
}

// Does not finish by itself: the NPC cowers until another action takes over.
int cower_action::update(npc* n) { return info_of(n) ? AI_STATUS_RUNNING : AI_STATUS_FAILED; }

int cower_action::exit(npc* n, const ai_action* next) {
  // The next action is passed on because its effects decide whether the NPC stands up first.
  if (n && next != this) npc_release_cowering(n, next);
  return AI_STATUS_DONE;
}

// ---- cower incoming ----

cower_incoming_action::cower_incoming_action() : civilian_row_action("cower_incoming_action") {}

// Offered against vehicles and projectiles; any other target, or none, is declined.
int cower_incoming_action::base_cost(npc*, const ai_goal_context& goal) {
  object* danger = goal.target;
  return danger && (danger->type == OBJECT_TYPE_VEHICLE || is_projectile(danger)) ? COWER_INCOMING_COST : -1;
}

int cower_incoming_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  // A repeat goes straight to the idle pose without the turn and keeps the timer and the phase.
  if (previous == this) {
    n->cowering = true;
    n->cower_reference = OBJECT_HANDLE_NONE;
    human_anim_set_base_state(n, "stand cower incoming idle", COWER_INCOMING_BLEND);
    return AI_STATUS_DONE;
  }
  object* danger = current_target(n);
  if (!danger) return AI_STATUS_FAILED;
  vector3 to = danger->position - n->position;
  const float length = vector3_length(to);
  // The ratio is the sine of the angle, so 0.5 means 30 degrees above the horizontal. A danger 3
  // up and 4 across gives 0.6 and counts as above; 2 up and 4 across gives about 0.45 and does
  // not. The length test prevents a division by zero.
  const bool above = length > 0.0f && to.y / length >= STEEPLY_ABOVE;
  if (above) {
    human_anim_set_base_state(n, "cower stand", COWER_INCOMING_BLEND);
  } else {
    to.y = 0.0f;
    const char* turn = "stand cower incoming left";
    // Front means within 45 degrees of forward, with the length on the right side instead of
    // normalising. A danger 1 forward and 2 to the right gives 1 against about 1.58, so the right
    // turn is played. A danger at the NPC's own position compares 0 with 0 and counts as front.
    if (vector3_dot(to, n->orientation.forward) >= FACING_FRONT_COS * vector3_length(to))
      turn = "stand cower incoming front";
    else if (vector3_dot(to, n->orientation.right) >= 0.0f)
      turn = "stand cower incoming right";
    human_anim_play_action(n, turn, TRANSITION_SLOT_COWER_INCOMING);
    human_anim_set_base_state(n, "stand cower incoming idle", COWER_INCOMING_BLEND);
  }
  timestamp_set(info->flee.catch_breath_time, 0);
  n->cowering = true;
  n->cower_reference = OBJECT_HANDLE_NONE;
  set_stance(n, STANCE_STANDING);
  // The plan stays locked while the turn animation plays; update releases it.
  lock_plan(info, true);
  timestamp_set(info->combat.action_time, 0);
  info->flee.step_counter = 0;
  return AI_STATUS_DONE;
}

int cower_incoming_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (!human_anim_action_running(n, TRANSITION_SLOT_COWER_INCOMING)) lock_plan(info, false);
  if (!current_target(n)) return AI_STATUS_DONE;
  if (info->flee.step_counter == 1)
    return ai_timer_elapsed(info->combat.action_time) ? AI_STATUS_DONE : AI_STATUS_RUNNING;
  // The re-check has just set the timer to 200 to 300 ms, so phase 1 holds the pose that much
  // longer. If forgetting the danger left no current target, the test above ends the action
  // sooner.
  if (recheck_passing_danger(n) == AI_STATUS_DONE) info->flee.step_counter = 1;
  return AI_STATUS_RUNNING;
}

int cower_incoming_action::exit(npc* n, const ai_action* next) {
  if (!n || next == this) return AI_STATUS_DONE;
  if (anim_controller* c = human_anim_controller(n)) {
    // Cowering is cleared directly, without the get-up animation that npc_release_cowering may
    // play.
    human_clear_cowering(n);
    anim_stop_action(TRANSITION_SLOT_COWER_INCOMING, c, COWER_INCOMING_STOP_FRAMES);
  }
  return AI_STATUS_DONE;
}

// ---- surrender ----

surrender_action::surrender_action() : civilian_row_action("surrender_action") {}

// Halts the NPC before standing it up; both the move and the stance may be left over from the
// action before.
int surrender_action::enter(npc* n, const ai_action*) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  ai_watchful_posture(n);
  ai_stop_moving(info);
  set_stance(n, STANCE_STANDING);
  return AI_STATUS_DONE;
}

int surrender_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // The same refresh rule as keep_combat_active, but with no test for a weapon or a known enemy.
  if (rides(n)) {
    n->ai_info->flee.combat_active_time = timestamp{};
  } else if (!timestamp_valid(n->ai_info->flee.combat_active_time) ||
             timestamp_time_left(n->ai_info->flee.combat_active_time) < COMBAT_ACTIVE_HOLD_MS) {
    timestamp_set(n->ai_info->flee.combat_active_time, COMBAT_ACTIVE_HOLD_MS);
  }
  return AI_STATUS_RUNNING;
}

// ---- fetal position ----

fetal_position_action::fetal_position_action() : civilian_row_action("fetal_position_action") {}

int fetal_position_action::update(npc* n) {
  if (!info_of(n)) return AI_STATUS_FAILED;
  // The first test keeps an NPC without a hit point maximum from speaking; the line belongs to
  // less than half health.
  if (n->max_hit_points > 0 && n->hit_points < 0.5f * static_cast<float>(n->max_hit_points))
    ai_say(n, "amb_pat_civ_beat_res_civ_sub");
  const timestamp& down = n->knock_down_time;
  // Counted from the knock-down and not from the start of this action, so a late start shortens
  // the hold. With no valid knock-down time the action ends at once.
  if (timestamp_valid(down) && timestamp_time_since(down) <= FETAL_HOLD_MS) return AI_STATUS_RUNNING;
  // The mark is cleared when the hold is over, not in an exit.
  ai_npc_flag_set(n, AI_NF_FETAL, false);
  return AI_STATUS_DONE;
}

// ---- the animation override and getting up ----

void ai_get_up_and_restore(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  // The get-up animation is for a crouching or prone NPC; the animation override is removed in
  // either case.
  if (n->crouch_state != STANCE_STANDING) {
    human_anim_play_action(n, "back getup", HUMAN_GROUP_HELD_ACTION);
    set_stance(n, STANCE_STANDING);
  }
  ai_set_animation_override(-1, n->ai_info);
}

// Differs from ai_calm_posture in that it also refreshes the alert timer.
void ai_braced_posture(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  ai_set_look_state(&info->awareness, AI_LOOK_NOTHING, -1, -1);
  human_refresh_alert_timer(n, 0, true);
  ai_clear_look_target(n);
}

void ai_calm_posture(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return;
  ai_set_look_state(&info->awareness, AI_LOOK_NOTHING, -1, -1);
  ai_clear_look_target(n);
}
