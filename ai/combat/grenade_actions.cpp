/*
 * Decides when an NPC may use a grenade or bomb and carries the throw out as planner actions.
 * While a plan is built, the cost methods filter by target, timers and range; enter then starts
 * the throw and update waits for its animation to end. A bomb's handle goes from plan_cost through
 * the plan step into throw_state, where the walk and the placement read it. One pacing record is
 * shared by all NPCs and works alongside a personal timer per NPC, so a throw by one holds back
 * the others.
 */
#include "ai/combat/grenade_actions.h"

#include <algorithm>

#include "ai/combat/grenade_solver.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/perception/target_acquisition.h"
#include "ai/planner/ai_questions.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_throw.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "physics/vehicle_contact.h"
#include "vehicles/vehicle.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/inventory_items.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int GAIT_RUN = 2;
constexpr int COVER_SUB_FIRST = 20;  // the stepped-out and standing-over cover sub-states 20..23
constexpr int COVER_SUB_LAST = 23;
constexpr int FOCUS_TARGET = 0;
constexpr int FOCUS_LAST_KNOWN = 1;
constexpr int FOCUS_LEAD = 2;
constexpr float PATH_NEAR_SQUARED = 0.25f;  // 0.5 m
constexpr float PATH_NEAR_HEIGHT = 1.0f;

// Grenade and personal timers (min, max ms) after a throw by situation.
struct throw_delays {
  int32_t personal_min, personal_max, grenade_min, grenade_max;
};
constexpr throw_delays DELAYS_GUTTER_AT_VEHICLE{1000, 2000, 500, 1000};
constexpr throw_delays DELAYS_AT_VEHICLE{3000, 4000, 2000, 3000};
constexpr throw_delays DELAYS_EVERYONE{15000, 30000, 10000, 20000};
constexpr int32_t TURN_MIN_MS = 10000, TURN_MAX_MS = 20000;

// Static state that outlives any single NPC; throw_pacing_reset puts both timers and the last
// thrower back to their defaults.
throw_pacing g_pacing;

bool in_cover_state(const npc* n) { return n->movement_state == HUMAN_ACTION_STATE_COVER; }
bool no_explosives(const npc* n) { return (n->ai_marks.flags & HUMAN_AI_NO_EXPLOSIVES) != 0; }
human* living(human* h) { return h && !h->is_dead() ? h : nullptr; }
human* target_of(const npc* n) { return n ? human_of(object_from_handle(n->status.target)) : nullptr; }

// Accepts null for either argument, so callers can pass the result of target_of unchecked. A
// non-null result also proves that the NPC, its ai_info and the target exist, which several
// callers rely on before they dereference them.
ai_awareness_entry* known(npc* n, const human* target) {
  return n && n->ai_info && target
             ? ai_awareness_find_entry(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION)
             : nullptr;
}

const weapon_info* row_of(object* weapon_object) {
  const weapon* w = weapon_from_object(weapon_object);
  return w ? w->winfo : nullptr;
}

object* weapon_of_class(const npc* n, int32_t weapon_class) {
  inventory_entry* e = inventory_find_by_weapon_class(n, weapon_class);
  return e ? object_from_handle(e->held) : nullptr;
}

// True while a human is recorded as the driver and no leaving time has been set; a vehicle whose
// driver is already getting out does not count.
bool riding_human_driven_vehicle(const npc* n) {
  vehicle* v = vehicle_from_object(human_get_vehicle(n));
  return v && human_of(object_from_handle(v->driver_handle)) && !timestamp_valid(v->driver_left_time);
}

// Another human the NPC knows of stands within 5 m of the target.
bool crowd_near(npc* n, const human* target) {
  // Walks what the NPC knows, not the world, so a human it has no entry for does not make a crowd.
  // The distance uses the real positions of both humans, not the remembered ones.
  const ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_ENEMY_LOCATION); e; e = ai_awareness_next_entry(a, e)) {
    if (e->handle == target->handle) continue;
    const human* other = human_of(object_from_handle(e->handle));
    if (other &&
        vector3_distance_squared(other->position, target->position) < EXPLOSIVE_CROWD_RADIUS * EXPLOSIVE_CROWD_RADIUS)
      return true;
  }
  return false;
}

// Clamping the point to the box gives the nearest point of the box, so a point inside yields 0.
// For a box from 0 to 10 on each axis and the point (13, 5, 14), the nearest point is (10, 5, 10)
// and the result is 9 + 16 = 25.
float box_distance_squared(const vector3& lo, const vector3& hi, const vector3& p) {
  const vector3 q{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
  return vector3_distance_squared(p, q);
}

// A building of a friendly team the NPC knows of reaches within the crumble radius of the point.
bool friendly_building_near(npc* n, const vector3& point, float crumble_radius) {
  const ai_awareness* a = &n->ai_info->awareness;
  for (ai_awareness_entry* e = ai_awareness_head(a, AI_AW_BUILDING); e; e = ai_awareness_next_entry(a, e)) {
    object* building = object_from_handle(e->handle);
    if (!building || !human_team_attitude_is_friendly(n, object_get_team(building))) continue;
    vector3 lo, hi;
    building->get_world_bbox(&lo, &hi);
    if (box_distance_squared(lo, hi, point) <= crumble_radius * crumble_radius) return true;
  }
  return false;
}

// The short delays apply when a Vururedo thrower faces a target in a vehicle, and are shorter
// still for the gutter animation group. Everyone else, and any target on foot, gets the long ones.
const throw_delays& delays_for(const npc* n, const human* target, const weapon_info* grenade) {
  if (n->team != TEAM_VURUREDO || !human_get_vehicle(target)) return DELAYS_EVERYONE;
  return grenade && grenade->anim_group == GUTTER_ANIMATION_GROUP ? DELAYS_GUTTER_AT_VEHICLE : DELAYS_AT_VEHICLE;
}

void set_lock(npc* n) { ai_planner_set_lock(&n->ai_info->planner, true); }

// Claims the turn without touching the grenade or personal timers. Each call draws a new duration,
// so calling it on every update of the walk keeps other NPCs out until the walk ends. It does
// nothing when the turn belongs to someone else.
void take_turn(npc* n) {
  if (!may_throw_now(n)) return;
  g_pacing.last_thrower = n->handle;
  timestamp_set_random(g_pacing.throw_turn_timer, TURN_MIN_MS, TURN_MAX_MS);
}

// The bomb step's weapon with its explosion, or null.
const explosion_info* bomb_explosion(object_handle bomb) { return grenade_explosion(row_of(object_from_handle(bomb))); }

}  // namespace

throw_pacing& throw_pacing_get() { return g_pacing; }
void throw_pacing_reset() { g_pacing = throw_pacing{}; }

bool may_throw_now(const npc* n) {
  if (!n || !n->ai_info || ai_timer_running(n->ai_info->throw_state.personal_throw_timer)) return false;
  // The last thrower passes even while the turn timer runs; without that, an NPC that claimed the
  // turn when its plan was adopted would lock itself out of the bomb it is about to place.
  return g_pacing.last_thrower == n->handle || !ai_timer_running(g_pacing.throw_turn_timer);
}

bool claim_throw(npc* n, bool full) {
  if (!may_throw_now(n)) return false;
  g_pacing.last_thrower = n->handle;
  // One draw feeds both shared timers so that they expire together: with t = 12000 the turn and
  // the grenade timer both run 12 s, while the personal timer gets its own draw of 15 to 30 s.
  const int32_t t = random_int_range(TURN_MIN_MS, TURN_MAX_MS);
  timestamp_set(g_pacing.throw_turn_timer, t);
  if (full) {
    timestamp_set(g_pacing.grenade_timer, t);
    timestamp_set_random(n->ai_info->throw_state.personal_throw_timer, DELAYS_EVERYONE.personal_min,
                         DELAYS_EVERYONE.personal_max);
  }
  return true;
}

// Returns null unless the NPC may use explosives and the target is alive, so a caller holding a
// result can dereference the target.
object* usable_explosive(npc* n, human* target, int32_t weapon_class) {
  if (!n || !n->ai_info || no_explosives(n) || !living(target)) return nullptr;
  // The two kinds of explosive are gated differently. A bomb needs the throw turn and ignores the
  // grenade timer; any other class ignores the turn but waits for the grenade timer and the NPC's
  // own timer.
  if (weapon_class == WEAPON_CLASS_SINGULARITY_BOMB) {
    if (!may_throw_now(n)) return nullptr;
  } else if (ai_timer_running(n->ai_info->throw_state.personal_throw_timer) ||
             ai_timer_running(g_pacing.grenade_timer)) {
    return nullptr;
  }
  return weapon_of_class(n, weapon_class);
}

int throw_animation_status(const npc* n) {
  return n && human_group_plays(n, THROW_ACTION_TAG) ? AI_STATUS_RUNNING : AI_STATUS_DONE;
}

// A cheap check for planning: it casts no rays and solves no arc, so throw_grenade can still fail
// after this returned true.
bool can_throw_grenade_at(npc* n, const ai_goal_context& goal) {
  human* target = target_of(n);
  object* grenade = usable_explosive(n, target, WEAPON_CLASS_THROWN_GRENADE);
  if (!grenade || target->team == TEAM_CIVILIAN) return false;
  const weapon_info* row = row_of(grenade);
  const explosion_info* blast = grenade_explosion(row);
  if (!blast) return false;
  vector3 aim = target->position;
  if (object* ride = human_get_vehicle(target)) {
    vector3 velocity{0.0f, 0.0f, 0.0f};
    if (vehicle* v = vehicle_from_object(ride)) vehicle_get_chassis_velocity(v, &velocity);
    // Leads a vehicle by the whole fuse time. At 10 m/s and a fuse_time of 3000 the aim point lies
    // 30 m ahead of the vehicle. The cast through uint16_t reads the fuse as unsigned, so values
    // above 32767 ms do not turn negative.
    aim = ride->position + velocity * (static_cast<float>(static_cast<uint16_t>(row->fuse_time)) / 1000.0f);
  } else if (goal.goal && goal.goal == ai_goal_of_class("acquire_target_goal")) {
    const ai_awareness_entry* e = known(n, target);
    if (!e) return false;
    aim = e->position;
  }
  // Limits height upwards only; an aim point far below the NPC passes.
  if (aim.y - n->position.y > GRENADE_MAX_RISE) return false;
  const float d2 = vector3_distance_squared_xz(aim, n->position);
  // The near limit keeps the thrower out of its own knock-down radius. With a radius of 6 and a
  // fuse distance of 30, the squared horizontal distance has to lie between 36 and 900.
  const float lo = blast->knockdown_radius, hi = row->fuse_distance;
  if (d2 < lo * lo || d2 > hi * hi) return false;
  // In the open the aim point must be in the half-space ahead of the NPC. Cover is exempt, since
  // an NPC there may face away from the enemy.
  return in_cover_state(n) || vector3_dot(n->orientation.forward, aim - n->position) >= 0.0f;
}

// first_attempt is also the solver's lead flag. The first call aims ahead of a moving target; if
// no arc fits, it returns running with no timer started, and the second call tries the unled
// position before giving up.
int throw_grenade(npc* n, bool first_attempt, vector3* out_vector) {
  if (!n || !n->ai_info || ai_timer_running(g_pacing.grenade_timer)) return AI_STATUS_FAILED;
  human* target = living(target_of(n));
  object* grenade = target ? weapon_of_class(n, WEAPON_CLASS_THROWN_GRENADE) : nullptr;
  if (!grenade || !known(n, target)) return AI_STATUS_FAILED;
  ai_awareness* a = &n->ai_info->awareness;
  object* ride = human_get_vehicle(target);
  const bool acquiring = n->ai_info->planner.current_goal == ai_goal_of_class("acquire_target_goal");
  // The mode follows the target's situation; the focus too, except in cover.
  const int mode = ride ? THROW_MODE_VEHICLE : acquiring ? THROW_MODE_LAST_KNOWN : THROW_MODE_TARGET;
  // The focus is set before solving and stays set if the solve fails. For a vehicle the ride
  // itself becomes the focus object, with -1 in place of an awareness list.
  if (in_cover_state(n))
    ai_awareness_set_target(a, target->handle, AI_AW_ENEMY_LOCATION, FOCUS_TARGET, AI_AIM_AUTOMATIC, -1);
  else if (ride)
    ai_awareness_set_target(a, ride->handle, -1, FOCUS_LEAD, AI_AIM_AUTOMATIC, -1);
  else
    ai_awareness_set_target(a, target->handle, AI_AW_ENEMY_LOCATION, acquiring ? FOCUS_LAST_KNOWN : FOCUS_LEAD,
                            AI_AIM_AUTOMATIC, -1);
  const weapon_info* row = row_of(grenade);
  const throw_delays& delays = delays_for(n, target, row);
  vector3 velocity;
  if (!grenade_throw_solve(n, grenade, target, mode, first_attempt, &velocity, nullptr)) {
    if (first_attempt) return AI_STATUS_RUNNING;
    // A final failure also starts the shared grenade timer, so neither this NPC nor another
    // repeats the costly solve right away.
    timestamp_set_random(g_pacing.grenade_timer, delays.grenade_min, delays.grenade_max);
    return AI_STATUS_FAILED;
  }
  if (out_vector) *out_vector = velocity;
  // The timers start only once a velocity is known; a throw that was not solved costs the NPC none
  // of its personal waiting time.
  timestamp_set_random(n->ai_info->throw_state.personal_throw_timer, delays.personal_min, delays.personal_max);
  timestamp_set_random(g_pacing.grenade_timer, delays.grenade_min, delays.grenade_max);
  n->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
  ai_stop_moving(n);
  human_try_melee_attack(n, grenade, velocity, false);
  set_lock(n);
  return AI_STATUS_DONE;
}

// ---- attack grenade direct ----

attack_grenade_direct_action::attack_grenade_direct_action()
    : ai_action("attack grenade direct",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_FALLEN_BACK, WS_GRENADE_THROWN})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// In cover this action prices itself out and leaves the throw to attack_grenade_cover_action. A
// cost of -1 means the action cannot be used.
int attack_grenade_direct_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!n || human_get_operated_turret(n) || in_cover_state(n)) return -1;
  return can_throw_grenade_at(n, goal) ? GRENADE_ATTACK_COST : -1;
}

int attack_grenade_direct_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  ai_throw_state& s = n->ai_info->throw_state;
  // The shared step counter (non-zero: this enter is a first attempt).
  int32_t& step = n->ai_info->combat.step_counter;
  // Coming from another action arms the counter. After the attempt it drops to 0, so a re-entry
  // from this same action makes the unled second try.
  if (previous != this) step = 1;
  vector3 velocity;
  const int result = throw_grenade(n, step != 0, &velocity);
  step = 0;
  if (result == AI_STATUS_DONE) {
    // Keeps just the horizontal part, at unit length, for update to steer by. A velocity of (3, 5,
    // 4) gives (0.6, 0, 0.8); a purely vertical throw has no heading, so the NPC's forward vector
    // stands in.
    const vector3 flat{velocity.x, 0.0f, velocity.z};
    const float l = vector3_length(flat);
    s.throw_direction = l > 0.0f ? flat * (1.0f / l) : n->orientation.forward;
  }
  return result;
}

int attack_grenade_direct_action::update(npc* n) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  // Reapplied on every update, so the direction holds for as long as the throw animation plays.
  n->move_direction = n->ai_info->throw_state.throw_direction;
  return throw_animation_status(n);
}

// ---- attack grenade from cover ----

attack_grenade_cover_action::attack_grenade_cover_action()
    : ai_action("attack grenade from cover", ai_world_state_of({WS_BEHIND_COVER}),
                ai_world_state_of({WS_GRENADE_THROWN})) {
  flags |= AI_ACTION_HAS_ENTER;
}

int attack_grenade_cover_action::base_cost(npc* n, const ai_goal_context& goal) {
  // Throws need one of the sub-states 20 to 23; an NPC still tucked in behind its cover gets -1.
  if (!n || !in_cover_state(n) || n->move_kind < COVER_SUB_FIRST || n->move_kind > COVER_SUB_LAST) return -1;
  return can_throw_grenade_at(n, goal) ? GRENADE_ATTACK_COST : -1;
}

int attack_grenade_cover_action::enter(npc* n, const ai_action*) {
  if (!n) return AI_STATUS_FAILED;
  n->move_direction = vector3{0.0f, 0.0f, 0.0f};
  // Passing false means a single attempt without lead: a failed solve here ends the action and
  // starts the grenade timer, where the direct attack would have tried twice.
  return throw_grenade(n, false, nullptr);
}

int attack_grenade_cover_action::update(npc* n) { return throw_animation_status(n); }

// ---- place bomb ----

place_bomb_action::place_bomb_action()
    : ai_action("place bomb",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_AT_BOMB_POSITION, WS_NOT_IN_ACTION_NODE,
                                   WS_NO_AMBIENT_PROP, WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_BOMB_PLACED})) {
  flags |= AI_ACTION_HAS_ENTER | AI_ACTION_HAS_EXIT;
}

// Besides pricing the placement, this puts the bomb's handle into the step. The walk's plan_cost
// reads it from the plan node, and on_plan_adopted copies it for execution.
int place_bomb_action::plan_cost(ai_step_context& step, ai_world_state&, npc* n, const ai_goal_context&,
                                 const ai_plan_node*) {
  if (!n || !n->ai_info || no_explosives(n)) return -1;
  human* target = living(target_of(n));
  if (!target || !may_throw_now(n)) return -1;
  object* bomb = weapon_of_class(n, WEAPON_CLASS_SINGULARITY_BOMB);
  const explosion_info* blast = bomb ? grenade_explosion(row_of(bomb)) : nullptr;
  const ai_awareness_entry* e = known(n, target);
  if (!blast || !e) return -1;
  // Tested around the remembered enemy position, because that is where the walk ends, not around
  // the NPC's present position.
  if (friendly_building_near(n, e->position, blast->crumble_radius)) return -1;
  if (riding_human_driven_vehicle(n)) return -1;
  step.objects[0] = bomb->handle;
  return BOMB_PLACE_COST;
}

// Stores the bomb before any step runs, since the walk's update needs it to work out the reach.
// Taking the turn already here stops a second NPC from starting its own bomb run in the meantime.
void place_bomb_action::on_plan_adopted(npc* n, const ai_step_context& step) {
  if (!n || !n->ai_info) return;
  n->ai_info->throw_state.bomb_weapon = step.objects[0];
  take_turn(n);
}

int place_bomb_action::enter(npc* n, const ai_action*) {
  human* target = living(target_of(n));
  if (!target || !known(n, target)) return AI_STATUS_FAILED;
  // The handle was stored when the plan was adopted, and the weapon may be gone by now, so it is
  // resolved and checked again.
  object* bomb = object_from_handle(n->ai_info->throw_state.bomb_weapon);
  if (!weapon_from_object(bomb)) return AI_STATUS_FAILED;
  n->status.timers[HUMAN_STATUS_ALERT_TIMER] = timestamp{};
  ai_stop_moving(n);
  n->posture = 0;
  ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, FOCUS_LAST_KNOWN,
                          AI_AIM_AUTOMATIC, -1);
  human_try_melee_attack(n, bomb, vector3{0.0f, 0.0f, 0.0f}, false);
  set_lock(n);
  // A full claim, so a placed bomb holds back grenades as well as further bombs.
  claim_throw(n, true);
  return AI_STATUS_DONE;
}

int place_bomb_action::update(npc* n) { return throw_animation_status(n); }

int place_bomb_action::exit(npc*, const ai_action*) { return AI_STATUS_DONE; }

// ---- go to the enemy to place a bomb ----

goto_enemy_to_place_bomb_action::goto_enemy_to_place_bomb_action()
    : ai_action("place bomb goto",
                ai_world_state_of({WS_STANDING, WS_ON_FOOT, WS_OUT_OF_COVER, WS_NOT_IN_ACTION_NODE, WS_NO_AMBIENT_PROP,
                                   WS_OFF_TURRET, WS_NOT_IN_CONVOY}),
                ai_world_state_of({WS_AT_BOMB_POSITION})) {
  flags |= AI_ACTION_HAS_ENTER;
}

// The node passed in carries the bomb of the placement this walk leads up to; without a usable
// explosion there is no reach to walk to.
int goto_enemy_to_place_bomb_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                               const ai_plan_node* node) {
  human* target = living(target_of(n));
  const ai_awareness_entry* e = known(n, target);
  if (!e || !node) return -1;
  const explosion_info* blast = bomb_explosion(node->step.objects[0]);
  if (!blast) return -1;
  const float r = BOMB_REACH_SHARE * blast->knockdown_radius;
  const float d2 = vector3_distance_squared(n->position, e->position);
  // Being in reach already makes the walk free. With a knock-down radius of 10 the reach is 8 m:
  // at 7 m the cost is 0, at 15 m it is 25, and beyond 20 m the walk is refused.
  if (d2 < r * r) return 0;
  return d2 <= BOMB_WALK_RANGE * BOMB_WALK_RANGE ? BOMB_WALK_COST : -1;
}

int goto_enemy_to_place_bomb_action::enter(npc* n, const ai_action* previous) {
  if (!n || !n->ai_info) return AI_STATUS_FAILED;
  // The focus is set once on arrival from another action; re-entering this one leaves it alone.
  if (previous != this) {
    human* target = target_of(n);
    if (!target) return AI_STATUS_FAILED;
    ai_awareness_set_target(&n->ai_info->awareness, target->handle, AI_AW_ENEMY_LOCATION, FOCUS_LAST_KNOWN,
                            AI_AIM_AUTOMATIC, -1);
  }
  take_turn(n);
  human_refresh_alert_timer(n, 0, true);
  return AI_STATUS_DONE;
}

// Distance is measured afresh to the remembered position on each call, so the walk ends early or
// fails when that memory moves. The turn and the alert timer are renewed each time to last for the
// whole walk.
int goto_enemy_to_place_bomb_action::update(npc* n) {
  human* target = n ? target_of(n) : nullptr;
  if (!target || !n->ai_info) return AI_STATUS_FAILED;
  const explosion_info* blast = bomb_explosion(n->ai_info->throw_state.bomb_weapon);
  const ai_awareness_entry* e = known(n, target);
  if (!blast || !e) return AI_STATUS_FAILED;
  human_refresh_alert_timer(n, 0, true);
  take_turn(n);
  const float r = BOMB_REACH_SHARE * blast->knockdown_radius;
  const float d2 = vector3_distance_squared(n->position, e->position);
  if (d2 < r * r) return AI_STATUS_DONE;
  if (d2 > BOMB_WALK_RANGE * BOMB_WALK_RANGE) return AI_STATUS_FAILED;
  npc_ai_info* ai = n->ai_info;
  // A new move is requested only when the current destination has drifted away from the remembered
  // position and no retry wait is running; otherwise every update would restart the path.
  if (ai_move_destination_near(ai, e->position, PATH_NEAR_SQUARED, PATH_NEAR_HEIGHT) ||
      ai_timer_running(ai->move_retry_timer))
    return AI_STATUS_RUNNING;
  const vector3 destination = e->position;
  if (ai_move_result_to_status(ai_move_to_object(target, ai, GAIT_RUN, -1, 1, &destination)) == AI_STATUS_FAILED) {
    // A refused move suspends this action for 15 s, so that the planner does not pick the same
    // unreachable walk again at once.
    ai_planner_suspend_action(&ai->planner, this, BOMB_WALK_SUSPEND_MS);
    return AI_STATUS_FAILED;
  }
  return AI_STATUS_RUNNING;
}

// ---- the rules ----

grenade_kills_enemy_rule::grenade_kills_enemy_rule()
    : ai_production_rule("grenade kills enemy rule", ai_world_state_of({WS_GRENADE_THROWN}),
                         ai_world_state_of({WS_NO_ENEMY})) {}

// An explosion is worth it against a target in a vehicle other than a flyer, one running away, or
// one with company. A lone enemy that stands still or approaches gets -1.
int grenade_kills_enemy_rule::base_cost(npc* n, const ai_goal_context&) {
  if (!n || !n->ai_info || no_explosives(n)) return -1;
  human* target = target_of(n);
  if (!known(n, target)) return -1;
  if (object* ride = human_get_vehicle(target))
    return ride->subtype == VEHICLE_SUBTYPE_FLYER ? -1 : EXPLOSIVE_RULE_COST;
  vector3 velocity;
  const vector3 away{target->position.x - n->position.x, 0.0f, target->position.z - n->position.z};
  const float l = vector3_length(away);
  // Projects the target's velocity on the line away from the NPC. With away = (10, 0, 0) and a
  // velocity of (4, 0, 2) the result is 40 / 10 = 4 m/s, above the limit of 3. The test on l
  // avoids dividing by zero when both stand on one spot.
  if (l > 0.0f && ai_track_velocity_before(&n->ai_info->awareness, target, EXPLOSIVE_RUNAWAY_WINDOW_MS, &velocity) &&
      vector3_dot(velocity, away) / l > EXPLOSIVE_RUNAWAY_SPEED)
    return EXPLOSIVE_RULE_COST;
  return crowd_near(n, target) ? EXPLOSIVE_RULE_COST : -1;
}

bomb_kills_enemy_rule::bomb_kills_enemy_rule()
    : ai_production_rule("bomb kills enemy rule", ai_world_state_of({WS_BOMB_PLACED}),
                         ai_world_state_of({WS_NO_ENEMY})) {}

// Stricter than the grenade rule: neither a vehicle nor a fleeing target is reason enough, only a
// crowd around the target.
int bomb_kills_enemy_rule::base_cost(npc* n, const ai_goal_context&) {
  if (!n || !n->ai_info || no_explosives(n)) return -1;
  human* target = target_of(n);
  if (!known(n, target) || riding_human_driven_vehicle(n)) return -1;
  return crowd_near(n, target) ? EXPLOSIVE_RULE_COST : -1;
}
