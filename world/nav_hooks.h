#pragma once
// What the world and destruction ask of navigation: rebuilding the detours around a mover,
// preparing a terrain's navigation mesh, fixing an enabled ladder's navigation points (its ladder
// point and the linked one become a top and a bottom point) and the blockers, boxes the path
// finder avoids (rubble of crumbled buildings). Each entry has a default that does nothing (no
// blocker is made).

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class object;
struct nav_mesh;
struct nav_zone;
class navpoint;
class object_path_road;
struct road_search;
struct road_path_step;

// Mesh cells as the level objects see them: a cell handle (its 64 bits), or none (all bits set).
constexpr int64_t NAV_CELL_NONE = -1;

struct nav_hooks {
  // The navigation mesh's own.
  void (*mover_detours_rebuild)(object* mover);
  // The mesh of that kind (0 foot, 1 vehicle) at that offset of a terrain's CPU image, with its
  // tree-code block, parsed for the terrain to keep (null: refused, or no navigation).
  nav_mesh* (*mesh_prepare)(const uint8_t* image, size_t image_size, uint32_t mesh_offset, uint32_t code_offset,
                            int kind, const char* terrain);
  // A zone object's meshes handed to navigation (shapes, bodies, stitching) and taken back.
  bool (*zone_meshes_attach)(nav_zone* zone, nav_mesh* foot, nav_mesh* vehicle);
  void (*zone_meshes_detach)(nav_zone* zone);
  void (*ladder_points_fix)(const vector3& ladder_position);
  // A blocker for the box (in its own frame); null when none is made.
  void* (*blocker_create)(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                          const vector3& position, bool wide);
  void (*blocker_refresh)(void* blocker, const vector3& box_min, const vector3& box_max, bool wide);
  void (*blocker_free)(void* blocker);
  // ---- roads, navigation points and the mesh, for the level objects ----
  // Each defaults to "no navigation": no road search runs and no mesh holds a cell.
  // The road search's open list: a new open item for the node (false when the items are full),
  // and moving the item at a heap position up.
  bool (*road_search_insert)(object_path_road* road, uint16_t node, object_path_road* previous_road, float cost,
                             float heuristic, int16_t previous_node, road_search* search) =
      [](object_path_road*, uint16_t, object_path_road*, float, float, int16_t, road_search*) { return false; };
  void (*road_search_sift_up)(road_search* search, int heap_position) = [](road_search*, int) {};
  // The road path from a node of one road to a node of another with the caller's permissions
  // (ROAD_SEARCH_*): its steps from the start, their count or -1 when there is none.
  int (*road_path_find)(object_path_road* from, int from_node, object_path_road* to, int to_node, uint32_t permissions,
                        road_path_step* out, int capacity) = [](object_path_road*, int, object_path_road*, int,
                                                                uint32_t, road_path_step*, int) { return -1; };
  // The points a vehicle drives through along the road network's route from one point to another
  // (curved segments given by their ends); their count, -1 when there is none.
  int (*road_drive_points)(const vector3& from, const vector3& to, vector3* out,
                           int capacity) = [](const vector3&, const vector3&, vector3*, int) { return -1; };
  // The navpoint path from one navpoint to another: its navpoints from the start, their count or
  // -1 when there is none.
  int (*navpoint_graph_search)(navpoint* from, navpoint* to, navpoint** out,
                               int capacity) = [](navpoint*, navpoint*, navpoint**, int) { return -1; };
  // The mesh cell nearest the point within the wide (3.0) or narrow (0.5) box.
  int64_t (*find_nearest_cell)(const vector3& point, bool wide) = [](const vector3&, bool) { return NAV_CELL_NONE; };
  // The nearest border point of the walkable mesh within 5 (or over all loaded cells), moved into
  // its walkable cell; false when none.
  bool (*find_nearest_border_point)(const vector3& point, bool all, vector3* out,
                                    int64_t* out_cell) = [](const vector3&, bool, vector3*, int64_t*) { return false; };
  // The point moved into the cell, its height from the terrain.
  vector3 (*cell_clamp_point)(int64_t cell, const vector3& point) = [](int64_t, const vector3& p) { return p; };
  // The first navpoint of a cell's chain (OBJECT_HANDLE_NONE when empty), and setting it.
  object_handle (*cell_chain_head)(int64_t cell) = [](int64_t) { return OBJECT_HANDLE_NONE; };
  void (*cell_set_chain_head)(int64_t cell, object_handle head) = [](int64_t, object_handle) {};
  // The blocked navpoints: a detached one leaves the list; whether searches may use them.
  void (*blocked_navpoint_remove)(navpoint* point) = [](navpoint*) {};
  bool (*blocked_navpoints_allowed)() = [] { return false; };
};
nav_hooks& nav_hooks_get();
void nav_hooks_reset();
