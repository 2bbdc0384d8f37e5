#pragma once
// Road routes of ambient drivers: the route queue of road steps {road, current node, end node} and
// the list of the last eight visited nodes, both in the npc's AI record.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object_path_road;
struct npc_ai_info;
struct path_road_node;

constexpr float AI_ROUTE_ON_ROAD_SQUARED = 225.0f;  // 15 m
constexpr float AI_ROUTE_NEAR_ROAD_RADIUS = 60.0f;

struct ai_road_route_head_step {
  object_path_road* road = nullptr;
  int current = -1;
  const path_road_node* node = nullptr;
};

// The first queued step when its road is there and the way on along it is open.
bool ai_road_route_head(const npc_ai_info* info, ai_road_route_head_step* out);
// Notes the head as visited, then moves it one node on (dropping it once it reached its end).
void ai_road_route_advance(npc_ai_info* info);
void ai_road_route_note_visited(object_handle road, npc_ai_info* info, int node);
// Appends a step to the queue; false when it is full.
bool ai_road_route_push(npc_ai_info* info, object_handle road, int current, int end);
int ai_road_route_count(const npc_ai_info* info);
int ai_road_visited_count(const npc_ai_info* info);
// The npc is on the head step's road (within 15 m), else on some ambient road within 60 m.
bool ai_on_route_road(const npc_ai_info* info);
