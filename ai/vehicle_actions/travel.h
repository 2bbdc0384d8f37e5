#pragma once
// Driving and flying to a destination: "goto with vehicle" takes a driver's vehicle to its goal's
// destination over the roads or directly, "goto with flyer" flies a flyer to its squad's orders at
// a cruise height, and the rule "vehicle > def perimeter" lets the planner count an arrival by
// vehicle as reaching the squad's defensive perimeter.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class vehicle;

constexpr int TRAVEL_COST = 5000;
constexpr float TRAVEL_ROAD_NEAR = 60.0f;  // a road within it counts as near the vehicle or the point
constexpr float TRAVEL_ROAD_NEAR_SQUARED = 3600.0f;
constexpr float TRAVEL_ADOPT_ROAD_NEAR = 80.0f;
constexpr float TRAVEL_ADOPT_ROAD_MIN = 10.0f;
constexpr float TRAVEL_DIRECT_SQUARED = 225.0f;  // within 15 m the destination is driven to directly
constexpr float TRAVEL_AMBIENT_NEAR_SQUARED = 400.0f;
constexpr float TRAVEL_AMBIENT_NEAR_CAP = 5.0f;
constexpr float TRAVEL_AMBIENT_CAP = 9.0f;
constexpr float TRAVEL_WITH_HUMAN_RADIUS = 15.0f;
constexpr int32_t TRAVEL_SUSPEND_MS = 15000;
constexpr float FLYER_SPEED_LIMIT = 30.0f;
constexpr float FLYER_LOW_SPEED_LIMIT = 20.0f;
constexpr float FLYER_MIN_SPEED_CAP = 0.01f;
constexpr float FLYER_ARRIVAL_RADIUS = 15.0f;
constexpr float FLYER_LOW_ABOVE_PLAYER = 30.0f;
constexpr float FLYER_LOW_ABOVE_PEAK = 10.0f;
constexpr float FLYER_LOW_BOX_HALF = 10.0f;
constexpr float DEF_PERIMETER_LEADER_NEAR_SQUARED = 1600.0f;
constexpr float DEF_PERIMETER_AT_ORDERS = 5.0f;
constexpr float DEF_PERIMETER_AT_ORDERS_ALONE = 20.0f;

class goto_with_vehicle_action : public ai_action {
 public:
  goto_with_vehicle_action();
  int plan_cost(ai_step_context& step, ai_world_state& candidate, npc* n, const ai_goal_context& goal,
                const ai_plan_node* node) override;
  void on_plan_adopted(npc* n, const ai_step_context& step) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class goto_with_flyer_action : public ai_action {
 public:
  goto_with_flyer_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
};

class retreat_def_perimeter_vehicle_rule : public ai_production_rule {
 public:
  retreat_def_perimeter_vehicle_rule();
  int base_cost(npc* n, const ai_goal_context& goal) override;
};

// The vehicle the character knows and may drive for the goal: its own when it drives it, the
// goal's vehicle, its assigned vehicle, then the first known drivable one; null when none.
vehicle* ai_find_drivable_vehicle(const npc* n, const ai_goal_context* goal);

// The travel point toward P: false when none can be chosen. `road_at_ends` is set when a road lies
// near the vehicle or the travel point is a road point.
bool travel_point_choose(const vector3& p, const npc* n, const vehicle* v, vector3* out, bool* road_at_ends);
// The pure choice of step 5: the mesh point unless a road lies near P and the vehicle is at least
// twice as far from P as that road point is.
bool travel_takes_mesh_point(bool road_near_p, float vehicle_to_p_squared, float p_to_road_squared);
// The speed cap of a flyer's drive: a cap between 0.01 and the limit replaces the limit, bounded by
// the slot's speed bound.
float flyer_speed_cap(float asked, float limit, float slot_bound);
// The low-flight cruise height from the player's height and the terrain readings.
float flyer_low_cruise_height(float player_y, bool terrain_read, float terrain_y, bool peak_read, float peak_y);
// Whether the drive follows roads this update.
bool travel_follows_roads(bool roads_wanted, bool destination_on_road, bool flyer, float distance_squared);
