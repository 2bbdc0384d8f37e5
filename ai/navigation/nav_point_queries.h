#pragma once
// The queries that find a navigation cell for a point: the nearest cell, the cell from a
// remembered one, the nearest point of the mesh or of its border, the cell in a box, the border
// edges near a point, and the upkeep of a cached cell handle. Candidates come from the physics
// layer's cell queries over the meshes' shapes, in its order; the first of equal answers wins.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/timestamp.h"
#include "base/vector.h"

constexpr int NAV_NEAREST_CELL_CANDIDATES = 256;
constexpr int NAV_BORDER_POINT_CANDIDATES = 128;
constexpr int NAV_MESH_POINT_CANDIDATES = 80;
constexpr float NAV_FOOT_SEARCH_HALF = 0.5f;
constexpr float NAV_VEHICLE_SEARCH_HALF = 3.0f;
constexpr float NAV_SEARCH_HALF_HEIGHT = 5.0f;
constexpr float NAV_HINT_WALK_REACH_SQUARED = 100.0f;
constexpr float NAV_BORDER_POINT_RADIUS = 5.0f;
constexpr int NAV_BORDER_EDGE_CELLS = 64;
constexpr int NAV_BORDER_EDGES_MAX = 16;
constexpr int32_t NAV_HANDLE_RETRY_MIN_MS = 500;
constexpr int32_t NAV_HANDLE_RETRY_MAX_MS = 1000;

// One border edge near a point: end points, unit inward normal, the edge's point nearest the
// query point and its squared horizontal distance (all x, z).
struct nav_wall_edge {
  float start_x, start_z, end_x, end_z;
  float normal_x, normal_z;
  float nearest_x, nearest_z;
  float distance_squared;
};

// The cell nearest the point among those in the box (0.5 or 3.0 across by mesh kind, 5 up and
// down) centred on the terrain height under the point. The out point is the point moved into the
// winner (the point itself without candidates). Null when there is none, when the winner does not
// accept the policy or (without allow_outside) does not contain the point.
nav_cell* nav_find_nearest_cell(const vector3& point, nav_mesh_kind kind, nav_handle* out_handle, bool allow_outside,
                                nav_block_policy policy, vector3* out_point);
// The cell of the point starting from a hint: the hint itself, a walk from it when the point is
// within 10 of its edges, else (unless no_fallback) the nearest-cell search.
nav_cell* nav_find_cell_from_hint(const vector3& point, vector3* out_point, nav_cell* hint, nav_mesh_kind kind,
                                  nav_handle* out_handle, bool no_fallback, bool allow_outside,
                                  nav_block_policy policy);
nav_cell* nav_find_cell_from_hint_handle(const vector3& point, vector3* out_point, nav_handle hint, nav_mesh_kind kind,
                                         nav_handle* out_handle, bool no_fallback, bool allow_outside,
                                         nav_block_policy policy);
// Walks from the start cell across the first edge the point lies outside of (to a neighbour that
// accepts the policy and is not the previous cell); true when it ends in a cell holding the
// point. The out cell is the last cell either way.
bool nav_cell_walk_to_point(nav_cell* start, const vector3& point, nav_block_policy policy, nav_cell** out_cell);
// The point moved into the cell (or the nearest foot cell holding it); false without a cell or
// for a blocked one.
bool nav_clamp_point_to_mesh(nav_cell* cell, vector3* point);
// The point itself in the first unblocked candidate holding it (inside, distance 0), else the
// nearest point (3-D) of a border edge within the radius's box (at most 80 candidates).
bool nav_find_nearest_mesh_point(const vector3& point, float radius, nav_mesh_kind kind, vector3* out_point,
                                 nav_cell** out_cell, float* out_distance_squared, bool* out_inside);
// The nearest point of the walkable area's border within 5, moved into its walkable cell; from
// inside a blocked cell, the nearest edge to a walkable neighbour, in that neighbour.
bool nav_find_nearest_border_point(const vector3& point, nav_mesh_kind kind, vector3* out_point, nav_cell** out_cell);
// The same on the foot mesh; a walkable cell holding the point answers with the point (inside).
bool nav_find_nearest_border_point_ex(const vector3& point, vector3* out_point, nav_cell** out_cell, bool* out_inside);
// The nearest border point over every walkable foot cell of the loaded zones (rare use).
bool nav_find_nearest_border_point_all(const vector3& point, vector3* out_point, nav_cell** out_cell);
// The open cell (neither blocked nor crossable) of the box with the edge point nearest the centre,
// that point moved into it.
bool nav_find_cell_in_box(const vector3& centre, nav_mesh_kind kind, const vector3& half_size, vector3* out_point,
                          nav_cell** out_cell);
// The border edges within the radius of the point whose inner side faces it, found by flooding at
// most 64 cells from the start cell; at most 16 records.
int nav_collect_border_edges(const vector3& point, nav_cell* start, float radius,
                             nav_wall_edge out[NAV_BORDER_EDGES_MAX]);
// Keeps a cached handle current: a cell that still holds the point stays; otherwise the vertex
// fans about it; a handle naming no cell is looked up again at most every 500 to 1000 ms.
void nav_cell_handle_refresh(const vector3& point, nav_handle* handle, nav_mesh_kind kind, timestamp* retry);
// The cell nearest the point among the start cell and the fans about its vertices.
nav_cell* nav_cell_search_vertex_fans(nav_cell* start, const vector3& point);
// Offers a candidate: a smaller edge distance wins, an equal one when its centroid is strictly
// nearer.
void nav_cell_prefer_closer(nav_cell** best, float* best_distance, nav_cell* candidate, const vector3& point);
// The point with its y on the terrain (unchanged outside loaded terrain).
vector3 point_snap_to_terrain(const vector3& point);
