#pragma once
// Rigid bodies of the physics world layer: the creation record with its defaults, creation from a
// shape kind, the world-object properties through which collision code finds the game's objects,
// and the table of small body operations the rest of the program calls. Every operation taking a
// body handle does nothing and answers 0, false or the stated default for a handle of 0, -1 or a
// body that is gone.

#include <cstdint>

#include "base/matrix.h"
#include "physics/body.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_types.h"

class object;
struct kit_shape;

// ---- the creation record ----
constexpr uint32_t PHYSKIT_BODY_EXPLICIT_MASS = 0x01;
constexpr uint32_t PHYSKIT_BODY_OFFSET_BOX = 0x02;
constexpr uint32_t PHYSKIT_BODY_DEFERRED = 0x04;
constexpr uint32_t PHYSKIT_BODY_NO_ACTIVATE = 0x08;
constexpr uint32_t PHYSKIT_BODY_FLAG_10 = 0x10;  // set by physkit_body_create_fixed; read by nothing here

constexpr int PHYSKIT_SHAPE_KIND_SPHERE = 1;
constexpr int PHYSKIT_SHAPE_KIND_CAPSULE = 2;
constexpr int PHYSKIT_SHAPE_KIND_BOX = 3;
constexpr int PHYSKIT_SHAPE_KIND_REGISTRY = 4;
constexpr int PHYSKIT_SHAPE_KIND_GIVEN = 5;         // borrowed
constexpr int PHYSKIT_SHAPE_KIND_GIVEN_HANDED = 6;  // the record's reference is handed over
constexpr int PHYSKIT_SHAPE_KIND_REGISTRY_7 = 7;
constexpr int PHYSKIT_SHAPE_KIND_REGISTRY_FIXED = 8;  // only property 0 is set
constexpr int PHYSKIT_SHAPE_KIND_CYLINDER = 9;

// Body properties (keys of the kit's per-object lists) beyond those of collision_filter.h.
constexpr uint32_t PHYSICS_PROPERTY_MATERIAL_A = 3;
constexpr uint32_t PHYSICS_PROPERTY_MATERIAL_B = 4;
constexpr uint32_t PHYSICS_PROPERTY_VEHICLE_PART = 5;
constexpr uint32_t PHYSICS_PROPERTY_PUSHED_BY_CHARACTER = 9;
constexpr uint32_t PHYSICS_PROPERTY_NO_REGION_LEAVE = 10;
constexpr uint32_t PHYSICS_PROPERTY_NO_REGION_ENTER = 11;
constexpr uint32_t PHYSICS_PROPERTY_GROUND = 14;
constexpr uint32_t PHYSICS_PROPERTY_ACCELERATION = 15;
// An item's body kind (the record's item_kind), present only when not 0.
constexpr uint32_t PHYSICS_PROPERTY_ITEM_KIND = 16;

// A region callback: (the region body's owner, the other body's owner); either may be null.
using physkit_region_callback = void (*)(object* region_owner, object* other);

struct physkit_body_create_info {
  collision_filter_info filter_info = 0;
  vector3 position;
  matrix33 orientation;
  vector3 box_size;  // full edge lengths
  vector3 point_a;
  vector3 point_b;
  float radius = 0.0f;
  float angular_damping = 0.0f;
  float linear_damping = 0.0f;
  float max_angular_velocity = 0.0f;
  float max_linear_velocity = 0.0f;
  float mass = 0.0f;
  float friction = 0.0f;
  float restitution = 0.0f;
  object* owner = nullptr;
  matrix33 inertia;  // with PHYSKIT_BODY_EXPLICIT_MASS
  vector3 center_of_mass;
  uint32_t flags = 0;
  vector3 box_offset;  // with PHYSKIT_BODY_OFFSET_BOX
  matrix33 box_rotation;
  int32_t shape_index = -1;  // kinds 4, 7, 8
  int32_t quality_type = 0;
  int32_t solver_deactivation = 0;
  int32_t motion_type = 0;
  kit_shape* shape = nullptr;  // kinds 5, 6
  physkit_region_callback region_enter = nullptr;
  physkit_region_callback region_leave = nullptr;
  int32_t shape_kind = 0;
  uint8_t material_a = 0;
  uint8_t material_b = 0;
  int8_t auto_remove_level = 0;
  // What kind of item owns the body: 0 plain (and preplaced items, ammo boxes), 2 salvage, 3 a
  // weapon. Kept as the body's property PHYSICS_PROPERTY_ITEM_KIND when not 0.
  uint8_t item_kind = 0;
};

// The defaults: layer 22 group 6, damping 0.05 / 0.01, velocity limits 4 and 100, mass 1,
// friction 0.5, restitution 0.05, no owner, flags PHYSKIT_BODY_DEFERRED while the world steps,
// registry index -1, quality 3, deactivation 2, dynamic, no shape or callbacks, kind 0, the
// destruction materials' default ids, auto-remove level 0, item kind 0. Other fields are left as they are.
void physkit_body_init_defaults(physkit_body_create_info* info);
// A body added to the world (through the pending list when deferred); BODY_NONE with a reason for
// an invalid shape kind, or when the kit refuses the body (also for a registry index without a
// shape: the kit holds no body without one). The handle holds the caller's reference: give it
// back with physkit_rigid_body_release.
body_handle physkit_rigid_body_create(const physkit_body_create_info& info);
// A fixed body (kind 8, layer 24 when `flagged`, else 23) of a registry shape, owned by the
// provider, its box size the provider's bounding box.
body_handle physkit_body_create_fixed(int shape_index, object* provider, bool flagged);
// Takes the body out of the world (deferred during the step), ends its region and drops the
// caller's reference.
void physkit_rigid_body_release(body_handle body);
// Region bodies made while the world steps are added at the next flush; their volumes start then.
void physkit_regions_attach_pending();
// True for a live body (not a phantom).
bool physkit_body_is_valid(body_handle body);

// ---- body operations ----
bool physkit_body_get_transform(body_handle body, vector3* position, matrix33* orientation);
// Nothing for a non-finite position or an orientation that is not a rotation.
void physkit_body_set_transform(body_handle body, const vector3& position, const matrix33& orientation);
void physkit_body_set_position(body_handle body, const vector3& position);
void physkit_body_set_rotation(body_handle body, const matrix33& orientation);
vector3 physkit_body_get_linear_velocity(body_handle body);
vector3 physkit_body_get_angular_velocity(body_handle body);
// The box of the body's shape placed there; false without a shape.
bool physkit_body_shape_bbox_at(body_handle body, const vector3& position, const matrix33& orientation, vector3* min,
                                vector3* max);
vector3 physkit_body_get_point_velocity(body_handle body, const vector3& point);
void physkit_body_set_linear_velocity(body_handle body, const vector3& velocity);
void physkit_body_set_angular_velocity(body_handle body, const vector3& velocity);
void physkit_body_apply_linear_impulse(body_handle body, const vector3& impulse);
void physkit_body_apply_angular_impulse(body_handle body, const vector3& impulse);
void physkit_body_apply_point_impulse(body_handle body, const vector3& impulse, const vector3& point);
void physkit_body_apply_velocity_change(body_handle body, const vector3& change);
void physkit_body_apply_point_velocity_change(body_handle body, const vector3& change, const vector3& point);
void physkit_body_activate(body_handle body);
bool physkit_body_is_active(body_handle body);
// Keyframed and fixed bodies answer the mass of their stored dynamic motion; 0 without a body.
float physkit_body_get_mass(body_handle body);
bool physkit_body_get_mass_properties(body_handle body, vector3* center_of_mass, float* mass, matrix33* inertia);
// Nothing for fixed bodies.
void physkit_body_set_mass_properties(body_handle body, const vector3& center_of_mass, float mass,
                                      const matrix33& inertia);
uint8_t physkit_body_get_motion_type(body_handle body);
void physkit_body_set_motion_type(body_handle body, uint8_t motion_type);
// False for keyframed and fixed bodies; true otherwise, also without a body.
bool physkit_body_is_movable(body_handle body);
// The default info (layer 22, group 6) without a body.
collision_filter_info physkit_body_get_filter_info(body_handle body);
// restore: put the saved info back when it differs. Else save a non-default info in the slot and
// give the body the default. Then the world re-filters the body.
void physkit_body_swap_filter_info(collision_filter_info* saved, body_handle body, bool restore);
kit_shape* physkit_body_get_shape(body_handle body);
void physkit_body_shape_changed(body_handle body);
void physkit_phantom_update_filter(kit_object_id phantom);

// ---- inertia helpers ----
void box_inertia_diagonal(vector3* center, matrix33* inertia, const vector3& a, const vector3& b, float mass);
void sphere_inertia_diagonal(vector3* center, matrix33* inertia, float radius, float mass);
// Each diagonal entry raised to `min_diagonal`; then all nine scaled up when the diagonal's length
// is below `min_length`.
void inertia_clamp(matrix33* inertia, float min_length, float min_diagonal);

// ---- properties of kit world objects (bodies and phantoms) ----
bool physkit_entity_has_property(kit_object_id entity, uint32_t key);
// Only when absent.
void physkit_entity_add_property(kit_object_id entity, uint32_t key, uint64_t value);
void physkit_entity_remove_property(kit_object_id entity, uint32_t key);
uint64_t physkit_entity_get_property(kit_object_id entity, uint32_t key);
uint32_t physkit_entity_get_property_or(kit_object_id entity, uint32_t key, uint32_t fallback);
object* physkit_entity_get_owner(kit_object_id entity);
void physkit_entity_set_ignore_object(kit_object_id entity, uint32_t handle);
void physkit_entity_clear_ignore_object(kit_object_id entity);
bool physkit_entity_has_ignore_object(kit_object_id entity);

// ---- copy helpers ----
inline void vector3_copy(const vector3& in, vector3& out) { out = in; }
void physkit_vector4_set(float out[4], const vector3& in);
void transform_copy(const vector3& in_position, const matrix33& in_orientation, vector3& out_position,
                    matrix33& out_orientation);
void transform_from_kit(const kit_transform& in, vector3* position, matrix33* orientation);
kit_transform transform_to_kit(const vector3& position, const matrix33& orientation);
// The kit's rotation quaternion of a game orientation, and the conjugate (w negated) of that.
kit_quat rotation_to_kit_quat(const matrix33& orientation);
kit_quat rotation_conjugate_quat(const matrix33& orientation);
