#pragma once
// The ambient population's regions and the pedestrians' route records: where strolling characters
// may walk. A region is a box with the pedestrian navpoint its network is entered from; the
// strollers ask whether a region is near and which ambient navpoint is nearest to them. Their
// routes are built by the population (ai/population/ped_routes.h) into the record kept here.
//
// MINIMAL: the population subsystem is not built. The regions are a small table of 128 that the
// level's content fills: every network of unparented pedestrian navpoints is one region (the box of
// its points grown by AMBIENT_REGION_MARGIN), made again whenever the loaded navpoints change; code
// and tests may add regions of their own.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int AMBIENT_REGIONS_MAX = 128;
constexpr float AMBIENT_REGION_MARGIN = 5.0f;
constexpr int AMBIENT_ROUTE_MAX = 16;
constexpr int AMBIENT_VISITED_MAX = 8;
// Navpoints one search walks at most from the regions it looks at.
constexpr int AMBIENT_SEARCH_MAX = 512;

struct ambient_region {
  vector3 min{0.0f, 0.0f, 0.0f};
  vector3 max{0.0f, 0.0f, 0.0f};
  object_handle navpoint = OBJECT_HANDLE_NONE;  // where the region's network is entered
};

// A walker's pedestrian route: the navpoints still to walk (first next) and the ones walked last
// (oldest first), which a new route avoids.
struct ambient_route {
  object_handle points[AMBIENT_ROUTE_MAX] = {};
  int32_t count = 0;
  object_handle visited[AMBIENT_VISITED_MAX] = {};
  int32_t visited_count = 0;
};

// ---- the region table ----
// Adds a region; false with a reason when the table is full or the box is empty or not finite.
bool ambient_region_add(const vector3& min, const vector3& max, object_handle navpoint);
// Empties the table; the next question fills it again from the loaded navpoints.
void ambient_regions_clear();
// Fills the table from the loaded pedestrian navpoints now (added regions are dropped); the count.
int ambient_regions_rebuild();
int ambient_region_count();
const ambient_region* ambient_region_at(int index);

// True when at least one region (of the first 128) overlaps the box.
bool ambient_region_exists_in_box(const vector3& min, const vector3& max);
// The nearest unparented pedestrian navpoint within `radius` of the point, reached through the
// links of the regions that overlap the square of the radius around it; none when there is none.
object_handle ambient_navpoint_find_nearest(const vector3& point, float radius);

// ---- routes ----
void ambient_route_clear(ambient_route* route);
// Drops the route's first navpoint into the visited list (the oldest visited one goes when full);
// false when the route is empty.
bool ambient_route_pop_to_visited(ambient_route* route);
bool ambient_route_visited(const ambient_route* route, object_handle navpoint);
