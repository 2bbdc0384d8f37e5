/*
 * Drives the cars of event squads along the roads, sends one kind of driver straight at the
 * player, and throws a riding civilian out to his death. base_cost offers an action at cost 100
 * only to a member of the running event, and only for that action's kind; enter then prepares a
 * route or a seat, and update does the work call by call. The route and its drive target live in
 * the NPC's ai_info, so a driver carries on with a route that is still usable. Harasser and
 * civilian both keep their progress in ai_info->amb_viz, where the same state numbers mean
 * different things to each.
 */
#include "ai/civilian/amb_viz_actions.h"

#include "ai/ai_road_routes.h"
#include "ai/civilian/amb_viz_events.h"
#include "ai/civilian/ambient_road_routes.h"
#include "ai/civilian/ambient_vehicle_actions.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/driving/drive_record.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "base/random.h"
#include "characters/human_damage.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"

namespace {

constexpr int AV_NA = -1;
constexpr int AV_FAILED = AI_STATUS_FAILED;
constexpr int AV_DONE = AI_STATUS_DONE;
constexpr int AV_RUNNING = AI_STATUS_RUNNING;
constexpr float AV_ROAD_RADIUS = 60.0f;
constexpr int AV_DRIVER_ROLE = 0;
constexpr int AV_PASSENGER_ROLE = 1;
constexpr int AV_TEAM_ARMY = 1;
constexpr int AV_TEAM_CIVILIAN = 2;

vehicle* car_of(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

bool event_is(int32_t kind) { return amb_viz_event_get().kind == kind; }

// The first slot holding this human decides. OBJECT_HANDLE_NONE matches no slot, so an empty seat
// is not taken for someone leaving.
bool leaving(const vehicle* v, object_handle who) {
  for (const vehicle_occupant& o : v->interaction.occupants)
    if (o.human == who && who != OBJECT_HANDLE_NONE) return o.role == OCCUPANT_LEAVING;
  return false;
}

npc_drive_options road_drive() {
  npc_drive_options o;
  o.use_road = true;
  o.arrival_radius = 10.0f;
  o.keep_speed = true;
  o.plan_turns = true;
  return o;
}

// Unlike road_drive, this leaves use_road and keep_speed at their defaults and narrows the arrival
// radius from 10 to 3, since the charge aims at the player's own position.
npc_drive_options straight_drive() {
  npc_drive_options o;
  o.arrival_radius = 3.0f;
  o.plan_turns = true;
  return o;
}

// A road route from the car to the anchor, through the roads nearest both within 60 m.
bool route_to_anchor(npc* n, vehicle* car, const vector3& anchor) {
  // A zero vector counts as "no anchor", so the caller fails instead of routing to the world
  // origin.
  if (vector3_is_zero(anchor)) return false;
  object_path_road* from = path_road_find_nearest(car->position, false, AV_ROAD_RADIUS);
  object_path_road* to = path_road_find_nearest(anchor, false, AV_ROAD_RADIUS);
  if (!from || !to) return false;
  const road_position start{from, road_nearest_node(from, car->position)};
  const road_position end{to, road_nearest_node(to, anchor)};
  road_segment items[AI_ROAD_STEPS_MAX];
  road_route route{items, AI_ROAD_STEPS_MAX, 0};
  // The steps run in order and stop at the first failure. The route is stored only after a
  // non-empty result, so a failed attempt does not overwrite the NPC's current route.
  if (!road_search_to_position(start, end) || !road_route_from_search(start, end, &route) || route.count == 0)
    return false;
  road_route_store_current(n->ai_info, route);
  return true;
}

// The enter of the drivers: 1 done, 0 failed.
int driver_enter(npc* n, const ai_action* self, const ai_action* previous) {
  // Re-entering the same action keeps the present route. Otherwise a usable route is reused, and
  // only without one is a new route planned: an ambient one after arrival, else one to the
  // member's anchor.
  if (previous == self) return AV_DONE;
  if (!amb_viz_member(n)) return AV_FAILED;
  if (ai_road_route_usable(n->ai_info)) return AV_DONE;
  vehicle* car = car_of(n);
  if (!car) return AV_FAILED;
  if (amb_viz_member_arrived(n)) return ambient_npc_route_plan(n, car) ? AV_DONE : AV_FAILED;
  return route_to_anchor(n, car, amb_viz_member_anchor(n)) ? AV_DONE : AV_FAILED;
}

player* the_player() { return local_player_get(); }

// The army squad whose car the civilian boards: the target of his squad's orders.
vehicle* army_car_for(const npc* n) {
  // Follows own squad, its orders, their target, the target's squad and that squad's vehicle. A
  // null at any link gives null, which the boarding code treats as "no car yet".
  const object_squad* own = squad_from_handle(n->ai_info->squad);
  const orders* o = own ? squad_orders_record(own) : nullptr;
  object* target = o ? orders_get_target(o) : nullptr;
  const object_squad* army = target ? squad_from_object(target) : nullptr;
  return army ? vehicle_from_handle(army->vehicle) : nullptr;
}

// The dumped civilian dies: the damage rule override goes and the lethal hit lands.
void dump_kill(npc* n) {
  n->ai_info->amb_viz.hit_rule_override = false;
  human_apply_damage(n, nullptr, AMB_VIZ_DUMP_DAMAGE, AMB_VIZ_DUMP_HIT_KIND, nullptr, 0);
}

// The state is checked as well as the seat, so a civilian already thrown out still counts once his
// link to the car is gone.
bool in_exit_state(const npc* n) {
  const vehicle* car = car_of(n);
  return (car && leaving(car, n->handle)) || n->ai_info->amb_viz.state == AMB_VIZ_CIV_THROWN_OUT;
}

}  // namespace

vehicle* amb_viz_driven_car(const npc* n) {
  vehicle* car = car_of(n);
  if (!car || car->type != OBJECT_TYPE_VEHICLE || car->driver_handle != n->handle) return nullptr;
  return leaving(car, n->handle) ? nullptr : car;
}

int amb_viz_road_cruise_step(npc* n, vehicle* car) {
  npc_ai_info* info = n->ai_info;
  road_route_point p;
  // With no current point, this call only plans a route and reports running; driving starts on a
  // later call.
  if (!ai_road_route_current_point(info, &p)) return ambient_npc_route_plan(n, car) ? AV_RUNNING : AV_FAILED;
  route_point_set_drive_target(info, p);
  // The drive target was copied before this advance, so this call still steers for the point just
  // reached and the next call takes the new one. At 14 m the squared distance is 196, below 225,
  // and the route advances; at exactly 15 m it does not.
  if (vector3_distance_squared(car->position, p.point) < AMB_VIZ_ROUTE_ADVANCE_SQUARED) ai_road_route_advance(info);
  // Back to normal driving (its stop marks cleared) while a route is driven; a car with no route
  // yet keeps its mode off, so that the drive request below plans one and turns driving on.
  if (car->ai_drive.mode != AI_DRIVE_MODE_OFF) ai_drive_set_mode(&car->ai_drive, AI_DRIVE_MODE_ON);
  vehicle_ai_set_max_speed(car, AMB_VIZ_CRUISE_SPEED);
  return npc_vehicle_drive_to(n, car, info->roam.drive_target, road_drive()) == 0 ? AV_FAILED : AV_RUNNING;
}

// ---- the fly-by ----

amb_viz_fly_by_action::amb_viz_fly_by_action()
    : ai_production_rule(civilian_row_display_name("amb_viz_fly_by_action"),
                         civilian_row_state("amb_viz_fly_by_action", false),
                         civilian_row_state("amb_viz_fly_by_action", true)) {}

int amb_viz_fly_by_action::base_cost(npc* n, const ai_goal_context&) {
  return amb_viz_member(n) && event_is(AMB_VIZ_FLY_BY) ? 100 : AV_NA;
}

int amb_viz_fly_by_action::update(npc*) { return AV_FAILED; }

// ---- the drive-by and the dump driver ----

amb_viz_drive_by_action::amb_viz_drive_by_action()
    : amb_viz_drive_by_action("amb_viz_drive_by_action", AMB_VIZ_DRIVE_BY) {}
amb_viz_drive_by_action::amb_viz_drive_by_action(const char* class_name, int32_t kind)
    : civilian_row_action(class_name), kind_(kind) {}

int amb_viz_drive_by_action::base_cost(npc* n, const ai_goal_context&) {
  vehicle* car = amb_viz_driven_car(n);
  // The null test on car must stay ahead of the seat query, which receives the pointer.
  if (!amb_viz_member(n) || !event_is(kind_) || !car || !npc_can_use_vehicle_seat(car, n, AV_DRIVER_ROLE)) return AV_NA;
  return 100;
}

int amb_viz_drive_by_action::enter(npc* n, const ai_action* previous) { return driver_enter(n, this, previous); }

int amb_viz_drive_by_action::update(npc* n) {
  vehicle* car = car_of(n);
  if (!amb_viz_member(n) || !car) return AV_FAILED;
  if (amb_viz_road_cruise_step(n, car) == AV_FAILED) {
    // Suspending the action for 5000 ms keeps the planner from picking it again at once after the
    // drive has failed.
    ai_planner_suspend_action(&n->ai_info->planner, this, AMB_VIZ_SUSPEND_MS);
    return AV_FAILED;
  }
  return AV_RUNNING;
}

amb_viz_dump_civ_action::amb_viz_dump_civ_action()
    : amb_viz_drive_by_action("amb_viz_dump_civ_action", AMB_VIZ_DUMP_CIVILIAN) {}

int amb_viz_dump_civ_action::base_cost(npc* n, const ai_goal_context&) {
  // The civilian belongs to the same event kind, so the team and the driver's seat tell the
  // driver's action from the passenger's.
  return n && n->team == AV_TEAM_ARMY && amb_viz_member(n) && event_is(AMB_VIZ_DUMP_CIVILIAN) && amb_viz_driven_car(n)
             ? 100
             : AV_NA;
}

// ---- harassing the player ----

amb_viz_harass_player_action::amb_viz_harass_player_action()
    : amb_viz_drive_by_action("amb_viz_harass_player_action", AMB_VIZ_HARASS_PLAYER) {}

int amb_viz_harass_player_action::enter(npc* n, const ai_action* previous) {
  if (previous == this) return AV_DONE;
  // Read before driver_enter, which may itself store a route. The state returns to approach only
  // when a fresh route was needed; with a route still usable, a charging or finished state
  // survives.
  const bool usable = amb_viz_member(n) && ai_road_route_usable(n->ai_info);
  const int result = driver_enter(n, this, previous);
  if (result == AV_DONE && !usable) n->ai_info->amb_viz.state = AMB_VIZ_HARASS_APPROACH;
  return result;
}

int amb_viz_harass_player_action::update(npc* n) {
  vehicle* car = car_of(n);
  player* p = the_player();
  if (!amb_viz_member(n) || !car || !p) return AV_FAILED;
  ai_amb_viz_state& s = n->ai_info->amb_viz;
  const float d = vector3_distance_squared_xz(p->position, n->position);
  int result;
  // The charge starts within 40 m and then holds at any distance: at 39 m the squared distance is
  // 1521, under 1600, and the driver keeps charging even if the player gets 60 m away. Once the
  // state is done, this branch is closed and he cruises.
  if (s.state < AMB_VIZ_HARASS_DONE && (s.state == AMB_VIZ_HARASS_CHARGING || d <= AMB_VIZ_CHARGE_SQUARED)) {
    s.state = AMB_VIZ_HARASS_CHARGING;
    s.brake_distance = AMB_VIZ_BRAKE_DISTANCE;
    result = npc_vehicle_drive_to(n, car, p->position, straight_drive());
  } else {
    result = amb_viz_road_cruise_step(n, car);
  }
  if (result == AV_FAILED) {
    if (s.state == AMB_VIZ_HARASS_CHARGING) {
      // A failed charge is not suspended like a failed cruise; the done state makes later updates
      // follow the road instead.
      s.state = AMB_VIZ_HARASS_DONE;
      timestamp_set(car->ai_drive.action_timer, 0);
    } else {
      ai_planner_suspend_action(&n->ai_info->planner, this, AMB_VIZ_SUSPEND_MS);
    }
  }
  // Being within 15 m on the ground plane ends the action as done in any state, even if the drive
  // call above failed.
  if (d <= AMB_VIZ_SHOUT_SQUARED) {
    human_play_voice_line(AMB_VIZ_SPOT_LINE, n, nullptr, nullptr, 3, false, false);
    if (object_squad* squad = squad_from_handle(n->ai_info->squad))
      for (int i = 0; i < squad->member_count; ++i)
        if (npc* m = npc_from_handle(squad->members[i]); m && m->ai_info)
          ai_awareness_note_object(&m->ai_info->awareness, p, AI_AW_ENEMY_EXISTS, 1.0f, 0, AI_AW_WRITE);
    return AV_DONE;
  }
  return result;
}

// ---- the dumped civilian ----

amb_viz_civ_be_dumped_action::amb_viz_civ_be_dumped_action() : civilian_row_action("amb_viz_civ_be_dumped_action") {}

int amb_viz_civ_be_dumped_action::base_cost(npc* n, const ai_goal_context&) {
  return n && n->team == AV_TEAM_CIVILIAN && amb_viz_member(n) && event_is(AMB_VIZ_DUMP_CIVILIAN) ? 100 : AV_NA;
}

int amb_viz_civ_be_dumped_action::enter(npc* n, const ai_action* previous) {
  ai_amb_viz_state& s = n->ai_info->amb_viz;
  if (previous == this) {
    // A repeated entry keeps the state and threshold and clears only the timer.
    s.timer = timestamp{};
    return AV_DONE;
  }
  vehicle* car = amb_viz_member(n) ? army_car_for(n) : nullptr;
  if (car) {
    npc_request_vehicle_entry(n, car, AV_PASSENGER_ROLE, false);
    n->npc_flags[2] |= NPC_F2_STAYS_IN_VEHICLE;
    // The timer is shared: here it measured the wait for a car, in update it counts down to death.
    // Left set, it would make update skip the ragdoll request and kill as soon as it elapsed.
    s.timer = timestamp{};
    s.state = AMB_VIZ_CIV_BOARDING;
    // The threshold is a squared distance, so 900 to 3600 means 30 to 60 m.
    s.threshold = random_float_range(AMB_VIZ_DUMP_THRESHOLD_MIN, AMB_VIZ_DUMP_THRESHOLD_MAX);
    ai_planner_set_lock(&n->ai_info->planner, true);
    return AV_DONE;
  }
  // Waits up to 2000 ms for the army's car.
  if (timestamp_valid(s.timer)) return timestamp_elapsed(s.timer) ? AV_FAILED : AV_RUNNING;
  timestamp_set(s.timer, AMB_VIZ_BOARD_WAIT_MS);
  return AV_RUNNING;
}

int amb_viz_civ_be_dumped_action::update(npc* n) {
  player* p = the_player();
  if (!p) return AV_FAILED;
  ai_amb_viz_state& s = n->ai_info->amb_viz;
  vehicle* car = car_of(n);
  if (car && s.state == AMB_VIZ_CIV_BOARDING) s.state = AMB_VIZ_CIV_RIDING;
  // The entry request is repeated on each update until the civilian has a car.
  if (s.state == AMB_VIZ_CIV_BOARDING && !car)
    if (vehicle* army = army_car_for(n)) npc_request_vehicle_entry(n, army, AV_PASSENGER_ROLE, false);
  if (s.state != AMB_VIZ_CIV_THROWN_OUT) {
    if (!car) return AV_RUNNING;
    const float d = vector3_distance_squared_xz(p->position, n->position);
    human* driver = human_from_handle(car->driver_handle);
    // With a threshold of 2500 (50 m), a player 45 m away gives 2025 and triggers the dump only if
    // the civilian is on screen; at 29 m, 841 triggers it regardless. A missing or leaving driver
    // triggers it at any distance.
    if (d < AMB_VIZ_DUMP_NEAR_SQUARED || (d < s.threshold && !n->is_off_screen()) || !driver ||
        leaving(car, car->driver_handle)) {
      s.dump_pending = true;
      n->npc_flags[2] &= ~NPC_F2_STAYS_IN_VEHICLE;
    }
    float speed = 0.0f;
    vehicle_get_forward_speed(car, &speed);
    // dump_pending stays set once raised, so the throw still happens if the player moves off, but
    // it waits until the car has almost stopped.
    if (s.dump_pending && !leaving(car, n->handle) && speed < AMB_VIZ_DUMP_SPEED) {
      human_exit_vehicle(nullptr, n);
      s.hit_rule_override = true;
      s.state = AMB_VIZ_CIV_THROWN_OUT;
    }
    if (s.state != AMB_VIZ_CIV_THROWN_OUT) return AV_RUNNING;
  }
  // Reached in the same update as the throw: the first pass starts the 1000 ms countdown and the
  // ragdoll, a later one kills. The is_dead test prevents a second hit while the action keeps
  // running.
  if (!timestamp_valid(s.timer)) {
    timestamp_set(s.timer, AMB_VIZ_DUMP_DEATH_MS);
    human_request_ragdoll(n, 10.0f, 0.1f, false);
  } else if (timestamp_elapsed(s.timer) && !n->is_dead()) {
    dump_kill(n);
  }
  return AV_RUNNING;
}

int amb_viz_civ_be_dumped_action::exit(npc* n, const ai_action* next) {
  // If another action takes over during the throw, the civilian dies here instead of walking away;
  // one still seated and not leaving is spared.
  if (next != this && (in_exit_state(n) || human_is_ragdolled(n)) && !n->is_dead()) dump_kill(n);
  return AV_DONE;
}
