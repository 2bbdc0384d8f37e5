/*
 * Answers geometry questions about a damaged box that sits in the frame of its own transform, and
 * supplies table-based trigonometry in whole degrees. The point test carries the world point into
 * the box's frame, while the world box goes the other way and carries the box out. Orientations
 * are used as three rows, right, up and forward, which must be of unit length and at right angles
 * for the results to hold.
 */
#include "world/level_objects/node_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

struct degree_table {
  float cosines[361];
  float sines[361];
  // Entry i holds the angle i - 180, so 0 degrees sits at index 180. The first call of table()
  // builds it.
  degree_table() {
    for (int i = 0; i <= 360; ++i) {
      const double radians = (i - 180) * 3.14159265358979323846 / 180.0;
      cosines[i] = static_cast<float>(std::cos(radians));
      sines[i] = static_cast<float>(std::sin(radians));
    }
  }
};

const degree_table& table() {
  static const degree_table t;
  return t;
}

int slot(int degrees) { return std::clamp(degrees, -180, 180) + 180; }

vector3 to_local(const node_damage_region& r, const vector3& point) {
  // Dotting the offset with the three rows undoes the rotation without a matrix inverse.
  const vector3 d = point - r.position;
  return {vector3_dot(d, r.orientation.right), vector3_dot(d, r.orientation.up), vector3_dot(d, r.orientation.forward)};
}

}  // namespace

float cos_deg(int degrees) { return table().cosines[slot(degrees)]; }
float sin_deg(int degrees) { return table().sines[slot(degrees)]; }

node_damage_region node_region_grown(const node_damage_region& region, const vector3& lower, const vector3& upper) {
  node_damage_region grown = region;
  // Lower is subtracted, so positive amounts push both corners outwards.
  grown.local_min = region.local_min - lower;
  grown.local_max = region.local_max + upper;
  return grown;
}

bool node_region_contains(const node_damage_region& region, const vector3& point) {
  const vector3 p = to_local(region, point);
  return p.x >= region.local_min.x && p.x <= region.local_max.x && p.y >= region.local_min.y &&
         p.y <= region.local_max.y && p.z >= region.local_min.z && p.z <= region.local_max.z;
}

void node_region_world_box(const node_damage_region& region, vector3* min, vector3* max) {
  const matrix33& m = region.orientation;
  const vector3 centre_local = (region.local_min + region.local_max) * 0.5f;
  const vector3 half = (region.local_max - region.local_min) * 0.5f;
  const vector3 centre =
      region.position + m.right * centre_local.x + m.up * centre_local.y + m.forward * centre_local.z;
  // The absolute values add up how far each turned half edge reaches along a world axis, so the
  // box encloses all eight corners.
  const vector3 extent = {std::fabs(m.right.x) * half.x + std::fabs(m.up.x) * half.y + std::fabs(m.forward.x) * half.z,
                          std::fabs(m.right.y) * half.x + std::fabs(m.up.y) * half.y + std::fabs(m.forward.y) * half.z,
                          std::fabs(m.right.z) * half.x + std::fabs(m.up.z) * half.y + std::fabs(m.forward.z) * half.z};
  *min = centre - extent;
  *max = centre + extent;
}

void node_turn_about_up(matrix33& m, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  // Both rows are copied first because each new row needs both old ones.
  const vector3 right = m.right, forward = m.forward;
  m.right = right * c - forward * s;
  m.forward = right * s + forward * c;
}

void node_cube_at(const vector3& position, float half, vector3* min, vector3* max) {
  *min = position - vector3{half, half, half};
  *max = position + vector3{half, half, half};
}

matrix33 node_upright_frame(const vector3& direction) {
  vector3 forward{direction.x, 0.0f, direction.z};
  if (vector3_length_squared(forward) < 1e-8f) forward = {1.0f, 0.0f, 0.0f};
  vector3_normalize(forward);
  matrix33 m;
  m.up = {0.0f, 1.0f, 0.0f};
  m.forward = forward;
  m.right = vector3_cross(m.up, forward);
  return m;
}
