#include "ai/nav_services.h"

#include <algorithm>
#include <cmath>

#include "characters/path_following.h"
#include "physics/queries.h"

namespace {

constexpr float SAME_POINT = 0.01f;

vector3 on_terrain(vector3 p) {
  float height = 0.0f;
  if (terrain_height_at(p.x, p.z, false, &height, nullptr)) p.y = height;
  return p;
}

}  // namespace

void object_mover_nav_detours_rebuild(object*) {}

bool nav_find_flat_cell(const vector3& point, const nav_cell_handle&, nav_cell_handle* out) {
  if (!out || !vector3_is_finite(point)) return false;
  out->words[0] = static_cast<int32_t>(std::floor(point.x / NAV_FLAT_CELL_SIZE));
  out->words[1] = static_cast<int32_t>(std::floor(point.z / NAV_FLAT_CELL_SIZE));
  return true;
}

bool nav_plan_straight_path(human*, const vector3& from, const vector3& to, int, int, human_path_state* out) {
  if (!out || !vector3_is_finite(from) || !vector3_is_finite(to)) return false;
  const float length = vector3_distance_xz(from, to);
  if (length < SAME_POINT) return false;
  const int steps = std::clamp(static_cast<int>(std::ceil(length / NAV_STRAIGHT_STEP)), 1, HUMAN_PATH_MAX);
  out->first = 0;
  out->count = steps;
  for (int i = 0; i < steps; ++i) {
    path_waypoint& w = out->points[i];
    w = path_waypoint{};
    const float t = static_cast<float>(i + 1) / static_cast<float>(steps);
    w.position = i + 1 == steps ? to : on_terrain(vector3_lerp(from, to, t));
    nav_find_flat_cell(w.position, nav_cell_handle{}, &w.cell);
  }
  return true;
}
