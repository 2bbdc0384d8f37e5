#pragma once
// The geometry of one navigation cell (vertices, edges, side tests, containment, moving a point
// into a cell, random points) and the segment crossings the walks are built from. All tests are
// horizontal (x and z); heights come from the terrain or from the cell's plane.

#include <cstdint>

#include "ai/navigation/nav_mesh.h"
#include "base/geometry.h"
#include "base/vector.h"

// Side of a point relative to an edge line.
enum nav_side : int { NAV_SIDE_ON = 0, NAV_SIDE_OUTSIDE = 1, NAV_SIDE_INSIDE = 2 };

// How a moving segment p->q meets a segment a->b.
enum nav_cross_kind : int {
  NAV_CROSS_COLLINEAR = 0,  // parallel and on one line
  NAV_CROSS_NONE = 1,       // the crossing lies within neither segment
  NAV_CROSS_BOTH = 2,       // within both
  NAV_CROSS_EDGE_ONLY = 3,  // within a->b only
  NAV_CROSS_PATH_ONLY = 4,  // within p->q only
  NAV_CROSS_PARALLEL = 5,   // parallel and apart
};

// Values of the side test below this magnitude count as on the line.
constexpr float NAV_SIDE_DEAD_BAND = 0.0001f;
// The step by which a point is moved into a cell.
constexpr float NAV_CLAMP_STEP = 0.01f;

// The three vertices of the cell (read once from its mesh); false for a null cell or a cell that
// no loaded zone holds.
bool nav_cell_vertices(const nav_cell* cell, vector3 out[3]);
// Vertex i and vertex (i + 1) mod 3; false as above.
bool nav_cell_edge_points(const nav_cell* cell, int edge, vector3* a, vector3* b);
// Each coordinate ((V0 + V1) + V2) / 3.
vector3 nav_cell_center(const nav_cell* cell);
void nav_cell_bounds_xz(const nav_cell* cell, float* min_x, float* min_z, float* max_x, float* max_z);
float nav_cell_area_xz(const nav_cell* cell);
// The plane through the three vertices; false for a degenerate cell.
bool nav_cell_plane(const nav_cell* cell, plane* out);
// Sets the point's y onto the cell's plane (unchanged for a degenerate or vertical cell).
void nav_cell_plane_height(const nav_cell* cell, vector3* point);
// Each coordinate 0.5 x (a + b): an edge's midpoint as the searches measure it.
inline vector3 nav_midpoint(const vector3& a, const vector3& b) {
  return {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
}
// The plane through the three vertices (in the cell's vertex order) as the searches keep it:
// NAV_PLANE_KEPT and the plane, or NAV_PLANE_NONE (nothing written) for a degenerate or vertical
// triangle.
uint8_t nav_triangle_kept_plane(const vector3& v0, const vector3& v1, const vector3& v2, nav_kept_plane* out);
// Sets the point's y onto a kept plane (unchanged without one).
inline void nav_plane_height(uint8_t state, const nav_kept_plane& p, vector3* point) {
  if (state == NAV_PLANE_KEPT) point->y = -(p.nz * point->z + p.nx * point->x + p.d) / p.ny;
}
// The edge's unit direction in 3-D; a zero-length edge gives (0, 0, 1).
vector3 nav_cell_edge_direction(const nav_cell* cell, int edge);

// The side test with the end points taken in vertex-array order, so two cells sharing an edge
// evaluate it with the same operands: a point is never inside (or outside) both through rounding.
int nav_cell_edge_side(const nav_cell* cell, int edge, float x, float z);
// The same for given vertices (lower index first when `swapped` is false).
int nav_edge_side(const vector3& low, const vector3& high, bool swapped, float x, float z);
// The side of the point relative to a->b, values below the dead band counting as on the line.
int nav_point_line_side(const vector3& a, const vector3& b, const vector3& point);

// Edges and vertices included; false for a null cell.
bool nav_cell_contains_point(const nav_cell* cell, const vector3& point);
bool nav_cell_contains_point_xz(const nav_cell* cell, float x, float z);
// The smallest squared horizontal distance from the point to the cell's edges.
float nav_cell_edge_distance(const vector3& point, const nav_cell* cell);
// 0 inside; else the smallest squared 3-D distance to the edges.
float nav_cell_nearest_edge_distance_3d(const nav_cell* cell, const vector3& point);

// The point moved into the cell: a point strictly inside keeps its x and z; otherwise it goes from
// the nearest edge point toward the centroid in steps of 0.01 until it is contained. y comes from
// the terrain (unchanged outside loaded terrain). A null cell leaves the point.
vector3 nav_cell_clamp_point(const nav_cell* cell, const vector3& point);
// The point's x and z moved into the cell as above, its y kept.
vector3 nav_cell_move_inside(const nav_cell* cell, const vector3& point);
// The cell's mesh's vertex array (one look-up), or null for a cell no loaded zone holds; the two
// below take it so a walk that asks several things of one cell looks its mesh up once.
const vector3* nav_cell_mesh_vertices(const nav_cell* cell);
// `nav_cell_contains_point_xz` and `nav_cell_move_inside` over the cell's mesh's vertex array
// (false and the point unchanged for null).
bool nav_cell_contains_point_xz_in(const nav_cell* cell, const vector3* verts, float x, float z);
vector3 nav_cell_move_inside_in(const nav_cell* cell, const vector3* verts, const vector3& point);
// The same with y set to 0.
vector3 nav_cell_clamp_point_xz(const nav_cell* cell, const vector3& point);
// Through the handle; the zero vector when it names no cell.
vector3 nav_cell_clamp_point_by_handle(nav_handle handle, const vector3& point);
vector3 nav_cell_clamp_point_xz_by_handle(nav_handle handle, const vector3& point);
// A uniformly random point of the triangle; false (nothing written) for a null cell or one whose
// edges from vertex 0 have no length.
bool nav_cell_random_point(const nav_cell* cell, vector3* out);

// Whether the cell accepts the policy: not blocked, or allow_all, or allow_crossable and crossable.
bool nav_cell_accepts(const nav_cell* cell, nav_block_policy policy);

// How p->q meets a->b in x-z (nav_cross_kind); the crossing p + m(q - p) when asked (not written
// for parallel segments). Parameters within 0.001 of the ends are decided by the end points'
// sides.
int segment_intersect_xz(const vector3& p, const vector3& q, const vector3& a, const vector3& b, vector3* out);
// The same against edge i of the cell, its sides taken with nav_cell_edge_side.
int nav_cell_segment_edge_cross(const nav_cell* cell, int edge, const vector3& p, const vector3& q, vector3* out);
// The same with the start's and end's sides adjusting the parameter pairwise; the crossing is
// 2-D (y 0).
int segment_intersect_xz_pairs(const nav_cell* cell, int edge, const vector3& p, const vector3& q, vector3* out);
// 2-D segments (x, y of the vector2): true with the point when both parameters lie in [0, 1];
// false for parallel segments.
bool segment_intersect_2d(vector2 p, vector2 q, vector2 a, vector2 b, vector2* out);

// The closest point of segment a-b to p: in 3-D, and in x-z (y of a's interpolation).
vector3 nav_segment_closest_point(const vector3& a, const vector3& b, const vector3& p);
vector3 nav_segment_closest_point_xz(const vector3& a, const vector3& b, const vector3& p);
