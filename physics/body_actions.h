#pragma once
// The constant-acceleration action and the constraint operations on bodies. Constraint instances
// are the kit's constraint ids (generations included: a removed one reads as none); the caller
// owns the instance a create returns and gives it back with physkit_constraint_remove.

#include <cstdint>

#include "base/matrix.h"
#include "physics/body.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_constraint.h"

// Force = acceleration x mass on its body every step, activating it.
class physkit_const_accl_action : public kit_action {
 public:
  physkit_const_accl_action(kit_object_id body, const vector3& acceleration)
      : kit_action(body), acceleration{acceleration.x, acceleration.y, acceleration.z, 0.0f} {}
  void apply(kit_world* world, float step_length) override;
  kit_action* clone(kit_object_id body) const override;
  // Dropped with its body: the body's property 15 goes with it.
  void body_removed(kit_world* world) override;
  float acceleration[4];
};

// Adds to the body's action (property 15), removing it when the sum's squared length falls below
// 0.001; otherwise makes one. Nothing when the body is not in the world.
void physkit_body_add_acceleration(body_handle body, const vector3& acceleration);
// Makes the body's constant acceleration exactly `acceleration` in place of any earlier one.
void physkit_body_set_constant_acceleration(body_handle body, const vector3& acceleration);
// The body's action, or null.
physkit_const_accl_action* physkit_body_acceleration(body_handle body);

// ---- constraints ----
using physkit_constraint = kit_constraint_id;
constexpr physkit_constraint PHYSKIT_NO_CONSTRAINT = KIT_NO_CONSTRAINT;

// Joins A and B with the data (world space; breakable above a threshold over 0) at priority 1,
// flushing pending body adds first when either body is not yet in the world.
physkit_constraint physkit_constraint_create(const kit_constraint_info& data, body_handle a, body_handle b,
                                             float breaking_threshold);
physkit_constraint physkit_constraint_create_ball_socket(body_handle a, body_handle b, const vector3& pivot,
                                                         float breaking_threshold);
// Without limits the angles are -1e14 and 1e14; the motor is off.
physkit_constraint physkit_constraint_create_hinge(body_handle a, body_handle b, const vector3& pivot,
                                                   const vector3& axis, bool has_limits, float min_angle,
                                                   float max_angle, float breaking_threshold);
// The pivot is A's position.
physkit_constraint physkit_constraint_create_prismatic(body_handle a, body_handle b, const vector3& axis,
                                                       float min_distance, float max_distance,
                                                       float breaking_threshold);
struct physkit_ragdoll_limits {
  float plane_min = 0.0f;
  float cone_angle = 0.0f;
  float twist_min = 0.0f;
  float twist_max = 0.0f;
  vector3 pivot;
  vector3 twist_axis;
  vector3 plane_axis;
};
// The two further limits: the plane maximum and the friction.
physkit_constraint physkit_constraint_create_ragdoll(body_handle a, body_handle b, const physkit_ragdoll_limits& limits,
                                                     float plane_max, float max_friction, float breaking_threshold);
// The data kind, unwrapped from the breakable wrapper; -1 for none.
int physkit_constraint_get_data(physkit_constraint instance);
// The pivot (kept in A's frame) in world space, for ball-and-socket, limited hinge, prismatic and
// ragdoll data; false for other kinds.
bool physkit_constraint_world_pivot(vector3* out, physkit_constraint instance);
// The same joint between new bodies at the old world pivot (axes kept in A's frame turn with the
// new A). The kit binds the instance in place, so the answer is the same instance;
// PHYSKIT_NO_CONSTRAINT for other kinds or missing bodies.
physkit_constraint physkit_constraint_rebind(physkit_constraint instance, body_handle a, body_handle b);
void physkit_constraint_remove(physkit_constraint instance);
// Limited hinges, kind 3 data and prismatics.
void physkit_constraint_set_friction(physkit_constraint instance, float value);
// Hinge or prismatic without a motor: a velocity motor of force limits +-(force x 10,000).
void physkit_constraint_add_motor(physkit_constraint instance, float target_velocity, float force);
void physkit_constraint_set_motor(physkit_constraint instance, float force, float target);
void physkit_constraint_remove_motor(physkit_constraint instance);
bool physkit_constraint_has_motor(physkit_constraint instance);
