#pragma once
// The ambient vehicle spawner: cars of the district's vehicle group with civilian drivers, placed on
// road points out of the player's view and handed an ambient driving route. A pass counts the
// ambient cars, removes a surplus one when ten are about, and otherwise places one car (within
// 250 m of road from the player, on a road not used lately when another offers a point) with one
// to three occupants made by a human spawn request into its seats.

#include <cstdint>

#include "world/object_handle.h"

class object_path_road;
class vehicle;
struct human_spawn_request;

constexpr int32_t AMBIENT_VEH_PASS_MIN_MS = 250;
constexpr int32_t AMBIENT_VEH_PASS_MAX_MS = 500;
constexpr int32_t AMBIENT_VEH_SPAWNED_MIN_MS = 2000;
constexpr int32_t AMBIENT_VEH_SPAWNED_MAX_MS = 4000;
constexpr int AMBIENT_VEH_NPCS_MAX = 90;
constexpr int AMBIENT_VEH_AUTOMOBILES_MAX = 28;
constexpr int AMBIENT_VEH_COLLECT_MAX = 20;
constexpr int AMBIENT_VEH_SURPLUS = 10;
constexpr float AMBIENT_VEH_ROAD_RADIUS = 60.0f;
constexpr float AMBIENT_VEH_ROAD_DISTANCE = 250.0f;
constexpr float AMBIENT_VEH_CLEARANCE_SQ = 20.0f;
constexpr int AMBIENT_VEH_RECENT_ROADS = 8;
constexpr int AMBIENT_VEH_CANDIDATES_MAX = 128;  // in each of the two lists of the choice
constexpr float AMBIENT_VEH_AHEAD_COS = 0.70712f;
constexpr uint32_t AMBIENT_VEH_REQUEST_FLAGS = 0x40B;
constexpr uint32_t AMBIENT_VEH_FLAGS0 = 0x10;
constexpr float AMBIENT_VEH_INITIAL_SPEED = 9.0f;
constexpr int32_t AMBIENT_VEH_REMOVAL_FADE_MS = 2000;
constexpr int AMBIENT_VEH_OCCUPANTS_MAX = 3;
constexpr int AMBIENT_VEH_FEW_OCCUPANTS_NPCS = 75;
constexpr uint32_t AMBIENT_VEH_OCCUPANT_NPC_FLAGS1 = 0x240;
constexpr uint32_t AMBIENT_VEH_OCCUPANT_HUMAN_FLAGS3 = 0x1;

// What one pass did (the last one is kept for the stats and the tests).
enum ambient_vehicle_outcome : int32_t {
  AMBIENT_VEH_WAITING = 0,      // the timer had not run out
  AMBIENT_VEH_STOPPED,          // a raid, the switch, or too many characters or automobiles
  AMBIENT_VEH_NO_DISTRICT,      // no district record, or its cars are not enabled
  AMBIENT_VEH_NO_ROAD,          // no road within 60 m
  AMBIENT_VEH_SURPLUS_REMOVED,  // ten or more ambient cars: one was taken away (or none could be)
  AMBIENT_VEH_AT_TARGET,
  AMBIENT_VEH_NO_CANDIDATE,
  AMBIENT_VEH_NOT_PLACED,  // no route, no driver type or no vehicle type, or the request refused
  AMBIENT_VEH_NO_SEATS,    // made but without seats: destroyed
  AMBIENT_VEH_NO_DRIVER,   // made but nobody (or no driver) could be seated: destroyed
  AMBIENT_VEH_SPAWNED,
};

struct ambient_vehicle_stats {
  int32_t last_outcome = AMBIENT_VEH_WAITING;
  int32_t spawned = 0;
  int32_t surplus_removed = 0;
  int32_t refused = 0;  // cars made and destroyed again (no seats, no driver)
};

// The vehicle spawn pass; the population manager calls it on alternate frames.
void ambient_vehicles_update();
// The pass's body, now, whatever the timer says; what it did.
ambient_vehicle_outcome ambient_vehicles_pass();
// World load: the recent roads forgotten, the timer expired, the stats cleared.
void ambient_vehicles_reset();
const ambient_vehicle_stats& ambient_vehicles_stats();

// ---- the steps (tests reach them directly) ----
// The occupants of a car with `seats` seats: 1 with 75 or more characters in the world; otherwise
// 1 to min(seats, 3), two fewer (at least 1) when `fewer` (alert 2 and above, a mission or an
// activity). `draw` is 0..1 and picks within the range.
int ambient_vehicle_occupants(int seats, int npc_count, bool fewer, float draw);
// Fewer ride at alert 2 and above, during a mission or an activity.
bool ambient_vehicle_fewer_occupants();
// A car made without seats is destroyed at once; true when it has seats.
bool ambient_vehicle_keep_seated(vehicle* car);
// Keeps what the occupants' request made: the created members stay in the car, each marked ambient
// and given the route; a car that got nobody, or no driver, is destroyed with them. True when the
// car stays.
bool ambient_vehicle_settle(vehicle* car, human_spawn_request* occupants);

// The recently used roads (oldest first; the oldest goes when a ninth is added).
void ambient_recent_road_add(object_handle road);
bool ambient_recent_road_listed(object_handle road);
void ambient_recent_roads_clear();

struct ambient_road_point {
  object_path_road* road = nullptr;
  int32_t node = -1;
};
// The candidate chosen: among the points of roads not used lately (all when none is), one toward
// which the player moves (cosine 0.70712 or more), else any; `draw` 0..1 picks. False for none.
bool ambient_road_point_choose(const ambient_road_point* candidates, int count, ambient_road_point* out, float draw);

// Removes one empty ambient car that is not near: the farthest behind the camera plane, else the
// farthest in front; off screen at once, else by a 2000 ms fade. False when there was none.
bool ambient_vehicle_remove_surplus(vehicle* const* cars, int count);
