/*
 * Answers questions about one cell's detours by walking its ring of group links and passing each
 * group to the outline tests. The point and entry queries stay with the given cell, while the walk
 * test may go on into one neighbour.
 */
#include "ai/navigation/nav_cell_detours.h"

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_group_table.h"
#include "base/geometry.h"

namespace {

float dist2_xz(const vector3& a, const vector3& b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

// The groups linked to the cell: whether the segment crosses any of them.
bool cell_groups_cross(const nav_cell* cell, const nav_walk_point& from, const nav_walk_point& to) {
  for (nav_detour_cell_link* l = nav_cell_first_detour_link(cell); l; l = nav_cell_next_detour_link(cell, l))
    if (nav_detour_segment_crosses_group(from, to, l->group)) return true;
  return false;
}

}  // namespace

nav_detour_group* nav_cell_detour_at_point(const nav_cell* cell, const vector3& point) {
  for (nav_detour_cell_link* l = nav_cell_first_detour_link(cell); l; l = nav_cell_next_detour_link(cell, l))
    if (nav_detour_group_contains_point(l->group, point)) return l->group;
  return nullptr;
}

bool nav_cell_detour_first_entry(const nav_cell* cell, const vector3& start, const vector3& target, vector3* entry,
                                 nav_detour_group** group, int* entry_edge) {
  float best = 0.0f;
  nav_detour_group* best_group = nullptr;
  vector3 best_point;
  int best_edge = -1;
  for (nav_detour_cell_link* l = nav_cell_first_detour_link(cell); l; l = nav_cell_next_detour_link(cell, l)) {
    vector3 x;
    int e = -1;
    if (!nav_detour_group_first_entry(start, target, l->group, &x, &e)) continue;
    // The group's outline may reach past this cell, so an entry outside the cell is dropped.
    if (!nav_cell_contains_point_xz(cell, x.x, x.z)) continue;
    const float d = dist2_xz(start, x);
    // An entry exactly at the start has d 0 and is passed over: of squared distances 0, 4 and 9,
    // the one at 4 wins. On a tie the earlier link stays.
    if (d > 0.0f && (!best_group || d < best)) {
      best = d;
      best_group = l->group;
      best_point = x;
      best_edge = e;
    }
  }
  if (!best_group) return false;
  plane p;
  // Solves the plane equation for y; a vertical plane would divide by zero, so the entry then
  // keeps the height the group test gave it.
  if (nav_cell_plane(cell, &p) && p.normal.y != 0.0f)
    best_point.y = -(p.normal.x * best_point.x + p.normal.z * best_point.z + p.d) / p.normal.y;
  if (entry) *entry = best_point;
  if (group) *group = best_group;
  if (entry_edge) *entry_edge = best_edge;
  return true;
}

bool nav_cell_walk_clear_of_detours(const nav_cell* cell, const nav_walk_point& from, const nav_walk_point& to) {
  if (!cell) return true;
  if (cell_groups_cross(cell, from, to)) return false;
  if (nav_cell_contains_point(cell, to.position)) return true;
  for (int i = 0; i < 3; ++i) {
    nav_cell* next = cell->neighbours[i];
    vector3 x;
    if (!next || nav_cell_segment_edge_cross(cell, i, from.position, to.position, &x) != NAV_CROSS_BOTH) continue;
    nav_walk_point inside;
    // The crossing lies on the shared edge, so it is moved into the neighbour before the second
    // test. The first neighbour crossed decides the answer.
    inside.position = nav_cell_clamp_point(next, x);
    inside.cell = nav_cell_to_handle(next);
    return !cell_groups_cross(next, inside, to);
  }
  return true;
}
