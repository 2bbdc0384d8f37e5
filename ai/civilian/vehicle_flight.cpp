/*
 * Drives an NPC away from danger, by car or on foot, as planner actions whose enter picks a
 * destination and whose update moves toward it and judges the result. The two flee actions share
 * flee_vehicle_pick_destination, which chooses between a road point and a walk over vehicle
 * navigation cells. Between updates their state lives in the NPC's flee and combat records: the
 * destination, a step counter used as the follow-the-roads flag, and the action timer. Enter must
 * therefore run before update. The demolition actions use the same fields, but steer by the
 * demolition area or away from the targeted building.
 */
#include "ai/civilian/vehicle_flight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "ai/behaviour_hooks.h"
#include "ai/civilian/safe_buildings.h"
#include "ai/civilian/vehicle_driving.h"
#include "ai/civilian/vehicle_use.h"
#include "ai/combat/combat_probes.h"
#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/goals/danger_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/awareness.h"
#include "ai/perception/look_state.h"
#include "ai/planner/movement_requests.h"
#include "ai/vehicle_use_rules.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "characters/human.h"
#include "characters/human_vehicle.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "services/activity_services.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"
#include "world/nav_mesh_records.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int MOVE_RUN = 2;
constexpr int STANCE_STANDING = 0;

// Read by the plain flee action in both enter and update, so a change of the switch also reaches
// flights already under way.
bool g_driver_panic = false;

npc_ai_info* info_of(npc* n) { return n ? n->ai_info : nullptr; }

// Direction in the ground plane: (3, 7, 4) becomes (0.6, 0, 0.8). A vector without horizontal
// length gives zero instead of dividing by zero.
vector3 flat_unit(const vector3& v) {
  vector3 f{v.x, 0.0f, v.z};
  const float length = vector3_length(f);
  return length > 0.0f ? f * (1.0f / length) : vector3{0.0f, 0.0f, 0.0f};
}

// The list of the off-road walk with a small set of the cells already in it.
struct escape_walk {
  // Cells in the order they were found; the walk reads this array from the front while add appends
  // to its end, so it serves as the breadth-first queue too.
  nav_cell* cells[ESCAPE_SEARCH_CELLS];
  // For the cell at the same index, the smallest distance to the danger among the cells passed
  // before it; the start cell holds its own distance.
  float bottleneck[ESCAPE_SEARCH_CELLS];
  int count = 0;
  // Twice the cell limit, so at least half the slots stay empty and the probing in add always
  // meets an empty one and ends.
  static constexpr int SLOTS = 2 * ESCAPE_SEARCH_CELLS;
  const nav_cell* seen[SLOTS] = {};

  // False when the cell is in the list already or the list is full.
  bool add(nav_cell* cell, float neck) {
    if (count >= ESCAPE_SEARCH_CELLS) return false;
    // Dividing the address by the cell size gives neighbouring cells of one array different slots;
    // a collision moves on to the next slot, wrapping at the end.
    size_t slot = (reinterpret_cast<uintptr_t>(cell) / sizeof(nav_cell)) % SLOTS;
    while (seen[slot]) {
      if (seen[slot] == cell) return false;
      slot = (slot + 1) % SLOTS;
    }
    seen[slot] = cell;
    cells[count] = cell;
    bottleneck[count++] = neck;
    return true;
  }
};

// A null neighbour counts as blocked, so the walk needs no separate check for the mesh edge.
bool cell_blocked(const nav_cell* c) { return !c || (c->flags & NAV_CELL_BLOCKED) != 0; }

// missing: the vehicles' navigation cell handle pair; the vehicle's cell is the vehicle mesh cell
// holding its position.
nav_cell* vehicle_cell(const vehicle* v) {
  nav_handle handle = NAV_HANDLE_NONE;
  return v ? nav_find_nearest_cell(v->position, NAV_MESH_VEHICLE, &handle, false, NAV_ALLOW_ALL, nullptr) : nullptr;
}

// The danger to flee from: the entry's object's position (else its own), and whether it is a
// vehicle's entry. Without an entry: the point behind the vehicle.
vector3 danger_point(const ai_awareness_entry* t, const vector3& fallback, bool* is_vehicle) {
  *is_vehicle = false;
  // The caller's point stands in for a danger without an entry, and is then never reported as a
  // vehicle.
  if (!t) return fallback;
  *is_vehicle = t->kind == AI_AW_VEHICLE;
  // The object's present position wins; the position stored in the entry serves once its handle no
  // longer resolves.
  const object* o = object_from_handle(t->handle);
  return o ? o->position : t->position;
}

// The chasing vehicle: the entry's object when it is a vehicle, the player's vehicle when it is
// the player; else null.
vehicle* chaser_of(const ai_awareness_entry* t) {
  object* o = t ? object_from_handle(t->handle) : nullptr;
  if (!o) return nullptr;
  if (vehicle* v = vehicle_from_object(o)) return v;
  if (o->type == OBJECT_TYPE_HUMAN && o->subtype == OBJECT_SUBTYPE_PLAYER)
    return vehicle_from_handle(static_cast<human*>(o)->vehicle_handle);
  return nullptr;
}

// Turns the AI drive on and lifts any speed cap: a maximum of 0 here means no cap, not a
// standstill.
void arm_drive(vehicle* v) {
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
  vehicle_ai_set_max_speed(v, 0.0f);
}

// The shared condition of both flee actions: the NPC sits in the driver's seat, may use it, and
// carries the ambient pedestrian flag.
bool may_drive_own_car(npc* n, vehicle* v) {
  return v && flight_vehicle_role(n) == 0 && npc_can_use_vehicle_seat(v, n, VEHICLE_ROLE_DRIVE) &&
         npc_refuge_flag(n, AI_REFUGE_AMBIENT_PEDESTRIAN);
}

object_path_road* road_near(const npc* n, const vehicle* v) {
  return path_road_find_nearest(v->position, npc_refuge_flag(n, AI_REFUGE_SPECIAL_ROADS), FLIGHT_ROAD_RADIUS);
}

// The chaser ahead of the car holds it off the roads for the next 10 s.
void note_chaser_ahead(npc_ai_info* info, const vehicle* v, const vehicle* chaser) {
  // A positive dot product puts the chaser in the half space ahead: with forward (0, 0, 1), a
  // chaser 5 m in front gives 5 and one behind gives a negative value. A chaser exactly abeam
  // gives 0 and changes nothing.
  if (vector3_dot(v->orientation.forward, chaser->position - v->position) <= 0.0f) return;
  info->flee.step_counter = 0;
  timestamp_set(info->combat.action_time, XTREME_OFF_ROAD_MS);
}

// Drives one update toward the stored destination, following the roads while the step counter is
// non-zero.
int drive_leg(npc* n, vehicle* v) {
  npc_ai_info* info = n->ai_info;
  return npc_vehicle_drive_to(n, v, info->flee.destination, info->flee.step_counter != 0, FLIGHT_ARRIVAL_RADIUS);
}

}  // namespace

// ---- the switch ----

bool vehicle_driver_panic() { return g_driver_panic; }
void vehicle_driver_panic_set(bool on) { g_driver_panic = on; }

// ---- the vehicle ----

vehicle* flight_vehicle(const npc* n) { return n ? vehicle_from_handle(n->vehicle_handle) : nullptr; }

// The seat the NPC holds decides: the vehicle rows keep no seat kinds yet, so the vehicle-use
// role (which reads them) would answer none for every rider.
int flight_vehicle_role(const npc* n) {
  if (!flight_vehicle(n)) return -1;
  const int seat = human_vehicle_seat(n);
  // A rider whose seat is unknown has no role, so the checks for role 0 do not take it for the
  // driver.
  if (seat < 0) return -1;
  return seat == 0 ? 0 : 1;
}

// ---- the escape points ----

bool nav_escape_point_from_cell(nav_cell* start, vector3* out, const vector3& danger, float min_distance,
                                float max_distance) {
  // Both this refusal and an unsuccessful search leave the output point untouched, so a caller's
  // old destination survives a failed walk.
  if (!out || cell_blocked(start)) return false;
  static escape_walk walk;  // one walk at a time, on the main thread
  // The walk is static and keeps the last search's cells, so it has to be emptied before the start
  // cell is added.
  walk = escape_walk{};
  const float d0 = vector3_distance(nav_cell_center(start), danger);
  walk.add(start, d0);
  float best = 0.0f;
  int best_index = -1;
  // The count grows inside the loop as neighbours are added; the walk ends when no new cell is
  // reachable or the 256 places are used up.
  for (int i = 0; i < walk.count; ++i) {
    nav_cell* cell = walk.cells[i];
    const vector3 c = nav_cell_center(cell);
    const float d = vector3_distance(c, danger);
    // The closest the way has come to the danger, this cell included. It belongs to the first way
    // found to the cell, as later ways to it are turned away by add.
    const float neck = std::min(walk.bottleneck[i], d);
    // The distance reached, less how much nearer the way came than the start. From 20 m, a cell at
    // 60 m reached by passing within 5 m scores 60 - (20 - 5) = 45, and loses to a cell at 50 m
    // whose way never came nearer than 20 m, which scores 50.
    const float score = d - (d0 - neck);
    // A tie keeps the cell found first. The start cell competes too, scoring its own distance, so
    // the answer can be the cell the car already stands on. Cells outside the distance band are
    // not chosen, but the walk still passes through them.
    if (score > best && d >= min_distance && d <= max_distance) {
      best = score;
      best_index = i;
    }
    for (nav_cell* next : cell->neighbours)
      if (!cell_blocked(next)) walk.add(next, neck);
  }
  if (best_index < 0) return false;
  *out = nav_cell_center(walk.cells[best_index]);
  return true;
}

bool nav_find_escape_point(vehicle* v, vector3* out, const vector3& danger, float min_distance, float max_distance) {
  return nav_escape_point_from_cell(vehicle_cell(v), out, danger, min_distance, max_distance);
}

// Sets the point and the road flag together, since the next drive leg reads both. The flag is
// cleared before the off-road search, so it is 0 after a failure as well.
bool flee_vehicle_pick_destination(object_path_road* road, vehicle* v, vector3* out, int32_t* road_point,
                                   const vector3& danger, bool no_road) {
  if (!v || !out || !road_point) return false;
  // A road with no point far enough falls back to the off-road point rather than failing the
  // flight: a short road near the danger would otherwise leave the car nowhere to go.
  if (road && !no_road && road_find_escape_point(road, v, out, danger)) {
    *road_point = 1;
    return true;
  }
  *road_point = 0;
  return nav_find_escape_point(v, out, danger);
}

void flight_blocked_car_step(vehicle* v) {
  ai_drive_record& r = v->ai_drive;
  // missing: the driving record's blocked flag; a car counts as blocked while a blocker is noted.
  const bool blocked = r.blockers[0] != OBJECT_HANDLE_NONE || r.blockers[1] != OBJECT_HANDLE_NONE;
  if (!blocked) {
    vehicle_ai_set_max_speed(v, 0.0f);
    return;
  }
  // A noted blocker without an armed timer leaves both the cap and the blockers as they are.
  if (!timestamp_valid(r.blocked_timer)) return;
  if (!timestamp_elapsed(r.blocked_timer)) {
    r.drive_flags |= AI_DRIVE_CAP_ON;  // the car waits
    r.speed_cap = 0.0f;
    return;
  }
  // Only the blockers and the timer are cleared here; the cap of 0 stays until the next call finds
  // no blocker and lifts it.
  r.blocked_timer = timestamp{};
  r.blockers[0] = r.blockers[1] = OBJECT_HANDLE_NONE;
}

// ---- flee in vehicle ----

flee_in_vehicle_action::flee_in_vehicle_action() : civilian_row_action("flee_in_vehicle_action") {}

int flee_in_vehicle_action::base_cost(npc* n, const ai_goal_context&) {
  return may_drive_own_car(n, flight_vehicle(n)) ? VEHICLE_FLIGHT_COST : -1;
}

int flee_in_vehicle_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  vehicle* v = flight_vehicle(n);
  if (!info || !v) return AI_STATUS_FAILED;
  arm_drive(v);
  // Entering again straight after itself re-arms the drive but keeps the destination and road
  // flag, so the leg under way goes on.
  if (previous == this) return AI_STATUS_DONE;
  const ai_awareness_entry* t = ai_flee_danger_entry(n);
  if (!t && !g_driver_panic) return AI_STATUS_FAILED;
  bool is_vehicle = false;
  // Under the panic switch without a danger entry, a point 10 m behind the car plays the danger,
  // which makes cells ahead score higher.
  const vector3 d = danger_point(t, v->position - v->orientation.forward * FLIGHT_BEHIND, &is_vehicle);
  // A danger that is itself a vehicle rules out the road point, so the car leaves the roads.
  return flee_vehicle_pick_destination(road_near(n, v), v, &info->flee.destination, &info->flee.step_counter, d,
                                       is_vehicle)
             ? AI_STATUS_DONE
             : AI_STATUS_FAILED;
}

int flee_in_vehicle_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  vehicle* v = flight_vehicle(n);
  if (!info || !v) return AI_STATUS_FAILED;
  flight_blocked_car_step(v);
  // Has to come before the drive and the road lookup below, as both read this flag: under panic
  // each leg is driven off the roads and the next point is sought there too.
  if (g_driver_panic) info->flee.step_counter = 0;
  const int r = drive_leg(n, v);
  // Any answer but arrival is passed on as the action's status, so the drive's failed and driving
  // codes have to agree with the status codes.
  if (r != DRIVE_REQUEST_ARRIVED) return r;
  // A road is looked up only if the leg just finished used one. Once a leg has gone off the roads,
  // the later ones stay off them until the action is entered afresh.
  object_path_road* road = info->flee.step_counter ? road_near(n, v) : nullptr;
  const ai_awareness_entry* t = ai_flee_danger_entry(n);
  if (!t && !g_driver_panic) return AI_STATUS_FAILED;
  bool is_vehicle = false;
  const vector3 d = danger_point(t, n->position - n->move_velocity * FLIGHT_BEHIND, &is_vehicle);
  return flee_vehicle_pick_destination(road, v, &info->flee.destination, &info->flee.step_counter, d, is_vehicle)
             ? AI_STATUS_RUNNING
             : AI_STATUS_FAILED;
}

// Lifts the cap a blocked-car wait may have left, which would otherwise hold the car after the
// flight.
int flee_in_vehicle_action::exit(npc* n, const ai_action*) {
  if (vehicle* v = flight_vehicle(n)) vehicle_ai_set_max_speed(v, 0.0f);
  return AI_STATUS_DONE;
}

// ---- flee in vehicle xtreme ----

flee_in_vehicle_xtreme_action::flee_in_vehicle_xtreme_action() : civilian_row_action("flee_in_vehicle_xtreme_action") {}

// Stricter than enter: the goal's target must itself be a vehicle, while enter also accepts the
// player as the danger and takes the player's vehicle.
int flee_in_vehicle_xtreme_action::base_cost(npc* n, const ai_goal_context& goal) {
  if (!may_drive_own_car(n, flight_vehicle(n))) return -1;
  return goal.target && vehicle_from_object(goal.target) ? VEHICLE_FLIGHT_COST : -1;
}

int flee_in_vehicle_xtreme_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  vehicle* v = flight_vehicle(n);
  if (!info || !v) return AI_STATUS_FAILED;
  arm_drive(v);
  if (previous == this) return AI_STATUS_DONE;
  const vehicle* chaser = chaser_of(ai_flee_danger_entry(n));
  if (!chaser) return AI_STATUS_FAILED;
  info->combat.action_time = timestamp{};
  info->flee.step_counter = 1;
  // The 10 s timer set here outlasts the pick below and keeps the first legs off the roads,
  // whereas the flag is overwritten by the pick.
  note_chaser_ahead(info, v, chaser);
  // The off-road point is always taken: the road point flag ends at 0.
  return flee_vehicle_pick_destination(road_near(n, v), v, &info->flee.destination, &info->flee.step_counter,
                                       chaser->position, true)
             ? AI_STATUS_DONE
             : AI_STATUS_FAILED;
}

int flee_in_vehicle_xtreme_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  vehicle* v = flight_vehicle(n);
  if (!info || !v) return AI_STATUS_FAILED;
  const ai_awareness_entry* t = ai_flee_danger_entry(n);
  vector3 d{0.0f, 0.0f, 0.0f};
  if (t) {
    const vehicle* chaser = chaser_of(t);
    if (!chaser) return AI_STATUS_FAILED;
    d = chaser->position;
    note_chaser_ahead(info, v, chaser);
    // Checked after the chaser test, so a timer armed in this same update still holds the flag at
    // 0. With the chaser behind and no timer running, the flag returns to 1. The destinations here
    // are off-road points throughout; the flag decides whether the way there may follow the roads.
    if (!timestamp_valid(info->combat.action_time) || timestamp_elapsed(info->combat.action_time)) {
      info->combat.action_time = timestamp{};
      info->flee.step_counter = 1;
    }
  }
  const player* p = local_player_get();
  // While the local player sits in a vehicle, the blocked-car wait is skipped and the cap is left
  // as it stands.
  if (!(p && vehicle_from_handle(p->vehicle_handle))) flight_blocked_car_step(v);
  const int r = drive_leg(n, v);
  if (r != DRIVE_REQUEST_ARRIVED) return r;
  // With no danger left, the car still finishes its current leg and the action then ends in
  // success instead of picking another point.
  if (!t) return AI_STATUS_DONE;
  object_path_road* road = info->flee.step_counter ? road_near(n, v) : nullptr;
  return flee_vehicle_pick_destination(road, v, &info->flee.destination, &info->flee.step_counter, d, true)
             ? AI_STATUS_RUNNING
             : AI_STATUS_FAILED;
}

int flee_in_vehicle_xtreme_action::exit(npc* n, const ai_action*) {
  if (vehicle* v = flight_vehicle(n)) vehicle_ai_set_max_speed(v, 0.0f);
  return AI_STATUS_DONE;
}

// ---- leave demolition area ----

leave_demolition_area_action::leave_demolition_area_action() : civilian_row_action("leave_demolition_area_action") {}

// Only for an NPC without a vehicle; riders are served by the action for leaving by car.
int leave_demolition_area_action::base_cost(npc* n, const ai_goal_context&) {
  return n && !flight_vehicle(n) ? VEHICLE_FLIGHT_COST : -1;
}

int leave_demolition_area_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (previous == this) return AI_STATUS_DONE;
  object* target = activity_services_get().demolition_activity_target();
  if (!target) return AI_STATUS_FAILED;
  // Makes the demolition target the NPC's awareness target before the exit point is asked for.
  ai_awareness_set_target(&info->awareness, target->handle, -1, AI_LOOK_OBJECT, AI_AIM_AUTOMATIC, -1);
  return activity_services_get().demolition_area_exit_point(&info->flee.destination, n->position) ? AI_STATUS_DONE
                                                                                                  : AI_STATUS_FAILED;
}

int leave_demolition_area_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  if (!info) return AI_STATUS_FAILED;
  if (ai_move_to(info, info->flee.destination, MOVE_RUN, STANCE_STANDING, 1, nullptr) >= 3) return AI_STATUS_FAILED;
  const object* centre = activity_services_get().demolition_area_centre();
  const vector3 c = centre ? centre->position : vector3{0.0f, 0.0f, 0.0f};
  const float radius = activity_services_get().demolition_area_radius();
  const float dx = n->position.x - c.x;
  const float dz = n->position.z - c.z;
  // Success depends on being outside the circle, not on reaching the exit point, and height is
  // ignored. With radius 30 and offsets of 20 and 25, 400 + 625 = 1025 exceeds 900, so the NPC is
  // out.
  return dx * dx + dz * dz > radius * radius ? AI_STATUS_DONE : AI_STATUS_RUNNING;
}

// ---- leave a demolition area by car ----

leave_demolition_vehicle_action::leave_demolition_vehicle_action()
    : civilian_row_action("leave_demolition_vehicle_action") {}

namespace {

// The vehicle and the NPC's role in it when it may use that role; null otherwise.
vehicle* usable_vehicle(npc* n, int* role) {
  vehicle* v = flight_vehicle(n);
  *role = flight_vehicle_role(n);
  // The role is written even when null is returned, so callers test the vehicle before they use
  // the role.
  if (!v || *role < 0 || !npc_can_use_vehicle(v, n, *role == 0 ? 0 : 1)) return nullptr;
  return v;
}

}  // namespace

int leave_demolition_vehicle_action::plan_cost(ai_step_context&, ai_world_state&, npc* n, const ai_goal_context&,
                                               const ai_plan_node*) {
  int role = -1;
  return usable_vehicle(n, &role) ? VEHICLE_FLIGHT_COST : -1;
}

void leave_demolition_vehicle_action::on_plan_adopted(npc* n, const ai_step_context&) {
  // Enter reads this speed as the car's cap, so the plan has to be adopted before the action is
  // entered.
  if (npc_ai_info* info = info_of(n)) info->flee.vehicle_speed = DEMOLITION_DRIVE_SPEED;
}

int leave_demolition_vehicle_action::enter(npc* n, const ai_action* previous) {
  npc_ai_info* info = info_of(n);
  int role = -1;
  vehicle* v = info ? usable_vehicle(n, &role) : nullptr;
  if (!v) return AI_STATUS_FAILED;
  // Passengers succeed without touching the drive, which stays the driver's to control.
  if (role != 0) return AI_STATUS_DONE;
  ai_drive_set_mode(&v->ai_drive, AI_DRIVE_MODE_ON);
  vehicle_ai_set_max_speed(v, info->flee.vehicle_speed);
  if (previous != this) {
    // A timer of 0 ms and the car's own position as destination make the first update choose a
    // real leg at once, since enter does not know the building's position.
    timestamp_set(info->combat.action_time, 0);
    info->flee.destination = v->position;
  }
  return AI_STATUS_DONE;
}

int leave_demolition_vehicle_action::update(npc* n) {
  npc_ai_info* info = info_of(n);
  int role = -1;
  vehicle* v = info ? usable_vehicle(n, &role) : nullptr;
  if (!v) return AI_STATUS_FAILED;
  object* building = ai_awareness_current_target(&info->awareness);
  // The building is read afresh from the awareness target each update; losing it, or having
  // another kind of target, ends the action for driver and passengers alike.
  if (!building || building->type != OBJECT_TYPE_MOVER || building->subtype != OBJECT_SUBTYPE_BUILDING_MOVER)
    return AI_STATUS_FAILED;
  if (role != 0) return AI_STATUS_RUNNING;
  const int r = npc_vehicle_drive_to(n, v, info->flee.destination, false, DEMOLITION_ARRIVAL_RADIUS);
  // A new leg starts on arrival or after 2 to 2.5 s, whichever comes first. A failed drive does
  // not fail the action; the car gets another point when the timer runs out.
  if (r == DRIVE_REQUEST_ARRIVED || ai_timer_elapsed(info->combat.action_time)) {
    timestamp_set_random(info->combat.action_time, DEMOLITION_LEG_MIN_MS, DEMOLITION_LEG_MAX_MS);
    vector3 direction, point;
    uint64_t cell = 0;
    // Taken from the present positions, so each leg points away from the building even after the
    // car has turned or been pushed aside.
    const vector3 away = flat_unit(n->position - building->position);
    // When the probe finds no way out, the car's own position becomes the destination, and a later
    // leg probes again from there.
    info->flee.destination = object_probe_escape_direction(v, away, DEMOLITION_PROBE_STEP, DEMOLITION_PROBE_REACH,
                                                           &direction, &point, &cell) == PROBE_FOUND
                                 ? point
                                 : v->position;
  }
  // This update never reports success: it runs until a check above fails or the action is ended
  // from outside.
  return AI_STATUS_RUNNING;
}
