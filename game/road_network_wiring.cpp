/*
 * Fills the navigation and level-object hook tables with function pointers, so that the world
 * layer reaches the searches, mesh queries and physics through them. The full install then
 * registers two later steps: one prepares the road splines at each world load, the other installs
 * the save section's save and load pair during start-up. The hook tables can be filled alone,
 * since that part registers no step.
 */
#include "game/road_network_wiring.h"

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_blocked_navpoints.h"
#include "ai/navigation/nav_level_queries.h"
#include "ai/navigation/navpoint_search.h"
#include "ai/navigation/road_search.h"
#include "ai/road_path_search.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "destruction/zvk_mover.h"
#include "game/spawn_node_wiring.h"
#include "physics/casts.h"
#include "world/level/saved_world.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/path_road.h"
#include "world/nav_hooks.h"

namespace {

// The level objects' section of the world save: the road breaks, then the respawn vehicle.
constexpr int LEVEL_OBJECTS_SAVE_SECTION = 23;

// Writes the first entry of the hit list to out and returns true. When the cast fails or lists no
// hit it returns false and leaves out untouched, so callers must test the result before reading
// the point.
bool ray_hit(const vector3& from, const vector3& to, vector3* out) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits) || hits.count() == 0) return false;
  *out = hits[0].position;
  return true;
}

// The hook's argument is ignored: the same work is done for whatever value the load passes.
bool roads_world_load(int) {
  path_roads_world_load();
  return true;
}

// After the saved world's start-up, which empties every section's pair.
bool save_section_step() {
  saved_world_section_install(LEVEL_OBJECTS_SAVE_SECTION, level_objects_section_save, level_objects_section_load);
  return true;
}

}  // namespace

void road_network_wiring_install_hooks() {
  nav_hooks& nav = nav_hooks_get();
  nav.road_search_insert = road_search_insert;
  nav.road_search_sift_up = road_search_sift_up;
  nav.road_path_find = road_path_find;
  nav.road_drive_points = road_drive_points;
  nav.navpoint_graph_search = navpoint_graph_search;
  nav.find_nearest_cell = nav_level_find_nearest_cell;
  nav.find_nearest_border_point = nav_level_find_nearest_border_point;
  nav.cell_clamp_point = nav_level_cell_clamp_point;
  nav.cell_chain_head = nav_level_cell_chain_head;
  nav.cell_set_chain_head = nav_level_cell_set_chain_head;
  // A navpoint leaving the world leaves the blocked list and loses its detour links.
  nav.blocked_navpoint_remove = [](navpoint* point) {
    nav_blocked_navpoint_remove(point);
    navpoint_nav_detour_links_drop(point);
  };
  nav.blocked_navpoints_allowed = nav_blocked_navpoints_allowed;
  level_object_hooks_get().ray_hit = ray_hit;
  level_object_hooks_get().mover_damaged_fraction = zvk_mover_damaged_fraction;
}

bool road_network_wiring_install() {
  road_network_wiring_install_hooks();
  // The static keeps the first call's result, so a repeated install does not add this hook twice.
  // If it is false, the && below skips the start-up step and the install reports failure.
  static const bool world_hook = gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "road splines", roads_world_load);
  return world_hook && startup_hook_add(STARTUP_SECOND_INIT, "road breaks save", save_section_step);
}
