/*
 * Decides when an NPC's vehicle goals apply and prepares what their plans need: boarding, driving,
 * flying, turrets, chases, smashing, passengers and convoys. An evaluator only answers a priority
 * or -1; a goal that needs a vehicle, target or destination looks it up again in its
 * before-planning step and puts it in the goal context. Once a plan exists, the plan-found step
 * copies the context into the NPC's duty state, whose follow, destination and vehicle fields
 * several goals share. Evaluation and preparation go through the same helpers for much of this, so
 * a changed condition usually has to hold in both. The table at the end ties these functions to
 * goal class names.
 */
#include "ai/goals/vehicle_goals.h"

#include <cmath>

#include "ai/civilian/vehicle_use.h"
#include "ai/combat/combat_target.h"
#include "ai/goals/duty_goals.h"
#include "ai/goals/duty_services.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_helpers.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/planner.h"
#include "ai/squads/follow_state.h"
#include "ai/vehicle_actions/travel.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "ai/vehicle_use_rules.h"
#include "app/match_state.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "services/activity_services.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int NA = AI_GOAL_NOT_APPLYING;
constexpr int ORDERS_KIND_SMASH = 4;
constexpr uint8_t OBJECT_TYPE_BUILDING = 2;
constexpr uint8_t OBJECT_SUBTYPE_BUILDING_PIECE = 1;

npc_ai_info* info_of(const npc* n) { return n ? n->ai_info : nullptr; }
int squad_kind(const npc* n) { return ai_squad_kind(info_of(n)); }
// Tests the movement state, not the vehicle handle. The two can disagree, so evaluators that need
// a seated NPC check this together with own_vehicle.
bool riding(const human* h) { return h && h->movement_state == HUMAN_ACTION_STATE_DRIVING; }
object* own_vehicle(const human* h) { return h ? ai_vehicle_from_handle(h->vehicle_handle) : nullptr; }
bool flag(const npc* n, int name) { return ai_npc_flag_get(n, name); }
float dist_sq(const vector3& a, const vector3& b) { return vector3_distance_squared(a, b); }

// Compares handles, so an NPC without a squad is simply not a leader.
bool leads_squad(const npc* n) {
  object_squad* s = ai_get_squad(info_of(n));
  return s && squad_get_leader(s) == n->handle;
}

object* squad_vehicle(const npc* n) { return ai_vehicle_of(squad_get_vehicle(ai_get_squad(info_of(n)))); }

object* assigned_vehicle(const npc* n) {
  const ai_duty_state* d = ai_duty_of(n);
  return d ? ai_vehicle_from_handle(d->assigned_vehicle) : nullptr;
}

// Reads n->ai_info without a test; callers must have checked both the NPC and its AI record first.
bool has_fact(const npc* n, int kind) { return ai_awareness_head(&n->ai_info->awareness, kind) != nullptr; }

// missing: the turrets' aim-ready flag as the AI reads it; no turret reports it.
bool turret_aim_ready(object*) { return false; }

// The road index restarts at 0 on each store, even for the same vehicle, so a newly found plan
// does not continue at an old index. A null vehicle leaves the previous one recorded.
void store_vehicle_in_use(npc* n, const object* vehicle) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || !vehicle) return;
  d->vehicle_in_use = vehicle->handle;
  d->road_index = 0;
}

}  // namespace

// ---- orders and scripts ----

int ai_get_out_of_vehicle_evaluate(npc* n, const ai_world_state&) {
  return own_vehicle(n) && flag(n, AI_NF_LEAVE_VEHICLE) ? AI_PRI_GET_OUT_OF_VEHICLE : NA;
}

int ai_get_back_on_navmesh_evaluate(npc* n, const ai_world_state&) {
  object* v = own_vehicle(n);
  if (!riding(n) || !v) return NA;
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  // A vehicle with no status record counts as being on the navmesh.
  if (!s || !s->off_navmesh) return NA;
  // Passengers who want out take precedence, which leaves the field to the drop-off goal. If
  // occupants are waiting as well, returning to the navmesh still applies.
  if (vehicle_passengers_want_out(v) && !vehicle_occupants_waiting(v)) return NA;
  return AI_PRI_GET_BACK_ON_NAVMESH;
}

// The driving order of scripts and activities stands for the flag as well.
// On foot, the order stands for a vehicle the character may drive: it boards it first. Riding is
// sitting in a real seat: a character still walking to the door or climbing in is on foot, and its
// plan boards the vehicle it is entering.
int ai_drive_to_location_evaluate(npc* n, const ai_world_state&) {
  if (!flag(n, AI_NF_DRIVE_TO_LOCATION) && !n->move_order.driving_active) return NA;
  return human_get_vehicle(n) || ai_find_drivable_vehicle(n, nullptr) ? AI_PRI_DRIVE_TO_LOCATION : NA;
}

bool ai_drive_to_location_before_planning(ai_goal_context& context, npc* n) {
  // Searches only when the character has no vehicle yet; otherwise context.vehicle stays as it
  // came in.
  if (!human_get_vehicle(n)) context.vehicle = ai_find_drivable_vehicle(n, nullptr);
  return true;
}

// ---- flyers ----

namespace {

// The squad's flyer that is neither disabled, heavy-armoured nor claimed.
object* free_squad_flyer(const npc* n) {
  object* f = squad_vehicle(n);
  if (!ai_vehicle_is_flyer(f)) return nullptr;
  if (ai_vehicle_flags(f) & (AI_VEH_DISABLED | AI_VEH_HEAVY_ARMOUR)) return nullptr;
  return flyer_is_claimed(f) ? nullptr : f;
}

}  // namespace

int ai_man_flyer_evaluate(npc* n, const ai_world_state&) {
  if (!flag(n, AI_NF_FLYER_PILOT)) return NA;
  object* own = own_vehicle(n);
  // An NPC already in a flyer is judged by that flyer alone: until its status says ready the
  // answer is -1, even if another usable flyer stands nearby.
  if (ai_vehicle_is_flyer(own)) {
    const ai_vehicle_status* s = ai_vehicle_status_find(own->handle);
    return s && s->flyer_ready ? AI_PRI_MAN_FLYER : NA;
  }
  if (ai_vehicle_is_flyer(assigned_vehicle(n)) || free_squad_flyer(n) || ai_nearest_usable_flyer(n))
    return AI_PRI_MAN_FLYER;
  return NA;
}

bool ai_man_flyer_before_planning(ai_goal_context& context, npc* n) {
  // Order of preference: the flyer he already has, then the one assigned to him, then the squad's.
  // The nearest usable flyer is searched for only when none of the three is a flyer, and finding
  // none there cancels the goal.
  object* candidates[3] = {own_vehicle(n), assigned_vehicle(n), squad_vehicle(n)};
  for (object* f : candidates) {
    if (ai_vehicle_is_flyer(f)) {
      context.vehicle = f;
      return true;
    }
  }
  context.vehicle = ai_nearest_usable_flyer(n);
  return context.vehicle != nullptr;
}

// The claim is made here and not during evaluation, so an NPC that merely considers the goal does
// not take a flyer away from others.
void ai_man_flyer_plan_found(npc* n, const ai_goal_context& context) {
  if (!n || !context.vehicle) return;
  // missing: the seat reservation of the vehicles' entry request here; the flyer's claimer holds it
  // for the pilot.
  if (ai_vehicle_status* s = ai_vehicle_status_take(context.vehicle->handle)) s->claimer = n->handle;
  store_vehicle_in_use(n, context.vehicle);
}

// ---- the vehicle rail ----

int ai_drive_on_rail_evaluate(npc* n, const ai_world_state&) {
  if (!activity_services_get().vrail_running()) return NA;
  return activity_services_get().vrail_is_ride_squad_member(n) ? AI_PRI_DRIVE_ON_RAIL : NA;
}

bool ai_drive_on_rail_before_planning(ai_goal_context& context, npc* n) {
  // The condition also stores the patrol in the context. Only patrol orders with an actual patrol
  // go on, so the switch below can read its position without a test.
  if (squad_kind(n) != ORDERS_KIND_PATROL || !(context.patrol = ai_squad_patrol(n->ai_info))) return false;
  // His own vehicle wins over the squad's, and the one chosen must offer him the driving role, or
  // the goal is dropped.
  object* v = own_vehicle(n);
  if (!v) v = squad_vehicle(n);
  if (!npc_can_use_vehicle_seat(vehicle_from_object(v), n, VEHICLE_ROLE_DRIVE)) return false;
  context.vehicle = v;
  // The ride's state picks the destination: 0 goes to the patrol's position, 1 stays where the NPC
  // is, and any other state asks for the start position, failing if the service has none.
  switch (activity_services_get().vrail_state()) {
    case 0: context.destination = context.patrol->position; return true;
    case 1: context.destination = n->position; return true;
    default: return activity_services_get().vrail_start_position(&context.destination);
  }
}

void ai_drive_on_rail_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || !context.patrol || !context.vehicle) return;
  d->patrol = context.patrol->handle;
  store_vehicle_in_use(n, context.vehicle);
  object_squad* s = ai_get_squad(n->ai_info);
  // The squad's route is filled in only when it has none, so a route set earlier is not replaced
  // by this plan.
  if (s && s->patrol_route == OBJECT_HANDLE_NONE) s->patrol_route = context.patrol->handle;
  d->has_destination = true;
  d->destination = context.destination;
  d->arrival_radius = 10.0f;
  d->speed = 0.0f;
}

// ---- passengers ----

int ai_wait_passenger_clear_evaluate(npc* n, const ai_world_state&) {
  object* v = own_vehicle(n);
  if (!flag(n, AI_NF_PASSENGER_WAIT) || !v || ai_vehicle_driver_timer_set(v)) return NA;
  // The flag on a passenger has no effect: the occupant of the driver's seat must be this NPC.
  return ai_vehicle_driver(v) == n ? AI_PRI_WAIT_PASSENGER_CLEAR : NA;
}

int ai_pull_off_road_evaluate(npc* n, const ai_world_state&) {
  object* v = own_vehicle(n);
  const ai_duty_state* d = ai_duty_of(n);
  if (!riding(n) || !v || !d || !vehicle_has_flagged_npc_driver(v)) return NA;
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  // Both the vehicle's pull-over mark and the NPC's own timer are needed. When the timer runs out
  // the goal lapses, even if the mark is still set.
  return s && s->pull_over && ai_timer_running(d->pull_over_timer) ? AI_PRI_PULL_OFF_ROAD : NA;
}

int ai_drop_off_passengers_evaluate(npc* n, const ai_world_state&) {
  object* v = own_vehicle(n);
  return riding(n) && v && vehicle_passengers_want_out(v) ? AI_PRI_DROP_OFF_PASSENGERS : NA;
}

namespace {

// Any of the seats holds an occupant in a driver or passenger seat.
int seat_scan(object* v) {
  const int seats = ai_vehicle_seat_count(v);
  for (int seat = 0; seat < seats; ++seat) {
    // Occupants in seats of other kinds are passed over, so a vehicle in which only such seats are
    // taken gives -1.
    const int kind = ai_vehicle_seat_kind(v, seat);
    if (ai_vehicle_occupant(v, seat) && (kind == AI_SEAT_KIND_DRIVER || kind == AI_SEAT_KIND_PASSENGER))
      return AI_PRI_WAIT_FOR_PASSENGERS;
  }
  return NA;
}

// Either sign is enough: input 0.5 at speed 0.2 counts as moving, input 0.4 at speed 0.9 does not.
// Without a status record the input is taken as 0 and speed alone decides.
bool moving(object* v) {
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  const float input = s ? s->speed_input : 0.0f;
  return input >= 0.5f || ai_vehicle_forward_speed(v) >= 1.0f;
}

// The seat scan decides (steps 2 and 3).
bool seat_scan_decides(object* v) {
  const ai_vehicle_status* s = ai_vehicle_status_find(v->handle);
  if (!vehicle_can_be_entered(vehicle_from_object(v), nullptr, false, false, nullptr) || ai_vehicle_is_walker(v))
    return true;
  if (s && s->seat_limit && s->seats_in_use <= s->seat_limit_count) return true;
  // While the boarding timer is set and still running, the scan decides regardless of movement.
  if (s && timestamp_valid(s->boarding_timer) && !timestamp_elapsed(s->boarding_timer)) return true;
  // Past this line the vehicle is a flyer or a ground vehicle in motion.
  if (!ai_vehicle_is_flyer(v) && !moving(v)) return true;
  const uint32_t flags = ai_vehicle_flags(v);
  // Of what remains, heavy armour without AI_VEH_BIT_23 and lighter ground passenger carriers use
  // the scan. Heavy armour with that bit, light non-carriers and light flyers answer false.
  if ((flags & AI_VEH_HEAVY_ARMOUR) && !(flags & AI_VEH_BIT_23)) return true;
  return !(flags & AI_VEH_HEAVY_ARMOUR) && (flags & AI_VEH_PASSENGER_CARRIER) && !ai_vehicle_is_flyer(v);
}

// State of one walk over the NPCs, handed to visit_passenger through its untyped user pointer. It
// lives on the caller's stack for the length of the walk.
struct passenger_walk {
  const npc* self;
  object* vehicle;
  const human* squad_target;  // null: the allies' walk
  bool found = false;
};

// An action name without a registered row matches no plan. The NPC's ai_info must have been
// checked by the caller.
bool plan_holds(const npc* other, const char* row) {
  const ai_action* a = ai_row_action(row);
  return a && ai_plan_contains_action(&other->ai_info->planner, a);
}

// Heading for the vehicle: its plan rides it as a passenger (the boarding steps go first), or it
// follows the driver on foot.
bool heading_for(const npc* other, const passenger_walk& walk) {
  if (!other->ai_info) return false;
  const bool rides = plan_holds(other, "passenger_action") || plan_holds(other, "passenger_of_squadmate_action");
  // The passenger action alone is not enough, since it may concern another vehicle. In that case
  // the follow test below still gets its chance.
  if (rides && vehicle_task_handle(other->ai_info) == walk.vehicle->handle) return true;
  return plan_holds(other, "follow_leader_action") &&
         ai_follow_state_of(other->ai_info)->plan_target == walk.self->handle;
}

void visit_passenger(npc* other, void* user) {
  passenger_walk& walk = *static_cast<passenger_walk*>(user);
  // Once one is found the rest are ignored, because the visitor cannot stop the walk. An NPC that
  // already has a vehicle is no longer on the way to this one.
  if (walk.found || other == walk.self || other->is_dead() || human_get_vehicle(other)) return;
  // 900 is 30 m squared.
  const bool near = dist_sq(other->position, walk.self->position) <= 900.0f;
  if (!walk.squad_target) {
    if (human_get_attitude(walk.self, other) != 4) return;
    // An NPC with a seat in this vehicle counts at any distance; without one he must be within 30
    // m and heading here. At 40 m (1600 against 900) only the seat helps.
    const bool role = character_vehicle_services_get().vehicle_get_seat_index(walk.vehicle, other) >= 0;
    walk.found = role || (near && heading_for(other, walk));
    return;
  }
  // With a squad target there is no seat shortcut: the NPC must be near, share that target and
  // have a plan that boards a vehicle.
  if (!near || !other->ai_info || ai_squad_target(other->ai_info) != walk.squad_target) return;
  walk.found = ai_npc_current_goal_is(other, "move_with_human_goal") && plan_holds(other, "enter_vehicle_action");
}

object* rail_vehicle() {
  object_handle h = OBJECT_HANDLE_NONE;
  return activity_services_get().vrail_vehicle_handle(&h) ? ai_vehicle_from_handle(h) : nullptr;
}

// The vehicle must not be null: rail_vehicle answers null when there is none, and the comparison
// below would then match.
human* needed_driver(object* v) {
  const int seats = ai_vehicle_seat_count(v);
  for (int seat = 0; seat < seats; ++seat)
    if (ai_vehicle_seat_kind(v, seat) == AI_SEAT_KIND_DRIVER)
      if (human* h = ai_vehicle_occupant(v, seat)) return h;
  // The rail vehicle may have an empty driver's seat and still count as having a driver: the first
  // member of the ride's squad stands in for him.
  if (v == rail_vehicle()) {
    object_handle squad = OBJECT_HANDLE_NONE;
    const object_squad* s = activity_services_get().vrail_squad_handle(&squad) ? squad_from_handle(squad) : nullptr;
    if (s && s->member_count > 0) return human_from_handle(s->members[0]);
  }
  return nullptr;
}

}  // namespace

int ai_wait_for_passengers_evaluate(npc* n, const ai_world_state&) {
  object* v = own_vehicle(n);
  if (!riding(n) || !v) return NA;
  // Civilians skip this test, so waiting occupants do not end the goal for them.
  if (n->team != TEAM_CIVILIAN && vehicle_occupants_waiting(v)) return NA;
  const player* p = local_player_get();
  // 1600 is 40 m squared. The limit applies only while the local player has a vehicle; a player on
  // foot further away does not end the wait.
  if (p && own_vehicle(p) && dist_sq(p->position, n->position) > 1600.0f) return NA;
  if (seat_scan_decides(v)) return seat_scan(v);
  // With no driver to wait with, or no free seat to offer, asking who is coming is pointless, so
  // the occupied seats decide here too.
  if (!needed_driver(v) || !vehicle_has_free_passenger_seat(vehicle_from_object(v), nullptr)) return seat_scan(v);
  if (!ai_vehicle_passengers_coming(n, v)) return NA;
  const bool target = human_of(ai_squad_target(n->ai_info)) != nullptr;
  // A VIP gets his own priority only while the squad has no human target.
  return !target && flag(n, AI_NF_VIP) ? AI_PRI_WAIT_FOR_PASSENGERS_VIP : AI_PRI_WAIT_FOR_PASSENGERS;
}

bool ai_vehicle_passengers_coming(const npc* driver, object* vehicle) {
  if (!driver || !driver->ai_info || !vehicle) return false;
  // Whether the squad has a human target selects the rule visit_passenger applies: none means the
  // walk over allies, otherwise the stricter walk over those sharing the target.
  passenger_walk walk{driver, vehicle, human_of(ai_squad_target(driver->ai_info))};
  npcs_for_each(visit_passenger, &walk);
  return walk.found;
}

// ---- turrets ----

int ai_man_turret_in_vehicle_evaluate(npc* n, const ai_world_state&) {
  if (!n || !n->ai_info || ai_npc_is_civilian(n) || ai_npc_turret_locked(n)) return NA;
  object* v = npc_choose_turret_vehicle(n);
  if (!v) return NA;
  const bool enemy_location = has_fact(n, AI_AW_ENEMY_LOCATION);
  const human* leader = human_of(ai_get_squad_leader_or_player(n->ai_info, true));
  // An NPC who is the leader himself counts as having none, so the leader's vehicle does not hold
  // him back.
  if (leader == n) leader = nullptr;
  // While the leader has no vehicle and no enemy location is known, the NPC stays off the turret.
  if (leader && !enemy_location && !own_vehicle(leader)) return NA;
  const human* driver = ai_vehicle_driver(v);
  if (driver) {
    // A vehicle driven by a player is joined only by an NPC with a leader.
    if (driver->subtype == OBJECT_SUBTYPE_PLAYER && !leader) return NA;
    return AI_PRI_MAN_TURRET_DRIVEN;
  }
  return enemy_location ? AI_PRI_MAN_TURRET_ENEMY : AI_PRI_MAN_TURRET;
}

bool ai_man_turret_in_vehicle_before_planning(ai_goal_context& context, npc* n) {
  object* v = npc_choose_turret_vehicle(n);
  if (!v) return false;
  context.vehicle = v;
  // The driver may be absent. He travels in the context so that the plan-found step can record
  // whom to follow.
  context.second_object = ai_vehicle_driver(v);
  return true;
}

void ai_man_turret_in_vehicle_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  // A vehicle without a driver clears the followed handle, so one left by an earlier goal does not
  // linger.
  if (d) d->follow = context.second_object ? context.second_object->handle : OBJECT_HANDLE_NONE;
}

int ai_loiter_flyer_evaluate(npc* n, const ai_world_state&) {
  if (!n || !n->ai_info || !ai_vehicle_is_flyer(own_vehicle(n))) return NA;
  // Applies between two stages of awareness: an enemy is known to exist, but no location for one
  // is known. The first location fact ends it.
  return has_fact(n, AI_AW_ENEMY_EXISTS) && !has_fact(n, AI_AW_ENEMY_LOCATION) ? AI_PRI_LOITER_FLYER : NA;
}

// ---- smashing ----

namespace {

// A standing building piece heavier than 2000 among the orders' objects.
// missing: the orders' list of objects to smash; their target stands for the list.
object* smash_piece(const npc* n) {
  if (squad_kind(n) != ORDERS_KIND_SMASH) return nullptr;
  object* piece = ai_squad_target(n->ai_info);
  if (!piece || piece->type != OBJECT_TYPE_BUILDING || piece->subtype != OBJECT_SUBTYPE_BUILDING_PIECE) return nullptr;
  // The mass limit is exclusive: a piece weighing exactly AI_SMASH_MASS_MIN is refused.
  if (piece->is_dead() || piece->get_mass() <= AI_SMASH_MASS_MIN) return nullptr;
  return piece;
}

}  // namespace

int ai_smash_building_evaluate(npc* n, const ai_world_state&) { return smash_piece(n) ? AI_PRI_SMASH_BUILDING : NA; }

bool ai_smash_building_before_planning(ai_goal_context& context, npc* n) {
  context.building = smash_piece(n);
  return context.building != nullptr;
}

void ai_smash_building_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || !context.building) return;
  // The done mark is cleared only for a different building, so replanning against the same one
  // keeps it. The comparison must come before the handle is overwritten below.
  if (d->building != context.building->handle) ai_npc_flag_set(n, AI_NF_SMASH_DONE, false);
  d->building = context.building->handle;
}

// ---- chasing ----

namespace {

// A tank or artillery tank by its row's special vehicle type, as the vehicle-use rule book's tank
// pick reads it.
bool is_tank(object* v) {
  const vehicle* real = vehicle_from_object(v);
  return real && vehicle_is_tank(real->info);
}

// A special chase that needs no acquired target. It holds only while the NPC's vehicle is moving;
// once nearly stopped, the ordinary chase rules take over.
bool courier_case(const npc* n) {
  if (!n || team_get_attitude(n->team, 0) != 0 || !flag(n, AI_NF_CHASE_FLAGS)) return false;
  object* v = own_vehicle(n);
  return v && !vehicle_is_nearly_stopped(v);
}

// Orders of kind 1 chase only from a tank within 50 m of the post, or from a flyer.
bool defend_orders_allow(const npc* n) {
  if (squad_kind(n) != ORDERS_KIND_DEFEND) return true;
  object* v = own_vehicle(n);
  if (ai_vehicle_is_flyer(v)) return true;
  // 2500 is 50 m squared, measured from the vehicle to the guard position. A tank 60 m out (3600)
  // is refused, while a flyer has passed above at any distance.
  return is_tank(v) && dist_sq(v->position, n->ai_info->guard_position) <= 2500.0f;
}

// Also writes target_vehicle each time, null for a target on foot, so callers need not initialise
// it or look it up again.
vector3 chase_point(const human* target, object** target_vehicle) {
  object* v = own_vehicle(target);
  *target_vehicle = v;
  return v ? v->position : target->position;
}

}  // namespace

int ai_chase_target_evaluate(npc* n, const ai_world_state& current) {
  if (!n || !n->ai_info || flag(n, AI_NF_NO_CHASE) || ai_npc_is_civilian(n) ||
      activity_services_get().house_arrest_lists_npc(n))
    return NA;
  // Must come before the target-known test, because this case takes its target from the courier
  // chase or the local player and not from awareness.
  if (courier_case(n)) {
    if (npc_target_is_close_player(n)) return NA;
    if (!multi_match_active() && activity_services_get().courier_chase_active()) {
      if (!activity_services_get().courier_chase_target()) return NA;
      // An NPC holding a turret without riding gets the near priority; the others get the courier
      // one.
      return n->status.turret != OBJECT_HANDLE_NONE && !riding(n) ? AI_PRI_CHASE_NEAR : AI_PRI_CHASE_COURIER;
    }
    return AI_PRI_CHASE_COURIER;
  }
  if (!ai_target_known(current) || !defend_orders_allow(n)) return NA;
  human* target = ai_npc_target(n);
  if (!target || ai_npc_truce_with(n, target)) return NA;
  object* target_vehicle = nullptr;
  const float d = dist_sq(n->position, chase_point(target, &target_vehicle));
  object* v = own_vehicle(n);
  if (riding(n)) {
    if (npc_target_is_close_player(n) && !is_tank(v)) return NA;
    const bool walker = ai_vehicle_is_walker(target_vehicle);
    // A target driving anything but a walker is chased at full priority at any distance, since he
    // can get away.
    if (target_vehicle && !walker && std::fabs(ai_vehicle_forward_speed(target_vehicle)) > 0.01f) return AI_PRI_CHASE;
    // 20 m for a walker, 40 m otherwise. At 30 m the square is 900: a walker (400) is still chased
    // at full priority, while a parked car (1600) falls through to the turret test.
    if (d >= (walker ? 400.0f : 1600.0f)) return AI_PRI_CHASE;
    return vehicle_has_manned_turret(vehicle_from_object(v)) || turret_aim_ready(v) ? AI_PRI_CHASE : AI_PRI_CHASE_NEAR;
  }
  if (!v) v = npc_find_tank_to_drive(n);
  // Two radii keep the priority from flickering: 60 m to start, 40 m once chasing. At 50 m (2500)
  // an NPC already chasing keeps the full priority, while a newcomer without a tank gets the near
  // one.
  const float far_sq = ai_npc_current_goal_is(n, "chase_target_goal") ? 1600.0f : 3600.0f;
  if (d >= far_sq) return AI_PRI_CHASE;
  return is_tank(v) ? AI_PRI_CHASE : AI_PRI_CHASE_NEAR;
}

bool ai_chase_target_before_planning(ai_goal_context& context, npc* n) {
  if (!n || !n->ai_info) return false;
  if (courier_case(n)) {
    context.target = !multi_match_active() && activity_services_get().courier_chase_active()
                         ? activity_services_get().courier_chase_target()
                         : local_player_get();
    return true;
  }
  human* target = ai_npc_target(n);
  if (!target || !defend_orders_allow(n)) return false;
  object* target_vehicle = nullptr;
  const vector3 point = chase_point(target, &target_vehicle);
  const vector3 motion =
      target_vehicle ? character_vehicle_services_get().vehicle_velocity(target_vehicle) : target->velocity;
  if (!own_vehicle(n)) {
    const bool current = ai_npc_current_goal_is(n, "chase_target_goal");
    // The same two radii as in the evaluator; keep them in step.
    const float near_sq = current ? 1600.0f : 3600.0f;
    const vector3 to = point - n->position;
    const float d = vector3_length_squared(to);
    // A target near enough and coming closer at more than 1 per second need not be chased. With
    // the target 30 m off along x, motion of -5 gives a dot product of -5 and drops the goal;
    // motion of -0.5 keeps it. The d > 0 test avoids normalizing a zero vector.
    if (d < near_sq && d > 0.0f && vector3_dot(motion, vector3_normalized(to)) < -1.0f) return false;
  }
  context.target = target;
  return true;
}

void ai_chase_target_plan_found(npc* n, const ai_goal_context& context) {
  if (!n || !context.target) return;
  if (ai_duty_state* d = ai_duty_of(n)) d->follow = context.target->handle;
  // The context is const, so the look state is set on a copy before the target is applied.
  ai_goal_context applied = context;
  applied.look_state = AI_LOOK_OBJECT;
  ai_apply_goal_target(n, applied);
  combat_raise_target_event(context.target, n);
}

int ai_accompany_chase_target_evaluate(npc* n, const ai_world_state&) {
  if (!n || ai_npc_is_civilian(n)) return NA;
  object* v = own_vehicle(n);
  if (!v || ai_vehicle_driver_timer_set(v)) return NA;
  const npc* driver = ai_npc_of(ai_vehicle_driver(v));
  if (!driver || driver == n || !driver->ai_info) return NA;
  const ai_goal* goal = driver->ai_info->planner.current_goal;
  if (!goal) return NA;
  // The driver's goal is judged by the world state it wants, not by its name, so any goal after an
  // acquired or chased target takes the passengers along. It ends as soon as the driver's goal
  // changes.
  const bool chasing =
      ai_world_state_has(goal->desired, WS_TARGET_ACQUIRED) || ai_world_state_has(goal->desired, WS_CHASING_TARGET);
  return chasing ? AI_PRI_ACCOMPANY_CHASE : NA;
}

// ---- convoys ----

namespace {

// Only the squad's leader gets a convoy here; for other members the lead and follow goals both
// answer -1.
object* convoy_of(const npc* n) {
  return squad_kind(n) == ORDERS_KIND_CONVOY && leads_squad(n) ? ai_get_squad_convoy(n->ai_info) : nullptr;
}

// Reads ai_info directly, so call it only after convoy_of has found a convoy.
bool is_lead_squad(const npc* n, const object* convoy) { return convoy_get_lead_squad(convoy) == n->ai_info->squad; }

}  // namespace

int ai_convoy_lead_priority(bool started, int state) {
  return started && state == 2 ? AI_PRI_CONVOY_MOVING : AI_PRI_CONVOY;
}

// Started, held and state 0 or 1 gives the plain priority; state 2, or a squad the convoy does not
// hold, gives the moving one. Started and held in state 3 gives -1.
int ai_convoy_follow_priority(bool started, int state, bool holds_squad) {
  if (!started) return AI_PRI_CONVOY;
  if (state == 2 || !holds_squad) return AI_PRI_CONVOY_MOVING;
  return state == 0 || state == 1 ? AI_PRI_CONVOY : NA;
}

int ai_convoy_lead_evaluate(npc* n, const ai_world_state&) {
  const object* convoy = convoy_of(n);
  if (!convoy || !is_lead_squad(n, convoy)) return NA;
  return ai_convoy_lead_priority(convoy_is_started(convoy), convoy_squad_state(convoy, n->ai_info->squad));
}

bool ai_convoy_lead_before_planning(ai_goal_context& context, npc* n) {
  object* convoy = convoy_of(n);
  if (!convoy) return false;
  context.escort_object = convoy;
  context.convoy = convoy;
  return true;
}

void ai_convoy_lead_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  if (!d || !context.convoy) return;
  d->convoy = context.convoy->handle;
  d->convoy_speed = convoy_get_speed(context.convoy);
}

int ai_convoy_follow_evaluate(npc* n, const ai_world_state&) {
  const object* convoy = convoy_of(n);
  // The exact opposite of the lead goal's test, so a leader is never offered both goals at once.
  if (!convoy || is_lead_squad(n, convoy)) return NA;
  const object_handle squad = n->ai_info->squad;
  return ai_convoy_follow_priority(convoy_is_started(convoy), convoy_squad_state(convoy, squad),
                                   convoy_holds_squad(convoy, squad));
}

namespace {

// Unlike convoy_of this does not ask for the leader, so every member of an escorting squad
// qualifies.
object* escorted(const npc* n) {
  if (squad_kind(n) != ORDERS_KIND_CONVOY) return nullptr;
  const object* convoy = ai_get_squad_convoy(n->ai_info);
  return convoy ? convoy_squad_escort_object(convoy, n->ai_info->squad) : nullptr;
}

}  // namespace

int ai_convoy_escort_evaluate(npc* n, const ai_world_state&) { return escorted(n) ? AI_PRI_CONVOY_ESCORT : NA; }

bool ai_convoy_escort_before_planning(ai_goal_context& context, npc* n) {
  context.escort_object = escorted(n);
  return context.escort_object != nullptr;
}

void ai_convoy_escort_plan_found(npc* n, const ai_goal_context& context) {
  ai_duty_state* d = ai_duty_of(n);
  // The turret and chase goals write this same field, so the plan found last decides who or what
  // is followed.
  if (d && context.escort_object) d->follow = context.escort_object->handle;
}

// ---- installation ----

bool ai_vehicle_goals_install() {
  struct row {
    const char* class_name;
    ai_goal_hooks hooks;
  };
  // A null hook marks a step the goal does without. Class names must match the goal table's rows,
  // since the lookup goes by this text.
  const row rows[] = {
      {"chase_target_goal", {ai_chase_target_evaluate, ai_chase_target_before_planning, ai_chase_target_plan_found}},
      {"accompany_chase_target_goal", {ai_accompany_chase_target_evaluate, nullptr, nullptr}},
      {"smash_building_goal",
       {ai_smash_building_evaluate, ai_smash_building_before_planning, ai_smash_building_plan_found}},
      {"man_flyer_goal", {ai_man_flyer_evaluate, ai_man_flyer_before_planning, ai_man_flyer_plan_found}},
      {"loiter_flyer_goal", {ai_loiter_flyer_evaluate, nullptr, nullptr}},
      {"drive_on_rail_goal",
       {ai_drive_on_rail_evaluate, ai_drive_on_rail_before_planning, ai_drive_on_rail_plan_found}},
      {"man_turret_in_vehicle_goal",
       {ai_man_turret_in_vehicle_evaluate, ai_man_turret_in_vehicle_before_planning,
        ai_man_turret_in_vehicle_plan_found}},
      {"wait_for_passengers_goal", {ai_wait_for_passengers_evaluate, nullptr, nullptr}},
      {"drop_off_passengers_goal", {ai_drop_off_passengers_evaluate, nullptr, nullptr}},
      {"wait_passenger_clear_goal", {ai_wait_passenger_clear_evaluate, nullptr, nullptr}},
      {"convoy_lead_goal", {ai_convoy_lead_evaluate, ai_convoy_lead_before_planning, ai_convoy_lead_plan_found}},
      {"convoy_follow_goal", {ai_convoy_follow_evaluate, nullptr, nullptr}},
      {"convoy_escort_goal",
       {ai_convoy_escort_evaluate, ai_convoy_escort_before_planning, ai_convoy_escort_plan_found}},
      {"get_out_of_vehicle_goal", {ai_get_out_of_vehicle_evaluate, nullptr, nullptr}},
      {"drive_to_location_goal", {ai_drive_to_location_evaluate, ai_drive_to_location_before_planning, nullptr}},
      {"get_back_on_navmesh_goal", {ai_get_back_on_navmesh_evaluate, nullptr, nullptr}},
      {"pull_off_road_goal", {ai_pull_off_road_evaluate, nullptr, nullptr}},
  };
  bool all = true;
  // The call stands left of the && on purpose: swapped, the first failure would short-circuit and
  // leave the remaining goals without hooks. As written all rows are tried, and the result still
  // reports a failure.
  for (const row& r : rows) all = ai_goal_hooks_set(ai_goal_row_find(r.class_name), r.hooks) && all;
  return all;
}
