#pragma once
// The road spawn points: the road nodes within 500 m of road from the player's nearest road node,
// each with its road distance, found by a road-network search outward from that node. The list is
// rebuilt when the player has moved at least 5 m since the last rebuild and his nearest road node
// is another one; the ambient army events place their ground squads from it.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int ROAD_SPAWN_POINTS_MAX = 512;
constexpr float ROAD_SPAWN_POINTS_SEARCH_LIMIT = 500.0f;
constexpr float ROAD_SPAWN_POINTS_MOVE_SQUARED = 25.0f;  // 5 m

struct road_spawn_point {
  object_handle road = OBJECT_HANDLE_NONE;
  float distance = 0.0f;  // road distance from the player's road node
  uint16_t node = 0;
};

struct road_spawn_point_list {
  road_spawn_point items[ROAD_SPAWN_POINTS_MAX];
  int32_t count = 0;
  bool refreshed = false;  // the list was built at least once since it was cleared
  vector3 refreshed_at;    // the player's position then
  object_handle origin_road = OBJECT_HANDLE_NONE;
  int32_t origin_node = -1;
  int32_t rebuilds = 0;
};

const road_spawn_point_list& road_spawn_points();
// Level start: the list emptied and marked never built.
void road_spawn_points_clear();
// Rebuilds the list when it is due (see above); the player's position is the local player's.
void road_spawn_points_update();
void road_spawn_points_update_at(const vector3& player);
