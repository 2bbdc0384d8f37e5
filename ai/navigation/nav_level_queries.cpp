#include "ai/navigation/nav_level_queries.h"

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "characters/human.h"
#include "characters/human_path_state.h"

namespace {

nav_handle handle_of(int32_t low, int32_t high) {
  return uint64_t{static_cast<uint32_t>(low)} | uint64_t{static_cast<uint32_t>(high)} << 32;
}

}  // namespace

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

void nav_level_cell_set_chain_head(int64_t cell, object_handle head) {
  if (nav_cell* c = nav_cell_from_handle(static_cast<nav_handle>(cell))) c->navpoint = head;
}

bool nav_find_mesh_cell(const vector3& point, const nav_cell_handle& hint, nav_cell_handle* out) {
  if (!out || !vector3_is_finite(point)) return false;
  nav_handle found = NAV_HANDLE_NONE;
  if (!nav_find_cell_from_hint_handle(point, nullptr, handle_of(hint.words[0], hint.words[1]), NAV_MESH_FOOT, &found,
                                      false, true, NAV_AVOID_BLOCKED))
    return false;
  out->words[0] = static_cast<int32_t>(found & 0xffffffffu);
  out->words[1] = static_cast<int32_t>(found >> 32);
  return true;
}

bool nav_straight_reachable(const human*, const vector3& from, const vector3& to) {
  return nav_can_walk_straight(from, to, NAV_HANDLE_NONE, NAV_HANDLE_NONE, nullptr);
}

void nav_human_cells_update(human* h, int32_t cells[3]) {
  if (!h || !cells) return;
  nav_handle handle = handle_of(cells[0], cells[1]);
  timestamp retry{cells[2]};
  nav_cell_handle_refresh(h->position, &handle, NAV_MESH_FOOT, &retry);
  cells[0] = static_cast<int32_t>(handle & 0xffffffffu);
  cells[1] = static_cast<int32_t>(handle >> 32);
  cells[2] = retry.value;
}
