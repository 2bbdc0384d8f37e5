/*
 * Puts ambient cars on the roads around the player and takes surplus ones away, at most one car
 * per pass. ambient_vehicles_update waits for a random timer, then ambient_vehicles_pass runs the
 * checks in order and ends at the first outcome that applies. A pass that gets through filters the
 * road points against the ambient cars it has collected, chooses one and gives it to spawn, which
 * makes the car, then its occupants. The timer, the recent roads and the stats share g_state.
 * Distance and view tests read the ambient_viewer snapshot, so that has to be taken before a pass.
 */
#include "ai/population/ambient_vehicles.h"

#include <cmath>

#include "ai/campaign/alert_level.h"
#include "ai/civilian/ambient_road_routes.h"
#include "ai/npc_ai_info.h"
#include "ai/population/ambient_manager.h"
#include "ai/population/ambient_shared.h"
#include "ai/population/ambient_spawn_info.h"
#include "ai/population/ambient_viewer.h"
#include "ai/population/elevated_roads.h"
#include "ai/population/human_spawn.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_types.h"
#include "ai/population/vehicle_spawn.h"
#include "ai/records/ambient_vehicle_task.h"
#include "ai/road_spawn_points.h"
#include "app/stream2.h"
#include "base/message.h"
#include "base/timestamp.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "physics/vehicle_contact.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/path_road.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

// Only the first recent_count entries of recent count as listed roads.
struct traffic_state {
  timestamp pass_timer;
  object_handle recent[AMBIENT_VEH_RECENT_ROADS];
  int32_t recent_count = 0;
  ambient_vehicle_stats stats;
};
traffic_state g_state;

void arm(int32_t min_ms, int32_t max_ms) { timestamp_set(g_state.pass_timer, ambient_random_range(min_ms, max_ms)); }
float draw_unit() { return static_cast<float>(ambient_random_range(0, 9999)) / 10000.0f; }
// Scales a draw of 0 to 1 to an index: with a count of 3, a draw of 0.5 gives 1. A draw of exactly
// 1.0 would give 3, one past the end, and is clamped to 2. The count must be at least 1, since 0
// would return -1.
int pick(int count, float draw) {
  const int i = static_cast<int>(draw * static_cast<float>(count));
  return i < 0 ? 0 : (i >= count ? count - 1 : i);
}

bool zone_loaded(const vector3& p) {
  const world_zone* zone = zone_from_position(&world_main(), p);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

int npc_count() { return world_main().subtype_lists[OBJECT_SUBTYPE_NPC].count; }
int automobile_count() { return ambient_automobile_count(); }

void destroy(object* o) {
  if (o && !o->is_being_destroyed()) object_destroy(o, &world_main(), false);
}

object_handle player_car() { return ambient_player_car(); }
object_handle player_last_car() { return ambient_player_last_car(); }

// The ambient cars of the world (at most `capacity` listed); their total.
int collect_cars(vehicle** out, int capacity, int* listed) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[OBJECT_TYPE_VEHICLE];
  // total goes on counting when listed has reached the capacity, so the target check sees the real
  // number of ambient cars even if the array is full.
  int total = 0;
  *listed = 0;
  for (int i = 0; w.objects && i < list.count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[list.items[i]]);
    if (!v || v->is_being_destroyed() || !ambient_car_is_member(v)) continue;
    ++total;
    if (*listed < capacity) out[(*listed)++] = v;
  }
  return total;
}

// The limit is a squared distance: 20 means about 4.5 m, so a car 4 m away (16) blocks the point
// and one 5 m away (25) does not.
bool car_near_point(vehicle* const* cars, int count, const vector3& p) {
  for (int i = 0; i < count; ++i)
    if (vector3_distance_squared(cars[i]->position, p) < AMBIENT_VEH_CLEARANCE_SQ) return true;
  return false;
}

// The road points within 250 m of road where a car may appear unseen.
int collect_candidates(vehicle* const* cars, int car_count, ambient_road_point* out, int capacity) {
  road_spawn_points_update_at(ambient_viewer_get().player_position);
  const road_spawn_point_list& list = road_spawn_points();
  int n = 0;
  for (int i = 0; i < list.count && n < capacity; ++i) {
    const road_spawn_point& e = list.items[i];
    if (e.distance > AMBIENT_VEH_ROAD_DISTANCE) continue;
    object_path_road* road = path_road_from_handle(e.road);
    if (!road || road->is_being_destroyed() || !(road->flags & ROAD_FLAG_AMBIENT)) continue;
    const path_road_node* node = path_road_get_node(road, e.node);
    if (!node || !zone_loaded(node->position) || road_segment_is_elevated(road->handle, e.node)) continue;
    if (!ambient_veh_spawn_ok(node->position) || car_near_point(cars, car_count, node->position)) continue;
    out[n++] = {road, e.node};
  }
  return n;
}

// The driver types: current types that are held and whose container is loaded.
int driver_types(const character_info** out) {
  const character_info* current[AMBIENT_CURRENT_TYPES_MAX];
  const int count = ambient_population_hooks_get().current_character_types(current, AMBIENT_CURRENT_TYPES_MAX);
  int n = 0;
  for (int i = 0; i < count && i < AMBIENT_CURRENT_TYPES_MAX; ++i) {
    const character_info* t = current[i];
    if (t && spawn_type_human_ready(t) && stream2_container_state(t->container) == STREAM2_LOADED) out[n++] = t;
  }
  return n;
}

// missing: the vehicle table's class flags (0x40, 0x10 and 0x04 clear, 0x01 set); an automobile
// with at least one axle qualifies.
bool traffic_type(const vehicle_info* t) {
  return t && t->vehicleclass == VEHICLE_CLASS_AUTOMOBILE && t->axle_count > 0 && spawn_type_vehicle_ready(t);
}

// Filters first and draws afterwards, so an unusable member cannot waste the draw. A null group,
// or one without a usable member, gives null.
const vehicle_info* vehicle_type_pick(const spawn_group_vehicle* group) {
  const vehicle_info* usable[SPAWN_GROUP_MEMBERS_MAX];
  int n = 0;
  for (int i = 0; group && i < group->members.count && n < SPAWN_GROUP_MEMBERS_MAX; ++i)
    if (traffic_type(group->members.items[i])) usable[n++] = group->members.items[i];
  return n > 0 ? usable[ambient_random_range(0, n - 1)] : nullptr;
}

// The route, the place and the types; the car is made there. Null when any step fails.
vehicle* place_car(const ambient_spawn_info* record, const ambient_road_point& at, road_route* route, vector3* position,
                   matrix33* orientation) {
  const vector3& player = ambient_viewer_get().player_position;
  // Has to come first: it fills the orientation that the sideways offset below needs.
  if (!ambient_traffic_route_toward_player_for(at.road, at.node, route, orientation, player)) return nullptr;
  const path_road_node* node = path_road_get_node(at.road, at.node);
  if (!node) return nullptr;
  *position = node->position + orientation->right * (node->width * 0.5f);
  if (!zone_loaded(*position) || !record->npc_spawn_group) return nullptr;
  const vehicle_info* type = vehicle_type_pick(record->vehicle_spawn_group);
  if (!type) return nullptr;
  vehicle_spawn_request request;
  vehicle_spawn_request_init(&request);
  request.vehicle_type = type;
  request.position = *position;
  request.orientation = *orientation;
  request.initial_speed = AMBIENT_VEH_INITIAL_SPEED;
  request.flags = AMBIENT_VEH_REQUEST_FLAGS;
  request.veh_flags[0] |= AMBIENT_VEH_FLAGS0;
  if (vehicle_spawn_request_run(&request) != 0) return nullptr;
  return vehicle_from_handle(request.vehicle);
}

// Turns the chosen point into a driven car. A failure after the car is made destroys it and counts
// as refused; the road is then not listed as recent and the long delay is not armed, so the next
// pass can try again soon.
ambient_vehicle_outcome spawn(const ambient_spawn_info* record, const ambient_road_point& at) {
  const character_info* drivers[AMBIENT_CURRENT_TYPES_MAX];
  // Asked before the car is made, so that a lack of drivers leaves nothing to destroy.
  const int driver_count = driver_types(drivers);
  if (driver_count == 0) return AMBIENT_VEH_NOT_PLACED;
  road_segment segments[ROAD_LIST_MAX];
  road_route route{segments, ROAD_LIST_MAX, 0};
  vector3 position;
  matrix33 orientation;
  vehicle* car = place_car(record, at, &route, &position, &orientation);
  if (!car) return AMBIENT_VEH_NOT_PLACED;
  // On false the car has been handed to destruction and must not be used any more.
  if (!ambient_vehicle_keep_seated(car)) {
    ++g_state.stats.refused;
    return AMBIENT_VEH_NO_SEATS;
  }
  const int seats = vehicle_get_seat_count(car);
  human_spawn_request occupants;
  human_spawn_request_init(&occupants, HUMAN_SPAWN_MANAGER_AMBIENT);
  occupants.position = position;
  occupants.orientation = orientation;
  occupants.vehicle = car->handle;
  occupants.npc_flags[1] |= AMBIENT_VEH_OCCUPANT_NPC_FLAGS1;
  occupants.human_flags[3] |= AMBIENT_VEH_OCCUPANT_HUMAN_FLAGS3;
  const int count = ambient_vehicle_occupants(seats, npc_count(), ambient_vehicle_fewer_occupants(), draw_unit());
  // The count is at least 1 here, because a car without seats has already been turned away. Types
  // are drawn independently, so two occupants may be of the same type.
  for (int i = 0; i < count; ++i)
    human_spawn_request_add(&occupants, drivers[ambient_random_range(0, driver_count - 1)]);
  human_spawn_request_run(&occupants);
  if (!ambient_vehicle_settle(car, &occupants)) {
    ++g_state.stats.refused;
    return AMBIENT_VEH_NO_DRIVER;
  }
  for (int i = 0; i < occupants.member_count; ++i)
    if (npc* n = npc_from_handle(occupants.members[i].object); n && n->ai_info)
      road_route_store_current(n->ai_info, route);
  ambient_recent_road_add(at.road->handle);
  arm(AMBIENT_VEH_SPAWNED_MIN_MS, AMBIENT_VEH_SPAWNED_MAX_MS);
  ++g_state.stats.spawned;
  ++ambient_population_counts_get().cars_spawned;  // the culling counts its departures from this
  return AMBIENT_VEH_SPAWNED;
}

// The limits must be exceeded, not just reached: with exactly 90 characters and 28 automobiles a
// pass still runs.
bool stopped() {
  const ambient_population_hooks& hooks = ambient_population_hooks_get();
  return activity_services_get().raid_activity_current() || hooks.vehicles_disabled() ||
         npc_count() > AMBIENT_VEH_NPCS_MAX || automobile_count() > AMBIENT_VEH_AUTOMOBILES_MAX;
}

ambient_vehicle_outcome pass_body() {
  if (stopped()) return AMBIENT_VEH_STOPPED;
  const ambient_spawn_info* record = ambient_spawn_info_current();
  if (!record || !(record->flags & AMBIENT_VEHICLES_ENABLED)) return AMBIENT_VEH_NO_DISTRICT;
  object_path_road* roads[1];
  if (roads_near_point(ambient_viewer_get().player_position, AMBIENT_VEH_ROAD_RADIUS, roads, 1) == 0)
    return AMBIENT_VEH_NO_ROAD;
  vehicle* cars[AMBIENT_VEH_COLLECT_MAX];
  int listed = 0;
  const int total = collect_cars(cars, AMBIENT_VEH_COLLECT_MAX, &listed);
  // Comes before the target check, so ten ambient cars lead to a removal whatever the district's
  // target is. Past this point there are at most nine, all of them in the array, so the clearance
  // test for new points misses none.
  if (listed >= AMBIENT_VEH_SURPLUS) {
    if (ambient_vehicle_remove_surplus(cars, listed)) ++g_state.stats.surplus_removed;
    return AMBIENT_VEH_SURPLUS_REMOVED;
  }
  if (total >= ambient_vehicle_target(record)) return AMBIENT_VEH_AT_TARGET;
  ambient_road_point candidates[ROAD_SPAWN_POINTS_MAX];
  const int count = collect_candidates(cars, listed, candidates, ROAD_SPAWN_POINTS_MAX);
  ambient_road_point chosen;
  if (!ambient_road_point_choose(candidates, count, &chosen, draw_unit())) return AMBIENT_VEH_NO_CANDIDATE;
  return spawn(record, chosen);
}

// The surplus car's place in the choice: behind the camera plane first, then by distance.
bool better_surplus(bool a_behind, float a_d, const vehicle* b, bool b_behind, float b_d) {
  if (!b) return true;
  if (a_behind != b_behind) return a_behind;
  return a_d > b_d;
}

}  // namespace

void ambient_vehicles_update() {
  if (timestamp_valid(g_state.pass_timer) && !timestamp_elapsed(g_state.pass_timer)) {
    g_state.stats.last_outcome = AMBIENT_VEH_WAITING;
    return;
  }
  // Armed before the pass because a spawn inside it sets the longer delay of 2000 to 4000 ms,
  // which this call would otherwise overwrite.
  arm(AMBIENT_VEH_PASS_MIN_MS, AMBIENT_VEH_PASS_MAX_MS);
  ambient_vehicles_pass();
}

ambient_vehicle_outcome ambient_vehicles_pass() {
  const ambient_vehicle_outcome outcome = pass_body();
  g_state.stats.last_outcome = outcome;
  return outcome;
}

void ambient_vehicles_reset() {
  g_state = traffic_state{};
  ambient_recent_roads_clear();
}

const ambient_vehicle_stats& ambient_vehicles_stats() { return g_state.stats; }

bool ambient_vehicle_fewer_occupants() {
  return alert_level_get() >= 2 || script_services_get().mission_or_activity_running();
}

// With 4 seats and a draw of 0.7, most is 3, the pick is 2 and three people ride. When fewer is
// set, each draw ends at 1, since two off a maximum of 3 leaves no more.
int ambient_vehicle_occupants(int seats, int npcs, bool fewer, float draw) {
  if (seats <= 0) return 0;
  if (npcs >= AMBIENT_VEH_FEW_OCCUPANTS_NPCS) return 1;
  const int most = seats < AMBIENT_VEH_OCCUPANTS_MAX ? seats : AMBIENT_VEH_OCCUPANTS_MAX;
  int n = 1 + pick(most, draw);
  if (fewer) n -= 2;
  return n < 1 ? 1 : n;
}

bool ambient_vehicle_keep_seated(vehicle* car) {
  if (!car) return false;
  if (vehicle_get_seat_count(car) > 0) return true;
  destroy(car);
  return false;
}

// Has to run after the request, which fills in the member handles. The car is marked ambient only
// once a driver has been found among them, and if the marking fails the car and its occupants go
// too.
bool ambient_vehicle_settle(vehicle* car, human_spawn_request* occupants) {
  if (!car || !occupants) return false;
  bool driver_made = false;
  int made = 0;
  for (int i = 0; i < occupants->member_count; ++i) {
    const object_handle h = occupants->members[i].object;
    // Without this skip an empty slot would match a driver_handle that is also OBJECT_HANDLE_NONE
    // and pass for a driver.
    if (h == OBJECT_HANDLE_NONE) continue;
    ++made;
    if (h == car->driver_handle) driver_made = true;
  }
  // A car nobody drives would stand on the road: it goes as a car without seats does.
  if (made == 0 || !driver_made || !ambient_car_mark(car)) {
    // The occupants that were made go with the car, or they would be left behind without it.
    human_spawn_request_destroy_created(occupants);
    destroy(car);
    return false;
  }
  for (int i = 0; i < occupants->member_count; ++i) {
    npc* n = npc_from_handle(occupants->members[i].object);
    if (!n) continue;
    ambient_npc_mark(n);
    if (n->ai_info) n->ai_info->pedestrian.flags |= AI_PED_VEHICLE_RIDER | AI_PED_STAYS_IN_VEHICLE;
  }
  return true;
}

// When the list is full the entries move down one place, so the oldest drops out and the new road
// goes last. Duplicates are not filtered: a road used twice holds two of the eight places.
void ambient_recent_road_add(object_handle road) {
  if (road == OBJECT_HANDLE_NONE) return;
  if (g_state.recent_count == AMBIENT_VEH_RECENT_ROADS) {
    for (int i = 1; i < AMBIENT_VEH_RECENT_ROADS; ++i) g_state.recent[i - 1] = g_state.recent[i];
    --g_state.recent_count;
  }
  g_state.recent[g_state.recent_count++] = road;
}

bool ambient_recent_road_listed(object_handle road) {
  for (int i = 0; i < g_state.recent_count; ++i)
    if (g_state.recent[i] == road) return true;
  return false;
}

void ambient_recent_roads_clear() { g_state.recent_count = 0; }

bool ambient_road_point_choose(const ambient_road_point* candidates, int count, ambient_road_point* out, float draw) {
  if (!candidates || !out || count <= 0) return false;
  const ambient_viewer& viewer = ambient_viewer_get();
  const float speed = vector3_length(viewer.player_velocity);
  // Becomes true as soon as one candidate lies on a road that is not listed, and listed roads are
  // then passed over. If every road is listed the restriction falls away, so an area with few
  // roads still gets cars.
  bool fresh_only = false;
  for (int i = 0; i < count && !fresh_only; ++i)
    fresh_only = candidates[i].road && !ambient_recent_road_listed(candidates[i].road->handle);
  const ambient_road_point* ahead[AMBIENT_VEH_CANDIDATES_MAX];
  const ambient_road_point* others[AMBIENT_VEH_CANDIDATES_MAX];
  int ahead_count = 0;
  int other_count = 0;
  for (int i = 0; i < count; ++i) {
    const ambient_road_point& c = candidates[i];
    const path_road_node* node = c.road ? path_road_get_node(c.road, c.node) : nullptr;
    if (!node || (fresh_only && ambient_recent_road_listed(c.road->handle))) continue;
    const vector3 to = node->position - viewer.player_position;
    const float d = vector3_length(to);
    // The tests against zero keep the division defined. With the player moving along z at 10, an
    // offset of (30, 0, 40) gives 400 / (50 * 10) = 0.8 and counts as ahead, while (40, 0, 30)
    // gives 0.6 and does not. The raw velocity is used, so this also works below the viewer's
    // stationary speed.
    const bool toward =
        speed > 0.0f && d > 0.0f && vector3_dot(to, viewer.player_velocity) / (d * speed) >= AMBIENT_VEH_AHEAD_COS;
    // A point ahead that finds its list full is dropped and does not move to the others.
    if (toward && ahead_count < AMBIENT_VEH_CANDIDATES_MAX)
      ahead[ahead_count++] = &c;
    else if (!toward && other_count < AMBIENT_VEH_CANDIDATES_MAX)
      others[other_count++] = &c;
  }
  if (ahead_count > 0)
    *out = *ahead[pick(ahead_count, draw)];
  else if (other_count > 0)
    *out = *others[pick(other_count, draw)];
  else
    return false;
  return true;
}

bool ambient_vehicle_remove_surplus(vehicle* const* cars, int count) {
  const ambient_viewer& viewer = ambient_viewer_get();
  const object_handle kept[2] = {player_car(), player_last_car()};
  vehicle* best = nullptr;
  bool best_behind = false;
  float best_d = 0.0f;
  for (int i = 0; i < count; ++i) {
    vehicle* v = cars[i];
    if (!v || v->interaction.occupant_count > 0 || v->handle == kept[0] || v->handle == kept[1]) continue;
    // A car in a zone that is not loaded does not count as near, so it can be taken.
    if (ambient_veh_near(v->position)) continue;
    // Behind the camera plane is stricter than out of view: a car outside the view cone but
    // forward of the camera still counts as in front.
    const bool behind = vector3_dot(v->position - viewer.camera_position, viewer.camera_orientation.forward) < 0.0f;
    const float d = vector3_distance_squared(v->position, viewer.player_position);
    if (better_surplus(behind, d, best, best_behind, best_d)) {
      best = v;
      best_behind = behind;
      best_d = d;
    }
  }
  if (!best) return false;
  // The best choice is already fading. Returning true here avoids starting its fade again and
  // keeps another car from being taken in its place.
  if (best->veh_flags & VEH_F_REMOVING) return true;
  if (object_is_off_screen(best))
    destroy(best);
  else
    vehicle_begin_removal(best, AMBIENT_VEH_REMOVAL_FADE_MS, false);
  return true;
}
