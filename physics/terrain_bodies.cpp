/*
 * Fills creation records for fixed bodies that use a registry shape and passes them to
 * physkit_rigid_body_create, whose handle the caller must release. Terrain keeps the default
 * surface values, while static objects bring their own materials and mass data.
 */
#include "physics/terrain_bodies.h"

#include "physics/collision_filter.h"
#include "physics/rigid_body.h"

namespace {

// The fixed registry-shape body on layer 2, group 1 that both kinds start from.
physkit_body_create_info fixed_info(int shape, const vector3& position, const matrix33& orientation, object* owner) {
  physkit_body_create_info info;
  // Has to come before the assignments below, which replace some of the defaults it writes.
  physkit_body_init_defaults(&info);
  info.filter_info = collision_filter_make(2, 1);
  info.position = position;
  info.orientation = orientation;
  info.owner = owner;
  info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY_7;
  info.shape_index = shape;
  info.quality_type = 1;
  info.motion_type = 7;
  return info;
}

}  // namespace

body_handle physics_terrain_body_create(int shape, const vector3& position, object* owner) {
  // Catches SHAPE_INDEX_NONE from a failed registration.
  if (shape < 0) return BODY_NONE;
  return physkit_rigid_body_create(fixed_info(shape, position, matrix33{}, owner));
}

body_handle physics_static_object_body_create(int shape, const vector3& position, const matrix33& orientation,
                                              object* owner, uint8_t material, uint8_t effect_material) {
  if (shape < 0) return BODY_NONE;
  physkit_body_create_info info = fixed_info(shape, position, orientation, owner);
  info.mass = 1.0f;
  info.friction = 1.0f;
  info.restitution = 0.0f;
  info.inertia = matrix33{};
  info.center_of_mass = {};
  // 0x1d is 0x01 + 0x04 + 0x08 + 0x10: explicit mass, deferred, no activation and flag 10, without
  // the offset box.
  info.flags |= 0x1d;
  info.material_a = material;
  info.material_b = effect_material;
  return physkit_rigid_body_create(info);
}

void physics_body_mark_ground(body_handle body, uintptr_t value) {
  // The first value stays; marking the body again changes nothing.
  if (body != BODY_NONE && !physkit_entity_has_property(body, PHYSICS_PROPERTY_GROUND))
    physkit_entity_add_property(body, PHYSICS_PROPERTY_GROUND, value);
}
