/*
 * Wraps the mesh queries for callers that hold cells as 64-bit handles instead of pointers.
 * Handles are resolved anew on each call, and one that names no cell gives a neutral result. The
 * point searches fill locals first, so the output pointers may be null and stay untouched on
 * failure.
 */
#include "ai/navigation/nav_level_queries.h"

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"

// The handle starts as none, so a search that sets nothing returns none.
int64_t nav_level_find_nearest_cell(const vector3& point, bool wide) {
  nav_handle handle = NAV_HANDLE_NONE;
  nav_find_nearest_cell(point, wide ? NAV_MESH_VEHICLE : NAV_MESH_FOOT, &handle, false, NAV_AVOID_BLOCKED, nullptr);
  return static_cast<int64_t>(handle);
}

bool nav_level_find_nearest_border_point(const vector3& point, bool all, vector3* out, int64_t* out_cell) {
  nav_cell* cell = nullptr;
  vector3 at;
  const bool found = all ? nav_find_nearest_border_point_all(point, &at, &cell)
                         : nav_find_nearest_border_point(point, NAV_MESH_FOOT, &at, &cell);
  if (!found) return false;
  if (out) *out = at;
  if (out_cell) *out_cell = static_cast<int64_t>(nav_cell_to_handle(cell));
  return true;
}

bool nav_level_closest_point(const vector3& point, float radius, vector3* out, int64_t* out_cell) {
  nav_cell* cell = nullptr;
  vector3 at;
  float distance_squared = 0.0f;
  bool inside = false;
  // A point without a cell counts as a failure, because the result includes a handle for it.
  if (!nav_find_nearest_mesh_point(point, radius, NAV_MESH_FOOT, &at, &cell, &distance_squared, &inside) || !cell)
    return false;
  if (out) *out = at;
  if (out_cell) *out_cell = static_cast<int64_t>(nav_cell_to_handle(cell));
  return true;
}

vector3 nav_level_cell_clamp_point(int64_t cell, const vector3& point) {
  const nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(cell));
  return c ? nav_cell_clamp_point(c, point) : point;
}

object_handle nav_level_cell_chain_head(int64_t cell) {
  const nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(cell));
  return c ? c->navpoint : OBJECT_HANDLE_NONE;
}

// Does nothing when the handle no longer resolves.
void nav_level_cell_set_chain_head(int64_t cell, object_handle head) {
  if (nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(cell))) c->navpoint = head;
}
