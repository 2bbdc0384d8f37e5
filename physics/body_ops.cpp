// The table of small body operations, the property operations, the inertia helpers and the copy
// helpers. Every handle is checked: 0, -1 and gone bodies read as none.
#include <cmath>

#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }
vector3 gv(const kit_vec3& v) { return {v.x, v.y, v.z}; }

// Every body call below passes through this test before the handle reaches the kit.
bool live(body_handle body) { return physkit_body_is_valid(body); }

// The looser test for the property calls, which take phantoms as well as bodies.
bool is_world_object(kit_object_id entity) { return entity != 0 && kit_object_is_valid(entity); }

// The world re-filters the object when it is in one.
void refilter(kit_object_id entity, int mode) {
  // An object that is in no world has no pairs to filter, so this does nothing for it.
  kit_world* world = kit_object_world(entity);
  if (world) kit_world_update_filter(world, entity, mode, KIT_FILTER_COLLECTIONS_IGNORE);
}

}  // namespace

// On false, neither output has been written.
bool physkit_body_get_transform(body_handle body, vector3* position, matrix33* orientation) {
  kit_transform t;
  if (!live(body) || !kit_body_get_transform(body, &t)) return false;
  transform_from_kit(t, position, orientation);
  return true;
}

void physkit_body_set_transform(body_handle body, const vector3& position, const matrix33& orientation) {
  // The kit refuses a non-finite position or an invalid rotation and leaves the body as it is.
  if (live(body)) kit_body_set_transform(body, transform_to_kit(position, orientation));
}

void physkit_body_set_position(body_handle body, const vector3& position) {
  if (live(body)) kit_body_set_position(body, kv(position));
}

void physkit_body_set_rotation(body_handle body, const matrix33& orientation) {
  // The kit takes this rotation as a quaternion, while the full transform above passes it as a
  // matrix.
  if (live(body)) kit_body_set_rotation(body, rotation_to_kit_quat(orientation));
}

vector3 physkit_body_get_linear_velocity(body_handle body) {
  // A gone body reads as standing still, so a zero answer does not prove that the body exists.
  return live(body) ? gv(kit_body_linear_velocity(body)) : vector3{};
}

vector3 physkit_body_get_angular_velocity(body_handle body) {
  return live(body) ? gv(kit_body_angular_velocity(body)) : vector3{};
}

bool physkit_body_shape_bbox_at(body_handle body, const vector3& position, const matrix33& orientation, vector3* min,
                                vector3* max) {
  kit_vec3 a, b;
  // min and max keep their old values on false.
  if (!live(body) || !kit_body_get_shape_aabb_at(body, transform_to_kit(position, orientation), &a, &b)) return false;
  *min = gv(a);
  *max = gv(b);
  return true;
}

vector3 physkit_body_get_point_velocity(body_handle body, const vector3& point) {
  return live(body) ? gv(kit_body_point_velocity(body, kv(point))) : vector3{};
}

void physkit_body_set_linear_velocity(body_handle body, const vector3& velocity) {
  if (live(body)) kit_body_set_linear_velocity(body, kv(velocity));
}

void physkit_body_set_angular_velocity(body_handle body, const vector3& velocity) {
  if (live(body)) kit_body_set_angular_velocity(body, kv(velocity));
}

void physkit_body_apply_linear_impulse(body_handle body, const vector3& impulse) {
  if (live(body)) kit_body_apply_linear_impulse(body, kv(impulse));
}

void physkit_body_apply_angular_impulse(body_handle body, const vector3& impulse) {
  if (live(body)) kit_body_apply_angular_impulse(body, kv(impulse));
}

void physkit_body_apply_point_impulse(body_handle body, const vector3& impulse, const vector3& point) {
  if (live(body)) kit_body_apply_point_impulse(body, kv(impulse), kv(point));
}

// The impulse is the wanted change times the mass: a change of 2 on a body of mass 5 needs an
// impulse of 10. For a gone body the mass reads 0 and the impulse call drops out as well.
void physkit_body_apply_velocity_change(body_handle body, const vector3& change) {
  physkit_body_apply_linear_impulse(body, change * physkit_body_get_mass(body));
}

// Away from the center of mass, the same impulse also sets the body spinning.
void physkit_body_apply_point_velocity_change(body_handle body, const vector3& change, const vector3& point) {
  physkit_body_apply_point_impulse(body, change * physkit_body_get_mass(body), point);
}

void physkit_body_activate(body_handle body) {
  if (live(body)) kit_body_activate(body);
}

bool physkit_body_is_active(body_handle body) { return live(body) && kit_body_is_active(body); }

float physkit_body_get_mass(body_handle body) { return live(body) ? kit_body_mass(body) : 0.0f; }

bool physkit_body_get_mass_properties(body_handle body, vector3* center_of_mass, float* mass, matrix33* inertia) {
  kit_vec3 c;
  kit_matrix3 i;
  // On false, center_of_mass and inertia are untouched. No such promise holds for mass, whose
  // pointer goes straight to the kit.
  if (!live(body) || !kit_body_get_mass_properties(body, &c, mass, &i)) return false;
  *center_of_mass = gv(c);
  kit_rotation_to_matrix33(i, *inertia);
  return true;
}

void physkit_body_set_mass_properties(body_handle body, const vector3& center_of_mass, float mass,
                                      const matrix33& inertia) {
  // Fixed bodies keep the mass properties they have; the call passes over them silently.
  if (!live(body) || kit_body_motion_type(body) == KIT_MOTION_FIXED) return;
  kit_body_set_mass_properties(body, kv(center_of_mass), mass, kit_rotation_from_matrix33(inertia));
}

uint8_t physkit_body_get_motion_type(body_handle body) { return live(body) ? kit_body_motion_type(body) : 0; }

void physkit_body_set_motion_type(body_handle body, uint8_t motion_type) {
  // The kit keeps the activation and re-filters the body's pairs itself.
  if (live(body)) kit_body_set_motion_type(body, motion_type);
}

// A gone body counts as movable, so a caller that needs a real body must test the handle
// separately.
bool physkit_body_is_movable(body_handle body) {
  if (!live(body)) return true;
  uint8_t type = kit_body_motion_type(body);
  return type != KIT_MOTION_KEYFRAMED && type != KIT_MOTION_FIXED;
}

collision_filter_info physkit_body_get_filter_info(body_handle body) {
  return live(body) ? kit_object_filter_info(body) : COLLISION_INFO_DEFAULT_BODY;
}

// Used in pairs: the first call, with restore false, saves the body's filter and puts the default
// in its place; the second, with restore true, puts the saved one back. A body already at the
// default leaves saved unwritten, so the caller must give it a sensible value beforehand.
void physkit_body_swap_filter_info(collision_filter_info* saved, body_handle body, bool restore) {
  if (!live(body)) return;
  collision_filter_info now = kit_object_filter_info(body);
  if (restore) {
    if (now != *saved) kit_object_set_filter_info(body, *saved);
  } else if (now != COLLISION_INFO_DEFAULT_BODY) {
    *saved = now;
    kit_object_set_filter_info(body, COLLISION_INFO_DEFAULT_BODY);
  }
  // Runs even when the filter info did not change, so each call on a live body costs a full check
  // of its pairs.
  refilter(body, KIT_FILTER_UPDATE_FULL_CHECK);
}

kit_shape* physkit_body_get_shape(body_handle body) { return live(body) ? kit_body_shape(body) : nullptr; }

void physkit_body_shape_changed(body_handle body) {
  if (live(body)) kit_body_shape_changed(body);
}

void physkit_phantom_update_filter(kit_object_id phantom) {
  if (is_world_object(phantom)) refilter(phantom, KIT_FILTER_UPDATE_DISABLE_ONLY);
}

// ---- inertia helpers ----

void box_inertia_diagonal(vector3* center, matrix33* inertia, const vector3& a, const vector3& b, float mass) {
  *center = vector3{};
  // The two corners may come in either order, since only squares of the difference are used. Mass
  // 12 with corners (1, 2, 3) and (-1, -2, -3) gives d = (2, 4, 6), k = 1 and a diagonal of 52,
  // 40, 20.
  vector3 d = a - b;
  float k = mass / 12.0f;
  *inertia =
      matrix33{vector3{k * (d.y * d.y + d.z * d.z), 0.0f, 0.0f}, vector3{0.0f, k * (d.x * d.x + d.z * d.z), 0.0f},
               vector3{0.0f, 0.0f, k * (d.x * d.x + d.y * d.y)}};
}

void sphere_inertia_diagonal(vector3* center, matrix33* inertia, float radius, float mass) {
  *center = vector3{};
  // A solid sphere's inertia is two fifths of mass times radius squared: mass 10 and radius 0.5
  // give 1.
  float i = 0.4f * mass * radius * radius;
  *inertia = matrix33{vector3{i, 0.0f, 0.0f}, vector3{0.0f, i, 0.0f}, vector3{0.0f, 0.0f, i}};
}

void inertia_clamp(matrix33* inertia, float min_length, float min_diagonal) {
  // These point into the matrix itself, so the raised values are in place when the length is
  // taken.
  float* diagonal[3] = {&inertia->right.x, &inertia->up.y, &inertia->forward.z};
  for (float* d : diagonal) {
    if (*d < min_diagonal) *d = min_diagonal;
  }
  // The length is that of the diagonal alone, after the minimum was applied. With minimum 1 and
  // min_length 6, a diagonal of (0.1, 2, 2) becomes (1, 2, 2), whose length is 3, and is then
  // doubled to (2, 4, 4).
  float length = std::sqrt(*diagonal[0] * *diagonal[0] + *diagonal[1] * *diagonal[1] + *diagonal[2] * *diagonal[2]);
  // The test against 0 avoids a division by zero. The scale is above 1 here, so a positive
  // diagonal minimum still holds afterwards.
  if (length < min_length && length > 0.0f) {
    float scale = min_length / length;
    // Whole rows are scaled, so the terms off the diagonal grow in step with it.
    inertia->right *= scale;
    inertia->up *= scale;
    inertia->forward *= scale;
  }
}

// ---- properties ----

bool physkit_entity_has_property(kit_object_id entity, uint32_t key) {
  return is_world_object(entity) && kit_object_has_property(entity, key);
}

void physkit_entity_add_property(kit_object_id entity, uint32_t key, uint64_t value) {
  if (is_world_object(entity)) kit_object_add_property(entity, key, value);
}

void physkit_entity_remove_property(kit_object_id entity, uint32_t key) {
  if (is_world_object(entity)) kit_object_remove_property(entity, key);
}

// A gone object reads as 0, which a stored 0 looks just like; physkit_entity_get_property_or lets
// the caller choose the answer for a missing value.
uint64_t physkit_entity_get_property(kit_object_id entity, uint32_t key) {
  return is_world_object(entity) ? kit_object_get_property(entity, key) : 0;
}

uint32_t physkit_entity_get_property_or(kit_object_id entity, uint32_t key, uint32_t fallback) {
  uint64_t value = 0;
  // Only the low 32 bits are returned, so this does not suit properties that hold pointers.
  return is_world_object(entity) && kit_object_find_property(entity, key, &value) ? static_cast<uint32_t>(value)
                                                                                  : fallback;
}

object* physkit_entity_get_owner(kit_object_id entity) {
  return is_world_object(entity) ? physics_entity_owner(entity) : nullptr;
}

void physkit_entity_set_ignore_object(kit_object_id entity, uint32_t handle) {
  if (!is_world_object(entity)) return;
  // The property changes before the re-filter, so the pairs are judged with the new value in
  // place; clearing keeps the same order.
  kit_object_add_property(entity, PHYSICS_PROPERTY_IGNORE_OBJECT, handle);
  refilter(entity, KIT_FILTER_UPDATE_FULL_CHECK);
}

void physkit_entity_clear_ignore_object(kit_object_id entity) {
  if (!is_world_object(entity)) return;
  kit_object_remove_property(entity, PHYSICS_PROPERTY_IGNORE_OBJECT);
  refilter(entity, KIT_FILTER_UPDATE_DISABLE_ONLY);
}

bool physkit_entity_has_ignore_object(kit_object_id entity) {
  return physkit_entity_has_property(entity, PHYSICS_PROPERTY_IGNORE_OBJECT);
}

// ---- copy helpers ----

void physkit_vector4_set(float out[4], const vector3& in) {
  out[0] = in.x;
  out[1] = in.y;
  out[2] = in.z;
  out[3] = 0.0f;
}

void transform_copy(const vector3& in_position, const matrix33& in_orientation, vector3& out_position,
                    matrix33& out_orientation) {
  out_position = in_position;
  out_orientation = in_orientation;
}

// The reverse of transform_to_kit.
void transform_from_kit(const kit_transform& in, vector3* position, matrix33* orientation) {
  *position = gv(in.translation);
  kit_rotation_to_matrix33(in.rotation, *orientation);
}

kit_transform transform_to_kit(const vector3& position, const matrix33& orientation) {
  kit_transform t;
  t.rotation = kit_rotation_from_matrix33(orientation);
  t.translation = kv(position);
  return t;
}

kit_quat rotation_to_kit_quat(const matrix33& orientation) { return kit_quat_from_matrix33(orientation); }

kit_quat rotation_conjugate_quat(const matrix33& orientation) {
  kit_quat q = kit_quat_from_matrix33(orientation);
  // Negating w alone gives the conjugate with all four signs flipped, and a quaternion and its
  // negative are the same rotation, so this is the inverse turn. A quarter turn about z, (0, 0,
  // 0.707, 0.707), becomes (0, 0, 0.707, -0.707), a quarter turn back.
  q.w = -q.w;
  return q;
}
