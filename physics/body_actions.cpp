/*
 * Gives bodies a steady acceleration and joins pairs of them with constraints, both through the
 * physics kit. A body's acceleration lives in one action that is held twice: by the world, which
 * steps it, and by a property on the body, which finds it again, so the two must change together.
 * The typed constraint makers fill in a kit info and pass it to physkit_constraint_create, which
 * does the shared checks and reports a refusal. Later calls work from the constraint id alone and
 * read the info back from the kit, so an id without info changes nothing.
 */
#include "physics/body_actions.h"

#include "base/message.h"
#include "physics/physics_membership.h"
#include "physics/physics_world_state.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

kit_vec3 kv(const vector3& v) { return {v.x, v.y, v.z}; }

constexpr float MOTOR_FORCE_SCALE = 10000.0f;
// Limits this wide stand in for no limit, so a free hinge can still be made as a limited one.
constexpr float UNLIMITED_ANGLE = 1e14f;

// The instance's info; false for a missing instance.
bool info_of(physkit_constraint instance, kit_constraint_info* out) {
  return instance != PHYSKIT_NO_CONSTRAINT && kit_constraint_get_info(instance, out);
}

// Plain hinges are left out, and since a rebind needs the world pivot, they cannot be rebound
// either.
bool has_world_pivot(int kind) {
  return kind == KIT_CONSTRAINT_BALL_AND_SOCKET || kind == KIT_CONSTRAINT_LIMITED_HINGE ||
         kind == KIT_CONSTRAINT_PRISMATIC || kind == KIT_CONSTRAINT_RAGDOLL;
}

bool takes_motor(int kind) {
  return kind == KIT_CONSTRAINT_HINGE || kind == KIT_CONSTRAINT_LIMITED_HINGE || kind == KIT_CONSTRAINT_PRISMATIC;
}

}  // namespace

// ---- the constant-acceleration action ----

void physkit_const_accl_action::apply(kit_world*, float step_length) {
  float mass = kit_body_mass(body_);
  // A sleeping body is woken first, so that the impulse below moves it.
  kit_body_activate(body_);
  // Multiplying by the mass cancels the kit's division by it: with mass 10, step 0.02 and
  // acceleration 5, the impulse is 1 and the speed grows by 0.1, which is 5 x 0.02.
  float scale = mass * step_length;
  kit_body_apply_linear_impulse(body_, {acceleration[0] * scale, acceleration[1] * scale, acceleration[2] * scale});
}

// The copy takes over the acceleration but belongs to the new body; no property is set for it
// here.
kit_action* physkit_const_accl_action::clone(kit_object_id body) const {
  return new physkit_const_accl_action(body, {acceleration[0], acceleration[1], acceleration[2]});
}

void physkit_const_accl_action::body_removed(kit_world*) {
  // The property goes only if it names this very action, so the entry of another action on the
  // same body stays.
  if (physkit_body_acceleration(body_) == this) kit_object_remove_property(body_, PHYSICS_PROPERTY_ACCELERATION);
  // The action frees itself, so it must have come from new, and nothing may touch it after this
  // line.
  delete this;
}

void physkit_body_set_constant_acceleration(body_handle body, const vector3& acceleration) {
  // Works out the difference from the current value and lets the add do the rest: with 2 in place
  // and 5 wanted, the change is 3. Asking for zero brings the sum to about zero, which removes the
  // action.
  vector3 change = acceleration;
  if (const physkit_const_accl_action* action = physkit_body_acceleration(body)) {
    change.x -= action->acceleration[0];
    change.y -= action->acceleration[1];
    change.z -= action->acceleration[2];
  }
  physkit_body_add_acceleration(body, change);
}

physkit_const_accl_action* physkit_body_acceleration(body_handle body) {
  if (!physkit_body_is_valid(body)) return nullptr;
  uint64_t value = 0;
  if (!kit_object_find_property(body, PHYSICS_PROPERTY_ACCELERATION, &value)) return nullptr;
  // The property stores the action's address as an integer. The caller gets a borrowed pointer,
  // which dies when the action is removed.
  return reinterpret_cast<physkit_const_accl_action*>(static_cast<uintptr_t>(value));
}

void physkit_body_add_acceleration(body_handle body, const vector3& acceleration) {
  if (!physkit_body_is_valid(body)) return;
  kit_world* world = kit_object_world(body);
  if (physkit_const_accl_action* action = physkit_body_acceleration(body)) {
    float* a = action->acceleration;
    a[0] += acceleration.x;
    a[1] += acceleration.y;
    a[2] += acceleration.z;
    // A sum of 0.03 along one axis squares to 0.0009 and ends the action; 0.04 squares to 0.0016
    // and keeps it.
    if (a[0] * a[0] + a[1] * a[1] + a[2] * a[2] < 0.001f) {
      // The world and the property both let go of the pointer before the delete, so neither is
      // left naming freed memory.
      if (world) kit_world_remove_action(world, action);
      kit_object_remove_property(body, PHYSICS_PROPERTY_ACCELERATION);
      delete action;
    }
    return;
  }
  auto* action = new physkit_const_accl_action(body, acceleration);
  // The property is set only once the world has taken the action, so a refusal can delete it with
  // nothing pointing at it.
  if (!world || !kit_world_add_action(world, action)) {
    msg_set("acceleration refused: %s", kit_last_error());
    delete action;
    return;
  }
  kit_object_add_property(body, PHYSICS_PROPERTY_ACCELERATION, reinterpret_cast<uintptr_t>(action));
}

// ---- constraints ----

physkit_constraint physkit_constraint_create(const kit_constraint_info& data, body_handle a, body_handle b,
                                             float breaking_threshold) {
  if (!physkit_body_is_valid(a) || !physkit_body_is_valid(b)) return PHYSKIT_NO_CONSTRAINT;
  kit_world* world = physics_world_get();
  if (!world) return PHYSKIT_NO_CONSTRAINT;
  // Both bodies must be in this world before the kit can join them, and a newly made body may
  // still be waiting in the add queue.
  if (kit_object_world(a) != world || kit_object_world(b) != world) physics_entity_add_flush();
  kit_constraint_info info = data;
  // A negative or NaN threshold fails the comparison and becomes 0, which means unbreakable.
  info.breaking_threshold = breaking_threshold > 0.0f ? breaking_threshold : 0.0f;
  info.priority = 1;
  kit_constraint_id id = kit_constraint_create(world, a, b, info);
  if (id == KIT_NO_CONSTRAINT) {
    msg_set("constraint refused: %s", kit_last_error());
    return PHYSKIT_NO_CONSTRAINT;
  }
  if (kit_object_world(a)) {
    kit_world_update_filter(world, a, KIT_FILTER_UPDATE_DISABLE_ONLY, KIT_FILTER_COLLECTIONS_IGNORE);
  }
  return id;
}

physkit_constraint physkit_constraint_create_ball_socket(body_handle a, body_handle b, const vector3& pivot,
                                                         float breaking_threshold) {
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_BALL_AND_SOCKET;
  info.pivot = kv(pivot);
  return physkit_constraint_create(info, a, b, breaking_threshold);
}

physkit_constraint physkit_constraint_create_hinge(body_handle a, body_handle b, const vector3& pivot,
                                                   const vector3& axis, bool has_limits, float min_angle,
                                                   float max_angle, float breaking_threshold) {
  kit_constraint_info info;
  // Made as a limited hinge even without limits, which keeps friction and the world pivot
  // available; both pass over plain hinges.
  info.kind = KIT_CONSTRAINT_LIMITED_HINGE;
  info.pivot = kv(pivot);
  info.axis = kv(axis);
  info.limited = true;
  info.min_limit = has_limits ? min_angle : -UNLIMITED_ANGLE;
  info.max_limit = has_limits ? max_angle : UNLIMITED_ANGLE;
  info.motor.on = false;
  return physkit_constraint_create(info, a, b, breaking_threshold);
}

physkit_constraint physkit_constraint_create_prismatic(body_handle a, body_handle b, const vector3& axis,
                                                       float min_distance, float max_distance,
                                                       float breaking_threshold) {
  // A is checked here as well because its position is read below, before the shared create does
  // its own check.
  if (!physkit_body_is_valid(a)) return PHYSKIT_NO_CONSTRAINT;
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_PRISMATIC;
  info.pivot = kit_body_position(a);
  info.axis = kv(axis);
  info.limited = true;
  info.min_limit = min_distance;
  info.max_limit = max_distance;
  return physkit_constraint_create(info, a, b, breaking_threshold);
}

physkit_constraint physkit_constraint_create_ragdoll(body_handle a, body_handle b, const physkit_ragdoll_limits& limits,
                                                     float plane_max, float max_friction, float breaking_threshold) {
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_RAGDOLL;
  info.pivot = kv(limits.pivot);
  info.axis = kv(limits.twist_axis);
  info.plane_axis = kv(limits.plane_axis);
  info.cone_angle = limits.cone_angle;
  info.plane_min = limits.plane_min;
  info.plane_max = plane_max;
  info.twist_min = limits.twist_min;
  info.twist_max = limits.twist_max;
  info.max_friction = max_friction;
  return physkit_constraint_create(info, a, b, breaking_threshold);
}

int physkit_constraint_get_data(physkit_constraint instance) {
  kit_constraint_info info;
  return info_of(instance, &info) ? info.kind : -1;
}

bool physkit_constraint_world_pivot(vector3* out, physkit_constraint instance) {
  kit_constraint_info info;
  kit_object_id a, b;
  kit_vec3 local;
  kit_transform t;
  // The tests run in order and stop at the first failure: the kind is known before the pivot is
  // asked for, and out is written only when all of them pass.
  if (!info_of(instance, &info) || !has_world_pivot(info.kind) || !kit_constraint_bodies(instance, &a, &b) ||
      !kit_constraint_get_pivot_a(instance, &local) || !kit_body_get_transform(a, &t)) {
    return false;
  }
  kit_vec3 world = kit_transform_point(t, local);
  *out = {world.x, world.y, world.z};
  return true;
}

physkit_constraint physkit_constraint_rebind(physkit_constraint instance, body_handle a, body_handle b) {
  kit_constraint_info info;
  vector3 pivot;
  // The world pivot must be read before the kit rebinds, while it can still be worked out from the
  // old A. When one of the earlier checks fails, the old joint has not been touched and the caller
  // still owns its id.
  if (!info_of(instance, &info) || !physkit_constraint_world_pivot(&pivot, instance) || !physkit_body_is_valid(a) ||
      !physkit_body_is_valid(b) || !kit_constraint_rebind(instance, a, b)) {
    return PHYSKIT_NO_CONSTRAINT;
  }
  // The joint stays where it was in the world: the pivot moves into the new A's frame.
  kit_transform t;
  kit_body_get_transform(a, &t);
  // Undoes A's transform: first its translation, then its rotation by a dot product with each
  // rotation column. With an unrotated A at (10, 0, 0), a pivot at (12, 1, 0) becomes (2, 1, 0).
  kit_vec3 d{pivot.x - t.translation.x, pivot.y - t.translation.y, pivot.z - t.translation.z};
  kit_vec3 local{0.0f, 0.0f, 0.0f};
  for (int c = 0; c < 3; ++c) {
    const kit_vec3& axis = t.rotation.column[c];
    (&local.x)[c] = axis.x * d.x + axis.y * d.y + axis.z * d.z;
  }
  kit_constraint_set_pivot_a(instance, local);
  return instance;
}

void physkit_constraint_remove(physkit_constraint instance) {
  kit_world* world = physics_world_get();
  if (world && instance != PHYSKIT_NO_CONSTRAINT) kit_constraint_remove(world, instance);
}

void physkit_constraint_set_friction(physkit_constraint instance, float value) {
  kit_constraint_info info;
  if (!info_of(instance, &info)) return;
  if (info.kind == KIT_CONSTRAINT_LIMITED_HINGE || info.kind == KIT_CONSTRAINT_POINT_TO_PATH ||
      info.kind == KIT_CONSTRAINT_PRISMATIC) {
    kit_constraint_set_friction(instance, value);
  }
}

void physkit_constraint_add_motor(physkit_constraint instance, float target_velocity, float force) {
  kit_constraint_info info;
  // A motor that is already running is left as it is; physkit_constraint_set_motor changes it.
  if (!info_of(instance, &info) || !takes_motor(info.kind) || info.motor.on) return;
  kit_motor motor;
  motor.on = true;
  motor.target_velocity = target_velocity;
  // A force of 0.5 gives a limit of 5000.
  motor.max_force = force * MOTOR_FORCE_SCALE;
  kit_constraint_set_motor(instance, motor);
}

void physkit_constraint_set_motor(physkit_constraint instance, float force, float target) {
  kit_constraint_info info;
  if (!info_of(instance, &info) || !info.motor.on) return;
  // Starts from the present motor so that its other settings survive. Unlike the add, this takes
  // the force unscaled and before the velocity: a motor added with force 0.5 keeps its strength
  // when 5000 is passed here.
  kit_motor motor = info.motor;
  motor.max_force = force;
  motor.target_velocity = target;
  kit_constraint_set_motor(instance, motor);
}

void physkit_constraint_remove_motor(physkit_constraint instance) {
  kit_constraint_info info;
  if (!info_of(instance, &info) || !info.motor.on) return;
  kit_constraint_set_motor(instance, kit_motor{});
}

bool physkit_constraint_has_motor(physkit_constraint instance) {
  kit_constraint_info info;
  return info_of(instance, &info) && info.motor.on;
}
