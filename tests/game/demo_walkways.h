#pragma once
// A walkway grid for the ambient pedestrians in the running demo: the demo content has only a small
// ring of pedestrian navpoints, so scenes lay a grid of linked pedestrian navpoints on the ground
// around a centre at run time.
#include <vector>

#include "ai/population/navpoint_regions.h"
#include "physics/queries.h"
#include "world/level_objects/navpoint.h"
#include "world/prop_block.h"
#include "world/world.h"

struct demo_walkways {
  vector3 centre;
  std::vector<object_handle> points;
};

inline constexpr float DEMO_WALKWAYS_HALF = 80.0f, DEMO_WALKWAYS_STEP = 20.0f;

// Lays the grid once its zone is loaded (and again when it streamed out and came back).
inline void demo_walkways_lay(demo_walkways* p) {
  world& w = world_main();
  for (object_handle h : p->points)
    if (navpoint_from_handle(h)) return;
  if (!zone_is_loaded_at(&w, p->centre)) return;
  p->points.clear();
  const int side = static_cast<int>(2.0f * DEMO_WALKWAYS_HALF / DEMO_WALKWAYS_STEP) + 1;
  std::vector<navpoint*> grid(static_cast<size_t>(side * side), nullptr);
  for (int i = 0; i < side; ++i)
    for (int k = 0; k < side; ++k) {
      vector3 at = p->centre + vector3{-DEMO_WALKWAYS_HALF + DEMO_WALKWAYS_STEP * i, 0.0f,
                                       -DEMO_WALKWAYS_HALF + DEMO_WALKWAYS_STEP * k};
      float height = 0.0f;
      if (!terrain_height_at(at.x, at.z, true, &height, nullptr)) continue;
      at.y = height + 0.2f;
      prop_block block;
      if (!navpoint_creation_block(&block, at, NAVPOINT_PEDESTRIAN, 0.5f)) continue;
      object* o = object_create(&w, object_type_id("navpoint"), &block, zone_from_position(&w, at), OBJECT_HANDLE_NONE);
      prop_block_free(&block);
      navpoint* n = navpoint_from_object(o);
      if (!n) continue;
      grid[static_cast<size_t>(i * side + k)] = n;
      p->points.push_back(n->handle);
      if (i > 0 && grid[static_cast<size_t>((i - 1) * side + k)])
        navpoint_link(n, grid[static_cast<size_t>((i - 1) * side + k)], false);
      if (k > 0 && grid[static_cast<size_t>(i * side + k - 1)])
        navpoint_link(n, grid[static_cast<size_t>(i * side + k - 1)], false);
    }
  navpoint_regions_zone_loaded(zone_from_position(&w, p->centre));
}
