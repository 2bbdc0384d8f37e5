/*
 * Turns an upright rectangle and a viewpoint into the volume the rectangle hides, then tests
 * boxes, entities, sectors and other rectangles against it. Setup and cloning write the six shape
 * fields and clear `built`; the next `update` derives corners and normal from them and computes
 * the planes. The queries read the planes of the latest `update`, so it has to run first for the
 * current viewpoint.
 */
#include "render/scene/terrain_occluder.h"

#include <cmath>

#include "render/core/frustum_tests.h"
#include "render/resources/object_pool.h"
#include "render/scene/scene_membership.h"

namespace {

[[maybe_unused]] const bool POOL_DESCRIBED = (rl_terrain_occluder_pool(), true);

// A zero vector comes back unchanged, which avoids a division by zero, as when the viewpoint lies
// in line with an edge and the cross product vanishes.
vector3 normalized(const vector3& v) {
  const float length = vector3_length(v);
  return length > 0.0f ? v * (1.0f / length) : v;
}

// The sphere can stick out of the volume where the box does not, so a failed sphere test is not
// final.
bool hides_volume(const bounding_volume& bounds, const view_frustum& f) {
  if (view_frustum_contains_sphere(bounds.centre, bounds.radius, f)) return true;
  bbox box;
  bounding_volume_to_bbox(bounds, box.min, box.max);
  return view_frustum_contains_box(box, f);
}

}  // namespace

rl_object_pool& rl_terrain_occluder_pool() {
  static rl_object_pool pool("rl_terrain_occluder", RL_TERRAIN_OCCLUDER_TAG, sizeof(rl_terrain_occluder),
                             RL_TERRAIN_OCCLUDER_CAPACITY, true);
  return pool;
}

rl_terrain_occluder::rl_terrain_occluder() {
  view_frustum_init(hidden);
  hidden.plane_count = 0;
  hidden.changed = true;
}

rl_terrain_occluder* rl_terrain_occluder::create() { return rl_terrain_occluder_pool().make<rl_terrain_occluder>(); }

void rl_terrain_occluder::release() { rl_terrain_occluder_pool().give_back(this); }

void rl_terrain_occluder_setup(rl_terrain_occluder* o, const float record[6]) {
  if (o == nullptr) return;
  o->bottom = record[0];
  o->top = record[1];
  o->x0 = record[2];
  o->z0 = record[3];
  o->x1 = record[4];
  o->z1 = record[5];
  o->built = false;
  // The record may give the ends in either order: x0 = 10 and x1 = 4 give a box from 4 to 10.
  const vector3 a{o->x0, o->bottom, o->z0}, b{o->x1, o->top, o->z1};
  const vector3 min{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  const vector3 max{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  bbox_to_bounding_volume(min, max, o->world_bounds);
  o->set_orientation(matrix33{});
  o->set_position(o->world_bounds.centre);
  // The world bounds were written directly, so the flag is cleared last; a dirty mark left by the
  // two moves would have them recomputed at the next query.
  o->set_flags(static_cast<uint16_t>(o->flags & ~RL_ENTITY_BOUNDS_DIRTY));
}

void rl_terrain_occluder::build_shape() {
  const float height = top - bottom;
  centre = {(x0 + x1) * 0.5f, (bottom + top) * 0.5f, (z0 + z1) * 0.5f};
  // Horizontal and at right angles to the base line: ends (0, 0) and (10, 0) with height 5 give
  // (0, 0, 50), normalised to (0, 0, 1).
  normal = normalized({(z0 - z1) * height, 0.0f, (x1 - x0) * height});
  rectangle_plane.normal = normal;
  rectangle_plane.d = -vector3_dot(normal, centre);
  top0 = {x0, top, z0};
  top1 = {x1, top, z1};
}

void rl_terrain_occluder::update(const vector3& p) {
  rl_occluder::update(p);
  viewpoint = p;
  if (!built) build_shape();
  // The sign makes the normals point out of the hidden volume from either side. With normal (0, 0,
  // 1) through z = 0 and the viewpoint at z = -10, the distance is -10 and plane 0 gets (0, 0,
  // -1), facing the viewer.
  const float sign = vector3_dot(rectangle_plane.normal, p) + rectangle_plane.d > 0.0f ? 1.0f : -1.0f;
  const vector3 low0{x0, bottom, z0}, low1{x1, bottom, z1};
  side_normals[0] = normal * sign;
  side_normals[1] = normalized(vector3_cross(p - top1, p - top0)) * sign;
  side_normals[2] = normalized(vector3_cross(p - top0, p - low0)) * sign;
  side_normals[3] = normalized(vector3_cross(p - low1, p - top1)) * sign;
  // The rectangle's own plane passes through its centre, the three edge planes through the
  // viewpoint.
  const vector3 through[4] = {centre, p, p, p};
  for (int i = 0; i < 4; ++i) {
    view_frustum_plane& slot = hidden.planes[i];
    slot.normal = side_normals[i];
    slot.d = -vector3_dot(side_normals[i], through[i]);
    bbox_octant_corners(slot.normal, slot.nearest_corner, slot.farthest_corner);
  }
  hidden.plane_count = 4;
  built = true;
  hidden.changed = false;
}

bool rl_terrain_occluder::hides_box(const bbox& box) const { return view_frustum_contains_box(box, hidden); }

bool rl_terrain_occluder::hides_entity(rl_scene_entity* e) const {
  if (e == nullptr) return false;
  if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(e);
  return hides_volume(e->world_bounds, hidden);
}

bool rl_terrain_occluder::may_hide_entity(rl_scene_entity* e) const {
  if (e == nullptr) return false;
  if ((e->flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(e);
  return !view_frustum_sphere_box_outside(e->world_bounds, hidden);
}

bool rl_terrain_occluder::is_useful(const vector3& camera_position) const {
  // The corners and normal come from `build_shape`, so an `update` has to come first. A 100 by 10
  // rectangle scores 1000 head-on, about 707 at 45 degrees and 0 edge-on; distance does not count.
  const vector3 middle = (top0 + top1) * 0.5f;
  const vector3 d = normalized(middle - camera_position);
  const float area = (top - bottom) * vector3_length(top1 - top0);
  return std::fabs(vector3_dot(normal, d)) * area >= RL_OCCLUDER_USEFUL_AREA;
}

// Two corners can stand for the whole rectangle: the volume is convex and open downwards, so
// whatever lies straight below a hidden upper edge is hidden too.
int rl_terrain_occluder::upper_corners_hidden(const rl_terrain_occluder& other) const {
  const vector3 corner0{other.x0, other.top, other.z0}, corner1{other.x1, other.top, other.z1};
  return int(view_frustum_contains_point(corner0, hidden)) + int(view_frustum_contains_point(corner1, hidden));
}

bool rl_terrain_occluder::hides_other_occluder(const rl_occluder& other) const {
  const auto* rectangle = dynamic_cast<const rl_terrain_occluder*>(&other);
  if (rectangle == nullptr) return rl_occluder::hides_other_occluder(other);
  return upper_corners_hidden(*rectangle) == 2;
}

bool rl_terrain_occluder::partly_hides_other_occluder(const rl_occluder& other) const {
  const auto* rectangle = dynamic_cast<const rl_terrain_occluder*>(&other);
  if (rectangle == nullptr) return rl_occluder::partly_hides_other_occluder(other);
  return upper_corners_hidden(*rectangle) == 1;
}

bool rl_terrain_occluder::hides_sector(const bounding_volume& sector_bounds) const {
  return hides_volume(sector_bounds, hidden);
}

bool rl_terrain_occluder::may_hide_sector(const bounding_volume& sector_bounds) const {
  return !view_frustum_sphere_box_outside(sector_bounds, hidden);
}

rl_terrain_occluder* rl_terrain_occluder::clone(const rl_occluder*) {
  rl_terrain_occluder* copy = create();
  if (copy == nullptr) return nullptr;
  copy->x0 = x0;
  copy->z0 = z0;
  copy->x1 = x1;
  copy->z1 = z1;
  copy->bottom = bottom;
  copy->top = top;
  copy->built = false;
  // The source is refreshed before its bounds are copied; the copy's dirty flag is cleared below,
  // so stale bounds would stay with it.
  if ((flags & RL_ENTITY_BOUNDS_DIRTY) != 0) rl_scene_entity_refresh_world_bounds(this);
  copy->world_bounds = world_bounds;
  copy->set_orientation(transform.orientation);
  copy->set_position(transform.position);
  copy->set_flags(static_cast<uint16_t>(copy->flags & ~RL_ENTITY_BOUNDS_DIRTY));
  // Re-filed by the deferral rule while the render thread draws.
  if (copy->partition != nullptr && (copy->flags & RL_ENTITY_HIDDEN) == 0) rl_scene_entity_moved(copy);
  return copy;
}
