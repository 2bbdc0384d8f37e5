#pragma once
// Rigid bodies of the physics kit. A body is a world object (kit_system.h: reference count, filter
// info, properties) made from one creation record; it exists outside any world until added.
//
// A body's transform is the transform of its own frame. The centre of mass may lie away from the
// frame's origin and the inertia may be any symmetric matrix; linear velocity is the centre of
// mass's. Fixed and keyframed bodies keep the mass properties of their dynamic motion, so a body
// can be switched between motion types and back without losing them. Operations on a stale id do
// nothing and return false, zero or the stated default.

#include <cstdint>

#include "platform/physics/kit_types.h"

struct kit_shape;

struct kit_body_info {
  kit_shape* shape = nullptr;  // required; the body takes its own reference
  uint32_t filter_info = 0;
  kit_vec3 position;
  kit_quat rotation;
  kit_vec3 linear_velocity;
  kit_vec3 angular_velocity;
  float mass = 1.0f;
  kit_vec3 center_of_mass;      // in the body's frame
  kit_matrix3 inertia;          // about the centre of mass, in the body's frame; symmetric
  float linear_damping = 0.0f;  // shares per second; 1 or more stops the motion each step
  float angular_damping = 0.05f;
  float friction = 0.5f;
  float restitution = 0.4f;
  float max_linear_velocity = 200.0f;  // clamped after every solve
  float max_angular_velocity = 200.0f;
  uint8_t motion_type = KIT_MOTION_DYNAMIC;
  int quality_type = KIT_QUALITY_DEFAULT;
  int solver_deactivation = KIT_DEACTIVATION_LOW;
  int8_t auto_remove_level = 0;
};

// A body holding one reference, or KIT_NO_OBJECT with a reason: no shape, an unknown motion type,
// a non-finite or invalid transform, a mass at or below 0, an inertia that is not symmetric with
// principal moments of at least 0 (a zero moment locks turning about its axis), or a full object
// table.
kit_object_id kit_body_create(const kit_body_info& info);

// ---- transform ----
bool kit_body_get_transform(kit_object_id body, kit_transform* out);
// Refuse a non-finite position or a rotation that is not a valid rotation (nothing changes), and a
// move from a hook that runs while the world walks its pairs (contact hooks; post-collide may).
bool kit_body_set_transform(kit_object_id body, const kit_transform& transform);
bool kit_body_set_position(kit_object_id body, const kit_vec3& position);
bool kit_body_set_rotation(kit_object_id body, const kit_quat& rotation);
kit_quat kit_body_rotation(kit_object_id body);
kit_vec3 kit_body_position(kit_object_id body);
// The centre of mass in world space.
kit_vec3 kit_body_center_of_mass_world(kit_object_id body);
// The body's transform before its last step and now, blended by the fraction (0 = before).
bool kit_body_get_interpolated_transform(kit_object_id body, float fraction, kit_transform* out);

// ---- velocities and impulses (the setters and impulses activate the body) ----
kit_vec3 kit_body_linear_velocity(kit_object_id body);
kit_vec3 kit_body_angular_velocity(kit_object_id body);
// linear velocity + angular velocity x (point - centre of mass).
kit_vec3 kit_body_point_velocity(kit_object_id body, const kit_vec3& point);
bool kit_body_set_linear_velocity(kit_object_id body, const kit_vec3& velocity);
bool kit_body_set_angular_velocity(kit_object_id body, const kit_vec3& velocity);
bool kit_body_apply_linear_impulse(kit_object_id body, const kit_vec3& impulse);
bool kit_body_apply_angular_impulse(kit_object_id body, const kit_vec3& impulse);
bool kit_body_apply_point_impulse(kit_object_id body, const kit_vec3& impulse, const kit_vec3& point);

// ---- activation ----
bool kit_body_activate(kit_object_id body);
// Fixed bodies are never active.
bool kit_body_is_active(kit_object_id body);

// ---- mass and motion ----
float kit_body_mass(kit_object_id body);
bool kit_body_get_mass_properties(kit_object_id body, kit_vec3* center_of_mass, float* mass, kit_matrix3* inertia);
// Stored also for fixed and keyframed bodies, to take effect when the body moves again.
bool kit_body_set_mass_properties(kit_object_id body, const kit_vec3& center_of_mass, float mass,
                                  const kit_matrix3& inertia);
uint8_t kit_body_motion_type(kit_object_id body);
// Keeps the transform and the activation (a body active before is active after, one asleep stays
// asleep; a fixed body remembers what it was) and re-filters the body's pairs in its world. Allowed
// inside the step's hooks.
bool kit_body_set_motion_type(kit_object_id body, uint8_t motion_type);
bool kit_body_is_movable(kit_object_id body);

// ---- material, damping, limits, quality ----
float kit_body_friction(kit_object_id body);
bool kit_body_set_friction(kit_object_id body, float friction);
float kit_body_restitution(kit_object_id body);
bool kit_body_set_restitution(kit_object_id body, float restitution);
// Damping is the share of the velocity lost per second (v x (1 - d)^t). Set here, a value of 1 or
// more damps as strongly as a body can be damped without being stopped dead; at creation 1 or
// more stops that motion each step (ragdoll parts use it for their turning).
float kit_body_linear_damping(kit_object_id body);
float kit_body_angular_damping(kit_object_id body);
bool kit_body_set_damping(kit_object_id body, float linear, float angular);
bool kit_body_set_max_velocities(kit_object_id body, float linear, float angular);
int kit_body_quality_type(kit_object_id body);
bool kit_body_set_quality_type(kit_object_id body, int quality_type);
int8_t kit_body_auto_remove_level(kit_object_id body);
bool kit_body_set_auto_remove_level(kit_object_id body, int8_t level);

// ---- shape ----
kit_shape* kit_body_shape(kit_object_id body);
// The body's current box (grown by the kit's collision margins).
bool kit_body_get_aabb(kit_object_id body, kit_vec3* min, kit_vec3* max);
// The box of the body's shape if the body stood at the transform.
bool kit_body_get_shape_aabb_at(kit_object_id body, const kit_transform& transform, kit_vec3* min, kit_vec3* max);
// Gives the body another shape (taking a reference, dropping the old one) and re-collides it.
bool kit_body_set_shape(kit_object_id body, kit_shape* shape);
// Drops the body's cached contacts and re-collides it after its shape's children changed.
bool kit_body_shape_changed(kit_object_id body);
