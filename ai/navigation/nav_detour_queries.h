#pragma once
// What the walks and searches ask about detour groups: whether a point lies inside a group, where a
// straight move first enters or leaves a group, whether a segment is blocked by a group (also with
// ends placed on its outline) and the nearest point of an outline. The questions about the groups
// linked to a cell are in nav_cell_detours.h. All tests are horizontal (x and z).
//
// Side of an outline edge a->b for a point c: with e = b - a and w = c - a, w.x * e.z - e.x * w.z is
// positive on the inner side, negative on the outer side and zero on the line.

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_group_table.h"
#include "ai/navigation/nav_mesh.h"
#include "base/vector.h"

// A point of a walk: its position, its cell and, for a point on a group's outline, the group and
// the outline vertex it was placed on (null for an unanchored point).
struct nav_walk_point {
  vector3 position;
  nav_handle cell = NAV_HANDLE_NONE;
  nav_detour_group* group = nullptr;
  nav_detour_vertex* vertex = nullptr;
};

// A walk point from a position, a cell handle, a group handle (-1 for none) and an outline vertex
// index: a stale group handle or a vertex index past the ring leaves the point unanchored.
nav_walk_point nav_walk_point_init(const vector3& position, nav_handle cell, int group_handle, int outline_vertex);

// Even-odd test of (x, z) against the outline; half open: an edge counts when the point's z lies
// in (a.z, b.z] (either order) and the edge's x at that z is strictly smaller than the point's.
bool nav_detour_group_contains_point(const nav_detour_group* group, const vector3& point);
// The same test against a plain polygon.
bool nav_outline_contains(const nav_xz* points, int count, float x, float z);
// The nearest outline point (y of `point`) and the index of its edge (the first of equal ones).
// False for an empty outline.
bool nav_detour_group_nearest_outline_point(const vector3& point, const nav_detour_group* group, vector3* out,
                                            int* edge);
// Where start -> end first enters the group (a crossing exactly at the start does not count).
bool nav_detour_group_first_entry(const vector3& start, const vector3& end, const nav_detour_group* group,
                                  vector3* point, int* edge);
// The nearest point where the segment leaves the outline; the edge the start was placed on (when
// it is anchored on this group) is skipped.
bool nav_detour_group_exit(const nav_walk_point& start, const nav_walk_point& end, const nav_detour_group* group,
                           vector3* point, int* edge);
// Whether the group holds the start or the segment crosses into it.
bool nav_detour_group_blocks_segment(const vector3& start, const vector3& end, const nav_detour_group* group);
// Whether the segment between two (possibly anchored) points crosses the group.
bool nav_detour_segment_crosses_group(const nav_walk_point& start, const nav_walk_point& end,
                                      const nav_detour_group* group);
// The index-th vertex of the outline ring (null when negative or past the ring), and the index of
// a vertex on the ring (-1 when it is not on it).
nav_detour_vertex* nav_detour_outline_vertex_at(int index, const nav_detour_group* group);
int nav_detour_outline_vertex_index(const nav_detour_group* group, const nav_detour_vertex* vertex);

// The crossing test of outline tracing: whether R->S leaves P->Q from its inner side to its outer
// side (parallel segments only when collinear, within 0.0001), and where.
bool nav_detour_trace_crossing(nav_xz p, nav_xz q, nav_xz r, nav_xz s, nav_xz* out);
// The side value of c against the edge a->b (positive inner, negative outer).
float nav_detour_side(nav_xz a, nav_xz b, nav_xz c);

// Drops points closer than 0.05 to their successor, then, while more than two remain, points
// where the path runs on straight (edge directions' dot product at least 0.999); the new count.
int nav_outline_clean(nav_xz* points, int count, nav_handle* cells);

// The detour tables' set-up at a game's start, installed by the obstacles.
using nav_detours_init_fn = void (*)();
void nav_detours_init_install(nav_detours_init_fn init);
void nav_detours_init();
