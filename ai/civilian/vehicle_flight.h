#pragma once
// Fleeing by vehicle and leaving demolition areas: a driver at the wheel of its own car drives
// away from a danger (or, while the global driver panic is on, from a point behind it), a car
// chased by a vehicle flees off the roads, and everybody clears out of a demolition area on foot
// or by car. The escape point is a road point far from the danger, or off the roads the vehicle
// navigation cell farthest from the danger along a way that does not lead past it.

#include <cfloat>
#include <cstdint>

#include "ai/civilian/civilian_row_action.h"
#include "base/vector.h"

class npc;
class object;
class object_path_road;
class vehicle;
struct nav_cell;

constexpr int32_t VEHICLE_FLIGHT_COST = 500;
constexpr int ESCAPE_SEARCH_CELLS = 256;
constexpr float FLIGHT_ROAD_RADIUS = 60.0f;
constexpr float FLIGHT_BEHIND = 10.0f;
constexpr float FLIGHT_ARRIVAL_RADIUS = 10.0f;
constexpr int32_t XTREME_OFF_ROAD_MS = 10000;
constexpr float DEMOLITION_DRIVE_SPEED = 10.0f;
constexpr float DEMOLITION_ARRIVAL_RADIUS = 3.0f;
constexpr int32_t DEMOLITION_LEG_MIN_MS = 2000;
constexpr int32_t DEMOLITION_LEG_MAX_MS = 2500;
constexpr float DEMOLITION_PROBE_STEP = 10.0f;
constexpr float DEMOLITION_PROBE_REACH = 30.0f;

// The global driver-panic switch (the mission script's `set_global_vehicle_driver_panic`).
bool vehicle_driver_panic();
void vehicle_driver_panic_set(bool on);

// The NPC's role in its vehicle (-1 none, 0 driver, 1 another seat) from the seat it holds.
int flight_vehicle_role(const npc* n);
// The NPC's vehicle, or null.
vehicle* flight_vehicle(const npc* n);

// The off-road escape: over at most 256 vehicle cells from the vehicle's own, the cell whose
// distance from the danger, less what the way there gave up, scores highest; its centre. False
// without a cell under the vehicle, a blocked one, or no score above 0. With a distance band only
// cells whose centres lie within it of the danger are taken.
bool nav_find_escape_point(vehicle* v, vector3* out, const vector3& danger, float min_distance = 0.0f,
                           float max_distance = FLT_MAX);
// The same walk from a given cell (the bench and the tests).
bool nav_escape_point_from_cell(nav_cell* start, vector3* out, const vector3& danger, float min_distance = 0.0f,
                                float max_distance = FLT_MAX);
// The road escape point when a road is given, roads are allowed and one lies far enough (the flag
// 1), else the off-road point with the flag 0.
bool flee_vehicle_pick_destination(object_path_road* road, vehicle* v, vector3* out, int32_t* road_point,
                                   const vector3& danger, bool no_road);
// The blocked-car rule of the flights: while a blocker is noted, the car waits under a speed cap
// of 0 until its blocked timer runs out, then the timer and the blockers are unset; without one
// the cap is removed.
void flight_blocked_car_step(vehicle* v);

class flee_in_vehicle_action : public civilian_row_action {
 public:
  flee_in_vehicle_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class flee_in_vehicle_xtreme_action : public civilian_row_action {
 public:
  flee_in_vehicle_xtreme_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class leave_demolition_area_action : public civilian_row_action {
 public:
  leave_demolition_area_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class leave_demolition_vehicle_action : public civilian_row_action {
 public:
  leave_demolition_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};
