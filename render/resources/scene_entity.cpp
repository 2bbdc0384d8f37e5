/*
 * Holds the placement, bounds and flags of scene entities and keeps the partition informed of
 * changes. Setters that move an entity or change its local bounds mark the world bounds out of
 * date; rl_scene_entity_refresh_world_bounds later rebuilds them from the local bounds and the
 * transform. Changes are reported through note_change, which matters once the entity is filed in a
 * sector.
 */
#include "render/resources/scene_entity.h"

#include <cmath>

#include "render/scene/partition.h"
#include "render/scene/scene.h"
#include "render/scene/visibility_queries.h"

// Min (0, 0, 0) and max (2, 4, 4) give half extents and centre (1, 2, 2) and radius 3, so the
// sphere reaches the box corners.
void bbox_to_bounding_volume(const vector3& min, const vector3& max, bounding_volume& out) {
  out.half_extents = (max - min) * 0.5f;
  out.centre = min + out.half_extents;
  out.radius = vector3_length(out.half_extents);
}

void bounding_volume_to_bbox(const bounding_volume& volume, vector3& out_min, vector3& out_max) {
  out_min = volume.centre - volume.half_extents;
  out_max = volume.centre + volume.half_extents;
}

rl_scene_entity::rl_scene_entity() : scene(rl_scene_default()) {}

rl_scene_entity::~rl_scene_entity() {
  if (visibility_slot != -1) rl_vis_query_release(this);
  visibility_slot = -1;
}

void rl_scene_entity::mark_moved() {
  flags = static_cast<uint16_t>((flags | RL_ENTITY_BOUNDS_DIRTY) & ~RL_ENTITY_BOUNDS_STABLE);
  note_change();
}

void rl_scene_entity::set_flags(uint16_t value) {
  flags = value;
  note_change();
}

void rl_scene_entity::set_render_flags(uint16_t value) {
  render_flags = value;
  note_change();
}

// An entity outside any sector has no partition record to update, so this does nothing for it.
void rl_scene_entity::note_change() {
  if (partition_link.sector != nullptr) rl_partition_note_change(this);
}

void rl_scene_entity::set_position(const vector3& position) {
  transform.position = position;
  mark_moved();
}

void rl_scene_entity::set_orientation(const matrix33& orientation) {
  transform.orientation = orientation;
  mark_moved();
}

void rl_scene_entity::set_transform(const matrix43& t) {
  transform = t;
  mark_moved();
}

void rl_scene_entity::set_local_bounds(const bounding_volume& bounds) {
  local_bounds = bounds;
  mark_moved();
}

void rl_scene_entity::copy_entity_fields(const rl_scene_entity& source) {
  transform = source.transform;
  // The dirty bit comes along with the world bounds below, so the copied bounds count as up to
  // date only if the source's did.
  flags = source.flags;
  render_flags = source.render_flags;
  depth = source.depth;
  world_bounds = source.world_bounds;
  local_bounds = source.local_bounds;
  layer_mask = source.layer_mask;
  distance = source.distance;
  visibility_list = source.visibility_list;
  kind = source.kind;
  visible_stamp = source.visible_stamp;
  note_change();
}

void rl_scene_entity_refresh_world_bounds(rl_scene_entity* entity) {
  vector3 min, max, world_min, world_max;
  bounding_volume_to_bbox(entity->local_bounds, min, max);
  // The new box encloses the turned one and can grow: half extents (1, 1, 0) turned 45 degrees
  // about z become about (1.41, 1.41, 0), and the radius goes from 1.41 to 2.
  bbox_transform_min_max(world_min, world_max, min, max, entity->transform.orientation, entity->transform.position);
  bbox_to_bounding_volume(world_min, world_max, entity->world_bounds);
  entity->flags = static_cast<uint16_t>(entity->flags & ~RL_ENTITY_BOUNDS_DIRTY);
  entity->note_change();
}

void vector3_transform_by_matrix43(vector3& out, const vector3& point, const matrix43& m) {
  out = vector3_to_world(point, m);
}
