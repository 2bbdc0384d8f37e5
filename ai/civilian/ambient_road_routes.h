#pragma once
// Road routes of cruising traffic: where a car that has run out of road goes next. A route is a
// list of road segments in driving order; the planner continues from where the car is (or from the
// end of the road it just drove) toward a road point more than 300 m from the player, avoiding the
// roads it has just driven, and a freshly placed traffic car gets a route toward the player with
// the heading it is placed at. Every search runs on the program-wide road search and is finished
// before the routine returns.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
class object_path_road;
struct npc_ai_info;

constexpr float ROAD_ROUTE_FAR_FROM_PLAYER_SQUARED = 90000.0f;  // 300 m
constexpr float ROAD_ROUTE_EXPAND_LIMIT_SQUARED = 250000.0f;    // 500 m from the search's origin
constexpr float ROAD_ROUTE_NEARBY_RADIUS = 40.0f;
constexpr float ROAD_ROUTE_NEAREST_RADIUS = 60.0f;
constexpr float ROAD_ROUTE_TRAFFIC_BOX = 150.0f;  // half-size of the box of roads around the player
constexpr int ROAD_ROUTE_BACK_WALK_MAX = 512;
constexpr int ROAD_LIST_MAX = 322;

// Restriction kinds as the route follower reads them: 1 closed toward higher nodes, 2 toward lower
// nodes, 3 both. A restriction on node i concerns the stretch from i to i + 1.
constexpr int ROAD_RESTRICT_HIGHER = 1;
constexpr int ROAD_RESTRICT_LOWER = 2;
constexpr int ROAD_RESTRICT_BOTH = 3;

struct road_position {
  object_path_road* road = nullptr;
  int node = -1;
};

// The nodes from `from` toward `to` (either direction) of one road; from == to is a single node.
struct road_segment {
  object_handle road = OBJECT_HANDLE_NONE;
  int16_t from = -1;
  int16_t to = -1;
};

// A fixed-capacity list of segments in driving order.
struct road_route {
  road_segment* items = nullptr;
  int capacity = 0;
  int count = 0;
};

// ---- road facts ----
bool road_is_enabled(const object_path_road* road);
// Special and hidden roads are left out of ordinary searches.
bool road_is_excluded(const object_path_road* road);
// The restriction kind on a node (0 none) and whether the node is in the blocked list.
int road_node_restriction(const object_path_road* road, int node);
bool road_node_blocked(const object_path_road* road, int node);
// The node of the road nearest to the point (the first found on ties); -1 for no nodes.
int road_nearest_node(const object_path_road* road, const vector3& point);

// ---- road lists (enabled, not excluded roads; at most `capacity`, ROAD_LIST_MAX fits all) ----
int roads_near_point(const vector3& point, float radius, object_path_road** out, int capacity);
int roads_in_box(const vector3& min, const vector3& max, object_path_road** out, int capacity);

// ---- routes ----
bool road_segment_is_single(const road_segment& s);
bool road_route_contains(const road_route* route, const road_position& at);
bool road_route_append(road_route* route, const road_segment& s);
// The route copied out of and into the NPC's record: the current route (the follower's queue)
// and the driven route (the history of the nodes passed).
void road_route_from_current(const npc_ai_info* info, road_route* out);
void road_route_from_driven(const npc_ai_info* info, road_route* out);
void road_route_store_current(npc_ai_info* info, const road_route& route);

// ---- the planner's steps ----
road_position road_route_start_position(const object* vehicle, const road_route* driven);
// The nearest road position (by road distance) from `start` whose node lies more than 300 m from
// `player`, expanding nothing beyond 500 m from the start; positions of `avoid` are passed over.
// The search's items stay readable for road_route_from_search until the next search begins.
road_position road_search_far_point(const road_position& start, const road_route* avoid, const vector3& player);
bool road_search_to_position(const road_position& start, const road_position& destination);
// Every position reached from `start` within `limit` metres of road, nearest first, handed to
// `visit` with its road distance; the number visited.
using road_search_visit = void (*)(const road_position& at, float distance, void* user);
int road_search_outward(const road_position& start, float limit, road_search_visit visit, void* user);
// The route of the last search from its start to `destination` (at most 512 steps back).
bool road_route_from_search(const road_position& start, const road_position& destination, road_route* out);
// The heading a car placed on the segment gets: along the road toward `to`; a single node takes the
// road's tangent there, turned toward the player.
bool road_route_heading(const road_segment& segment, const vector3& player, matrix33* orientation);

// The current route continued from the vehicle; true when it got at least one segment.
bool ambient_road_route_plan_for(const object* vehicle, road_route* current, const road_route* driven,
                                 const vector3& player);
bool ambient_road_route_plan(const object* vehicle, road_route* current, const road_route* driven);
// The route of a traffic car placed at the road's node toward the player, and its heading.
bool ambient_traffic_route_toward_player_for(object_path_road* road, int node, road_route* out, matrix33* orientation,
                                             const vector3& player);
bool ambient_traffic_route_toward_player(object_path_road* road, int node, road_route* out, matrix33* orientation);
