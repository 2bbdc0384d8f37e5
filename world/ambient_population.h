#pragma once
// The pedestrians' route records: the navpoints a strolling character still has to walk and the
// ones it walked last. The population builds the routes (ai/population/ped_routes.h) and finds the
// pedestrian network near a point through its navpoint index (ai/population/navpoint_regions.h).

#include <cstdint>

#include "world/object_handle.h"

constexpr int AMBIENT_ROUTE_MAX = 16;
constexpr int AMBIENT_VISITED_MAX = 8;

// A walker's pedestrian route: the navpoints still to walk (first next) and the ones walked last
// (oldest first), which a new route avoids.
struct ambient_route {
  object_handle points[AMBIENT_ROUTE_MAX] = {};
  int32_t count = 0;
  object_handle visited[AMBIENT_VISITED_MAX] = {};
  int32_t visited_count = 0;
};

// ---- routes ----
void ambient_route_clear(ambient_route* route);
// Drops the route's first navpoint into the visited list (the oldest visited one goes when full);
// false when the route is empty.
bool ambient_route_pop_to_visited(ambient_route* route);
bool ambient_route_visited(const ambient_route* route, object_handle navpoint);
