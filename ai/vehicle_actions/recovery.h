#pragma once
// The recovery of vehicles the driving layer flagged: "get back on navmesh" drives a vehicle that
// left the navigation mesh back onto it with short direct routes (and sets one stuck for good
// burning, unless the player rides it), and "pull off road" moves a vehicle to the side of its
// road along a smoothed route while its pull-over request lasts.

#include <cstdint>

#include "ai/planner/planner_types.h"
#include "base/vector.h"

class npc;
class object_path_road;
class vehicle;

constexpr int32_t RECOVERY_COST = 1;
constexpr float NAVMESH_EDGE_NEAR_SQUARED = 100.0f;  // within 10 m of its cell's edge
constexpr float NAVMESH_BEYOND_EDGE = 10.0f;
constexpr float NAVMESH_PROBE = 30.0f;
constexpr float NAVMESH_BOX_HALF = 50.0f;
constexpr int32_t RECOVERY_STUCK_MS = 5000;
constexpr float RECOVERY_STUCK_MOVE_SQUARED = 4.0f;
constexpr float PULL_OFF_ROAD_NEAR = 60.0f;
constexpr float PULL_OFF_SPEED_CAP = 15.0f;
constexpr float PULL_OFF_RAIL_NEAR_SQUARED = 400.0f;
constexpr int32_t PULL_OFF_RAIL_REARM_MS = 1000;

class get_back_on_navmesh_action : public ai_action {
 public:
  get_back_on_navmesh_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

class pull_off_road_action : public ai_action {
 public:
  pull_off_road_action();
  int base_cost(npc* n, const ai_goal_context& goal) override;
  int enter(npc* n, const ai_action* previous) override;
  int update(npc* n) override;
  int exit(npc* n, const ai_action* next) override;
};

// The way back from a vehicle outside its last cell: the point 10 m beyond the nearest edge point
// on the line from the vehicle when that edge lies within 10 m (true), else false (the nearest
// cell is searched instead).
bool navmesh_return_point(const vector3& vehicle, const vector3& edge_point, vector3* out);
// The stuck vehicle is set burning: not when it is already burning or dead, nor when it carries
// the player; its riders replan. True when it was set burning.
bool recovery_set_stuck_vehicle_burning(vehicle* v);
// The vehicle stands beside the road: d, its distance from the road's centre line, exceeds the
// road's half-width there plus half the vehicle's width.
bool vehicle_beside_road(float d, float road_half_width, float vehicle_width);
// The road nodes of a pull-over on a building's lane from parameter p in the direction of travel
// (+1 or -1): the end node 1.25 nodes on (rounded down going up the road, up going down it, kept on
// the road) and the node before it; false for a road of fewer than two nodes.
constexpr float PULL_OFF_LANE_STEP = 1.25f;
bool pull_off_lane_nodes(const object_path_road* road, float p, float sign, int* from, int* to);
// The four points of a pull-over route along the road from parameter p in the direction of
// travel (+1 or -1); false for a road without nodes.
bool pull_off_route_points(const object_path_road* road, float p, float sign, const vector3& start, float vehicle_width,
                           vector3 out[4]);
