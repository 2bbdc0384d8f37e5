#pragma once
// The searches over the navpoint graph: the full A* between two navpoints, the best exit toward a
// goal (also the cell search's shortcuts), the nearest navpoint of some kinds and the nearest
// navpoint or link to a point; and whether a navpoint or a link may be used at all.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class navpoint;

constexpr float NAV_SPECIAL_LINK_SCALE = 2.5f;
constexpr float NAV_EXIT_DISTANCE_SCALE = 1.5f;
constexpr uint8_t NAV_LINK_DETOUR_BLOCKED = 0x04;
constexpr uint8_t NAV_NAVPOINT_RESTRICTED = 0x08;
constexpr int NAV_NEAREST_NAVPOINTS_MAX = 64;
constexpr float NAV_NEAREST_BOX_HALF = 10.605f;
constexpr float NAV_NEAREST_BOX_HALF_HEIGHT = 2.0f;
// The distance navpoint_nearest_or_link answers when it finds no navpoint.
constexpr float NAV_NEAREST_NONE = 1000.0f;

// The navigation override: disabled navpoints are used and link bytes ignored while it is set.
bool nav_override_switch();
void nav_override_switch_set(bool on);

// Whether a navpoint may be used: not disabled, or the override is on.
bool navpoint_usable(const navpoint* n);
bool navpoint_restricted(const navpoint* n);

// The full A* over the links from s to g (restricted pairs of navpoints only with
// `restricted_links`); true with each navpoint's route_prev set along the route.
bool navpoint_graph_astar(navpoint* s, navpoint* g, bool restricted_links);
// The navpoints of that route from s to g (the level objects' form); their count, -1 for none or
// when it does not fit.
int navpoint_graph_route(navpoint* from, navpoint* to, navpoint** out, int capacity);
// The best exit navpoint from v toward the point, and the graph cost of reaching it.
navpoint* navpoint_find_exit(navpoint* v, const vector3& goal, float* out_cost, bool allow_jumps, bool restricted_links,
                             object_handle excluded);
// The point of the list nearest the point (squared 3-D; the first of equals); -1 for an empty list.
int point_list_nearest(const vector3* points, int count, const vector3& point);
navpoint* navpoint_find_nearest_of_kinds(navpoint* start, const vector3* points, int point_count, const uint8_t* kinds,
                                         int kind_count, bool restricted_links);
// The navpoint of kinds lo..hi nearest the point, or on the nearest link (the link's other end in
// `out_link`); `out_distance` the horizontal distance less the radius (NAV_NEAREST_NONE for none).
navpoint* navpoint_nearest_or_link(const vector3& point, int kind_lo, int kind_hi, navpoint** out_link,
                                   float* out_distance);
