/*
 * Builds a Bullet rigid body for each kit record and translates between two frames: callers speak
 * of the body's own frame, while Bullet simulates about the centre of mass, along the principal
 * axes of inertia. kit_body_create checks the description, installs the shape, applies motion and
 * deactivation and registers the id last. Later calls look the id up and read or change the
 * record, the Bullet body or both. Shape and pose changes are refused while the world's lock_depth
 * is above 0, because they may alter the pairs being walked.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"
#include "platform/physics/kit_world_types.h"

namespace {

bool known_motion(uint8_t motion) {
  return kit_motion_is_dynamic(motion) || motion == KIT_MOTION_KEYFRAMED || motion == KIT_MOTION_FIXED;
}

bool known_quality(int quality) {
  return quality == KIT_QUALITY_NONE || quality == KIT_QUALITY_FIXED || quality == KIT_QUALITY_DEFAULT ||
         quality == KIT_QUALITY_CRITICAL || quality == KIT_QUALITY_DEBRIS || quality == KIT_QUALITY_RAGDOLL;
}

// Infinity would pass the comparison, so it needs the test of its own.
bool finite_at_least_zero(float v) { return std::isfinite(v) && v >= 0.0f; }

// Damping is the share of a body's velocity lost per second (v x (1 - d)^t). Bullet clamps it to
// 1, which stops the body dead whatever pushes it; a larger value set on a live body (a held
// object asks for 20) is kept just below 1, the strongest damping that still lets it move.
constexpr float DAMPING_MAX = 1.0f - 1.0f / 8388608.0f;
// 0.3 stays 0.3, while 20 becomes about 0.9999999. There is no lower bound here; the caller has to
// refuse negative values first.
float damping_kept(float d) { return std::min(d, DAMPING_MAX); }

// Tells install_shape whether it can do without a wrapper. The origin test is on a squared length,
// so 1e-12 allows an offset of up to 1e-6, like the basis test.
bool frame_is_identity(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (std::fabs(b[i][j] - (i == j ? 1.0f : 0.0f)) > 1e-6f) return false;
    }
  }
  return t.getOrigin().length2() < 1e-12f;
}

// The body's frame and the principal frame are re-read from the kit record; the Bullet body moves
// so that the body's own frame stays where it is.
void install_shape(kit_body* b, const btTransform& frame) {
  // The Bullet body still points at the old wrapper, so that is deleted only at the end, once the
  // new shape is in place.
  btCompoundShape* old_wrapper = b->mass_wrapper;
  b->mass_wrapper = nullptr;
  btCollisionShape* collision = b->shape->bullet;
  // Bullet takes the shape's origin as the centre of mass. When the two differ, the shape is hung
  // in a compound at the inverse offset: with the centre of mass at (0, 1, 0) and no rotation, the
  // child sits at (0, -1, 0), the Bullet body stands 1 above the frame, and the shape ends up
  // exactly at the frame.
  if (!frame_is_identity(b->principal)) {
    b->mass_wrapper = new btCompoundShape(false, 1);
    b->mass_wrapper->addChildShape(b->principal_inverse, collision);
    collision = b->mass_wrapper;
  }
  b->rigid->setCollisionShape(collision);
  btTransform world = frame * b->principal;
  b->rigid->setWorldTransform(world);
  // The interpolation pose and the previous pose follow the new one, so the shift of origin is not
  // taken for movement.
  b->rigid->setInterpolationWorldTransform(world);
  kit_body_set_previous(b, world);
  delete old_wrapper;
}

// A body outside a world has no gravity.
btVector3 gravity_of(const kit_body* b) { return b->world ? bt_vec(kit_world_gravity(b->world)) : btVector3(0, 0, 0); }

// Keyframed bodies pass as movable; stale ids and fixed bodies give null.
kit_body* movable_body(kit_object_id id) {
  kit_body* b = kit_body_lookup(id);
  return b && b->motion_type != KIT_MOTION_FIXED ? b : nullptr;
}

bool validate_info(const kit_body_info& info) {
  if (!info.shape || !info.shape->bullet) return kit_fail("a body needs a shape");
  if (!known_motion(info.motion_type)) return kit_fail("unknown motion type %d", info.motion_type);
  if (!known_quality(info.quality_type)) return kit_fail("unknown quality type %d", info.quality_type);
  if (info.solver_deactivation < KIT_DEACTIVATION_OFF || info.solver_deactivation > KIT_DEACTIVATION_MAX) {
    return kit_fail("unknown solver deactivation class %d", info.solver_deactivation);
  }
  const kit_quat& q = info.rotation;
  float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // The squared length may be off by 0.001, so lengths from about 0.9995 to 1.0005 pass;
  // kit_body_create normalizes the rest away. A NaN or infinite component makes n not finite and
  // is refused.
  if (!kit_vec3_is_finite(info.position) || !std::isfinite(n) || std::fabs(n - 1.0f) > 1e-3f) {
    return kit_fail("a body's position or rotation is not valid");
  }
  // Fixed and keyframed bodies need a mass above 0 as well: the record keeps it, although
  // kit_body_apply_motion gives Bullet 0 for them.
  if (!std::isfinite(info.mass) || info.mass <= 0.0f) return kit_fail("body mass %g", info.mass);
  if (!kit_vec3_is_finite(info.linear_velocity) || !kit_vec3_is_finite(info.angular_velocity) ||
      !finite_at_least_zero(info.linear_damping) || !finite_at_least_zero(info.angular_damping) ||
      !finite_at_least_zero(info.friction) || !finite_at_least_zero(info.restitution) ||
      !finite_at_least_zero(info.max_linear_velocity) || !finite_at_least_zero(info.max_angular_velocity)) {
    return kit_fail("a body's velocities, damping, material or limits are out of range");
  }
  return true;
}

}  // namespace

// Sets the pose from which kit_body_get_interpolated_transform starts, given in Bullet's frame and
// not in the body's own. The mark is cleared together with it.
void kit_body_set_previous(kit_body* body, const btTransform& previous) {
  body->rigid->previous = previous;
  body->rigid->set_mark(kit_rigid_body::PREVIOUS_ASLEEP, false);
}

namespace {

kit_pool body_records{sizeof(kit_body)};
kit_pool bullet_bodies{sizeof(kit_rigid_body)};

}  // namespace

kit_body* kit_body_new() { return kit_pool_new<kit_body>(&body_records); }
void kit_body_free(kit_body* b) { kit_pool_delete(&body_records, b); }

// The Bullet body points at the wrapper and the wrapper at the shape, so they go in that order and
// the shape's reference is given back last.
kit_body::~kit_body() {
  kit_pool_delete(&bullet_bodies, rigid);
  delete mass_wrapper;
  kit_shape_remove_reference(shape);
}

kit_object_id kit_body_create(const kit_body_info& info) {
  // The comma drops the result of kit_fail and returns the invalid id instead.
  if (!kit_system_is_started()) return kit_fail("the physics kit is not started"), KIT_NO_OBJECT;
  if (!validate_info(info)) return KIT_NO_OBJECT;
  btTransform principal;
  btVector3 moments;
  // Bullet takes only three moments along the body's axes, so a full inertia is split into a frame
  // of principal axes and the moments along them.
  if (!kit_principal_frame(info.center_of_mass, info.inertia, &principal, &moments)) {
    return kit_fail("a body's inertia is not symmetric with moments of at least 0"), KIT_NO_OBJECT;
  }
  kit_body* b = kit_body_new();
  if (!b) return KIT_NO_OBJECT;
  b->kind = KIT_BROAD_PHASE_ENTITY;
  b->filter_info = info.filter_info;
  b->shape = info.shape;
  // Taken before the steps that can fail: the destructor gives the reference back, so
  // kit_body_free balances it on the failure paths below too.
  kit_shape_add_reference(info.shape);
  b->mass = info.mass;
  b->center_of_mass = info.center_of_mass;
  b->inertia = info.inertia;
  b->principal = principal;
  b->principal_inverse = principal.inverse();
  b->principal_moments = moments;
  b->motion_type = info.motion_type;
  b->quality_type = info.quality_type;
  b->solver_deactivation = info.solver_deactivation;
  b->auto_remove_level = info.auto_remove_level;
  b->max_linear_velocity = info.max_linear_velocity;
  b->max_angular_velocity = info.max_angular_velocity;
  // There is no motion state, so poses are read from and written to the Bullet body directly. The
  // shape passed here is provisional; install_shape may replace it with a wrapper.
  btRigidBody::btRigidBodyConstructionInfo ci(info.mass, nullptr, info.shape->bullet, moments);
  ci.m_linearDamping = info.linear_damping;
  ci.m_angularDamping = info.angular_damping;
  ci.m_friction = info.friction;
  ci.m_restitution = info.restitution;
  b->rigid = kit_pool_new<kit_rigid_body>(&bullet_bodies, ci);
  if (!b->rigid) {
    kit_body_free(b);
    return KIT_NO_OBJECT;
  }
  // Leads from a Bullet object, such as one met in a contact, back to its kit record.
  b->rigid->setUserPointer(b);
  b->collision = b->rigid;
  // Needs the rigid body and both principal frames, so it cannot come earlier.
  install_shape(b, btTransform(bt_quat(info.rotation).normalized(), bt_vec(info.position)));
  b->rigid->setLinearVelocity(bt_vec(info.linear_velocity));
  b->rigid->setAngularVelocity(bt_vec(info.angular_velocity));
  // Comes after the velocities, because it sets those of a fixed body back to 0.
  kit_body_apply_motion(b);
  kit_body_apply_deactivation(b);
  // Registering last means that no id ever leads to a half-built body.
  if (!kit_object_register(b)) {
    kit_body_free(b);
    return KIT_NO_OBJECT;
  }
  return b->id;
}

// ---- Bullet settings from the kit record ----

void kit_body_apply_motion(kit_body* b) {
  btRigidBody* r = b->rigid;
  // Both flags are dropped first, so a body changing its motion type does not keep the old one.
  int flags = r->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  // setMassProps changes the static flag itself, so the flags come after it.
  if (kit_motion_is_dynamic(b->motion_type)) {
    r->setMassProps(b->mass, b->principal_moments);
  } else {
    // Bullet treats mass 0 as infinite: contacts and impulses cannot move the body. A keyframed
    // body keeps its velocity, while a fixed one loses it.
    r->setMassProps(0.0f, btVector3(0, 0, 0));
    if (b->motion_type == KIT_MOTION_FIXED) {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      r->setLinearVelocity(btVector3(0, 0, 0));
      r->setAngularVelocity(btVector3(0, 0, 0));
    } else {
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
  }
  r->setCollisionFlags(flags);
  // The world-space inertia is kept apart from the moments and would otherwise still be that of
  // the old mass.
  r->updateInertiaTensor();
  // Must follow the mass: Bullet stores gravity as a force, so mass 5 under an acceleration of 10
  // is kept as 50.
  if (kit_motion_is_dynamic(b->motion_type)) r->setGravity(gravity_of(b));
}

void kit_body_apply_deactivation(kit_body* b) {
  static const float linear[] = {0.0f, 0.0f, 0.4f, 0.8f, 1.6f, 3.2f};
  static const float angular[] = {0.0f, 0.0f, 0.5f, 1.0f, 2.0f, 4.0f};
  btRigidBody* r = b->rigid;
  r->setSleepingThresholds(linear[b->solver_deactivation], angular[b->solver_deactivation]);
  if (b->solver_deactivation == KIT_DEACTIVATION_OFF) {
    // The plain setActivationState ignores a body whose deactivation is disabled, so leaving that
    // state below needs the forced call. A body in another state is not touched and a sleeping one
    // stays asleep.
    r->forceActivationState(DISABLE_DEACTIVATION);
  } else if (r->getActivationState() == DISABLE_DEACTIVATION) {
    r->forceActivationState(ACTIVE_TAG);
  }
}

// Continuous simulation sweeps the fast bodies of the better qualities: a body moving more than
// its smallest half size in one step (half that when critical) is swept with a sphere inside it.
void kit_body_apply_quality(kit_body* b, int simulation_type) {
  btRigidBody* r = b->rigid;
  bool swept = simulation_type == KIT_SIMULATION_CONTINUOUS &&
               (b->quality_type == KIT_QUALITY_DEFAULT || b->quality_type == KIT_QUALITY_CRITICAL ||
                b->quality_type == KIT_QUALITY_RAGDOLL);
  if (!swept) {
    // Bullet takes a threshold of 0 as no sweeping at all.
    r->setCcdMotionThreshold(0.0f);
    return;
  }
  btVector3 min, max;
  // Measured in the shape's own frame, so the result does not depend on how the body is turned.
  // For half sizes 1, 0.5 and 2 the smallest is 0.5: the sweep starts above 0.5 per step, or 0.25
  // when critical, with a sphere of radius 0.45.
  b->shape->bullet->getAabb(btTransform::getIdentity(), min, max);
  btVector3 half = (max - min) * 0.5f;
  float smallest = half[half.minAxis()];
  r->setCcdMotionThreshold(b->quality_type == KIT_QUALITY_CRITICAL ? smallest * 0.5f : smallest);
  r->setCcdSweptSphereRadius(smallest * 0.9f);
}

// Undoes the product in install_shape: the Bullet pose is frame x principal, so multiplying by the
// inverse gives the body's own frame back.
btTransform kit_body_frame(const kit_body* b) { return b->rigid->getWorldTransform() * b->principal_inverse; }

bool kit_body_rebuild_collision_shape(kit_body* b) {
  kit_world* w = b->world;
  if (w && w->lock_depth > 0) return kit_fail("a body's shape cannot change while its world walks its pairs");
  // The frame is worked out before install_shape moves the Bullet body, so the body stays in
  // place.
  install_shape(b, kit_body_frame(b));
  if (w) {
    kit_world_lock lock(w);
    btDiscreteDynamicsWorld* bw = kit_dynamics_bullet(w->dynamics);
    // The pairs hold contact algorithms made for the old shape. They are dropped here, and Bullet
    // makes new ones when it next handles the pairs.
    bw->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(b->rigid->getBroadphaseHandle(),
                                                                        bw->getDispatcher());
    // The new shape may have another size, and the broad phase would go on using the old box.
    bw->updateSingleAabb(b->rigid);
    // The dropped contacts may have linked bodies, so the islands have to be worked out again.
    w->islands_valid = false;
  }
  return true;
}

// ---- transform ----

bool kit_body_get_transform(kit_object_id body, kit_transform* out) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  *out = kit_from_bt(kit_body_frame(b));
  return true;
}

bool kit_body_set_transform(kit_object_id body, const kit_transform& transform) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  if (!kit_vec3_is_finite(transform.translation) || !kit_rotation_is_valid(transform.rotation, 1e-3f)) {
    return kit_fail("a body transform must be finite and a rotation");
  }
  // Moving a body's box may make pairs, which must wait while the world walks them.
  if (b->world && b->world->lock_depth > 0) return kit_fail("a body cannot move while its world walks its pairs");
  // From the caller's frame to the one Bullet simulates.
  btTransform world = bt_transform(transform) * b->principal;
  // The check lets small errors through; going through a unit quaternion leaves a pure rotation
  // without scale or shear.
  world.getBasis() = btMatrix3x3(world.getRotation().normalized());
  b->rigid->setWorldTransform(world);
  b->rigid->setInterpolationWorldTransform(world);
  // Makes this a jump: interpolation starts at the new pose instead of sliding over from the old
  // one. Velocities stay as they are and a sleeping body is not woken.
  kit_body_set_previous(b, world);
  // Refreshes the box at once, so the broad phase knows the new place before the next step.
  if (b->world) kit_dynamics_bullet(b->world->dynamics)->updateSingleAabb(b->rigid);
  return true;
}

bool kit_body_set_position(kit_object_id body, const kit_vec3& position) {
  kit_transform t;
  if (!kit_body_get_transform(body, &t)) return false;
  // Only the position is replaced; the rotation read back is written again, and the checks are
  // those of kit_body_set_transform.
  t.translation = position;
  return kit_body_set_transform(body, t);
}

bool kit_body_set_rotation(kit_object_id body, const kit_quat& rotation) {
  kit_transform t;
  if (!kit_body_get_transform(body, &t)) return false;
  float n = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
  // Checked while it is still a quaternion, with the same margin as at creation.
  if (!std::isfinite(n) || std::fabs(n - 1.0f) > 1e-3f) return kit_fail("a body rotation must be a unit quaternion");
  t.rotation = kit_rotation_from_quat(rotation);
  return kit_body_set_transform(body, t);
}

kit_quat kit_body_rotation(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  // A stale id gives a default value here and in the other plain getters, without an error
  // message.
  return b ? kit_from_bt(kit_body_frame(b).getRotation()) : kit_quat{};
}

kit_vec3 kit_body_position(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? kit_from_bt(kit_body_frame(b).getOrigin()) : kit_vec3{};
}

kit_vec3 kit_body_center_of_mass_world(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  // Bullet's origin is the centre of mass, so no conversion is needed.
  return b ? kit_from_bt(b->rigid->getWorldTransform().getOrigin()) : kit_vec3{};
}

bool kit_body_get_interpolated_transform(kit_object_id body, float fraction, kit_transform* out) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  // Both poses are brought to the body's own frame before blending, so the frame's origin moves in
  // a straight line. Fraction 0 is the previous pose and 1 the present one: from x = 2 to x = 6, a
  // fraction of 0.25 gives 3.
  btTransform before = b->rigid->previous * b->principal_inverse;
  btTransform now = kit_body_frame(b);
  btVector3 position = before.getOrigin().lerp(now.getOrigin(), fraction);
  btQuaternion rotation = before.getRotation().slerp(now.getRotation(), fraction);
  *out = kit_from_bt(btTransform(rotation, position));
  return true;
}

// ---- velocities and impulses ----

kit_vec3 kit_body_linear_velocity(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  // This is the velocity of the centre of mass; kit_body_point_velocity gives that of another
  // point.
  return b ? kit_from_bt(b->rigid->getLinearVelocity()) : kit_vec3{};
}

kit_vec3 kit_body_angular_velocity(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? kit_from_bt(b->rigid->getAngularVelocity()) : kit_vec3{};
}

kit_vec3 kit_body_point_velocity(kit_object_id body, const kit_vec3& point) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return {};
  // Bullet wants the offset from the centre of mass in world axes and adds spin x offset: a spin
  // of (0, 0, 2) at offset (3, 0, 0) adds (0, 6, 0).
  return kit_from_bt(b->rigid->getVelocityInLocalPoint(bt_vec(point) - b->rigid->getWorldTransform().getOrigin()));
}

bool kit_body_set_linear_velocity(kit_object_id body, const kit_vec3& velocity) {
  kit_body* b = movable_body(body);
  if (!b || !kit_vec3_is_finite(velocity)) return kit_fail("no movable body %08x or velocity not finite", body);
  // A sleeping body would not act on its new velocity. The forced form is needed for keyframed
  // bodies, which a plain activate leaves alone.
  b->rigid->activate(true);
  b->rigid->setLinearVelocity(bt_vec(velocity));
  return true;
}

bool kit_body_set_angular_velocity(kit_object_id body, const kit_vec3& velocity) {
  kit_body* b = movable_body(body);
  if (!b || !kit_vec3_is_finite(velocity)) return kit_fail("no movable body %08x or velocity not finite", body);
  b->rigid->activate(true);
  b->rigid->setAngularVelocity(bt_vec(velocity));
  return true;
}

bool kit_body_apply_linear_impulse(kit_object_id body, const kit_vec3& impulse) {
  kit_body* b = movable_body(body);
  if (!b || !kit_vec3_is_finite(impulse)) return kit_fail("no movable body %08x or impulse not finite", body);
  b->rigid->activate(true);
  // Changes the velocity at once by impulse / mass. A keyframed body passes the check above, but
  // its zero inverse mass leaves it unchanged.
  b->rigid->applyCentralImpulse(bt_vec(impulse));
  return true;
}

bool kit_body_apply_angular_impulse(kit_object_id body, const kit_vec3& impulse) {
  kit_body* b = movable_body(body);
  if (!b || !kit_vec3_is_finite(impulse)) return kit_fail("no movable body %08x or impulse not finite", body);
  b->rigid->activate(true);
  b->rigid->applyTorqueImpulse(bt_vec(impulse));
  return true;
}

bool kit_body_apply_point_impulse(kit_object_id body, const kit_vec3& impulse, const kit_vec3& point) {
  kit_body* b = movable_body(body);
  if (!b || !kit_vec3_is_finite(impulse) || !kit_vec3_is_finite(point)) {
    return kit_fail("no movable body %08x or impulse not finite", body);
  }
  b->rigid->activate(true);
  // Off the centre of mass an impulse also turns the body by offset x impulse: (4, 0, 0) applied
  // at offset (0, 1, 0) gives an angular impulse of (0, 0, -4).
  b->rigid->applyImpulse(bt_vec(impulse), bt_vec(point) - b->rigid->getWorldTransform().getOrigin());
  return true;
}

// ---- activation ----

bool kit_body_activate(kit_object_id body) {
  kit_body* b = movable_body(body);
  if (!b) return false;
  b->rigid->activate(true);
  return true;
}

bool kit_body_is_active(kit_object_id body) {
  kit_body* b = movable_body(body);
  // A fixed body or a stale id counts as not active.
  return b && b->rigid->isActive();
}

// ---- material, damping, limits, quality ----

float kit_body_friction(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->rigid->getFriction() : 0.0f;
}

bool kit_body_set_friction(kit_object_id body, float friction) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !finite_at_least_zero(friction)) return kit_fail("no body %08x or friction out of range", body);
  b->rigid->setFriction(friction);
  return true;
}

float kit_body_restitution(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->rigid->getRestitution() : 0.0f;
}

bool kit_body_set_restitution(kit_object_id body, float restitution) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !finite_at_least_zero(restitution)) return kit_fail("no body %08x or restitution out of range", body);
  b->rigid->setRestitution(restitution);
  return true;
}

float kit_body_linear_damping(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->rigid->getLinearDamping() : 0.0f;
}

float kit_body_angular_damping(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->rigid->getAngularDamping() : 0.0f;
}

bool kit_body_set_damping(kit_object_id body, float linear, float angular) {
  kit_body* b = kit_body_lookup(body);
  // Both values are checked before either is set, so a refusal changes nothing.
  if (!b || !finite_at_least_zero(linear) || !finite_at_least_zero(angular)) {
    return kit_fail("no body %08x or damping out of range", body);
  }
  b->rigid->setDamping(damping_kept(linear), damping_kept(angular));
  return true;
}

bool kit_body_set_max_velocities(kit_object_id body, float linear, float angular) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !finite_at_least_zero(linear) || !finite_at_least_zero(angular)) {
    return kit_fail("no body %08x or limits out of range", body);
  }
  b->max_linear_velocity = linear;
  b->max_angular_velocity = angular;
  // The limits are kept in the kit record and not in the Bullet body, so the world has to be told
  // of the change.
  if (b->world) kit_world_note_velocity_limits(b->world, b);
  return true;
}

int kit_body_quality_type(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->quality_type : KIT_QUALITY_NONE;
}

bool kit_body_set_quality_type(kit_object_id body, int quality_type) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !known_quality(quality_type)) return kit_fail("no body %08x or unknown quality %d", body, quality_type);
  b->quality_type = quality_type;
  // Sweeping depends on the world's simulation type, so a body outside a world only stores its
  // quality. The field is set first because kit_body_apply_quality reads it.
  if (b->world) kit_body_apply_quality(b, b->world->info.simulation_type);
  return true;
}

int8_t kit_body_auto_remove_level(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->auto_remove_level : 0;
}

bool kit_body_set_auto_remove_level(kit_object_id body, int8_t level) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  b->auto_remove_level = level;
  return true;
}

// ---- shape ----

kit_shape* kit_body_shape(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->shape : nullptr;
}

bool kit_body_get_aabb(kit_object_id body, kit_vec3* min, kit_vec3* max) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  btVector3 lo, hi;
  // Shape and pose both belong to Bullet here, so a wrapper and its offset cancel out and the box
  // is in world space.
  b->rigid->getCollisionShape()->getAabb(b->rigid->getWorldTransform(), lo, hi);
  *min = kit_from_bt(lo);
  *max = kit_from_bt(hi);
  return true;
}

bool kit_body_get_shape_aabb_at(kit_object_id body, const kit_transform& transform, kit_vec3* min, kit_vec3* max) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  // Asks the kit shape directly: `transform` is the body's own frame, where no wrapper comes in.
  // The body itself is not moved.
  return kit_shape_get_aabb(b->shape, transform, 0.0f, min, max);
}

bool kit_body_set_shape(kit_object_id body, kit_shape* shape) {
  kit_body* b = kit_body_lookup(body);
  if (!b || !shape || !shape->bullet) return kit_fail("no body %08x or no shape", body);
  // kit_body_rebuild_collision_shape refuses this too, but by then the record would already name
  // the new shape.
  if (b->world && b->world->lock_depth > 0)
    return kit_fail("a body's shape cannot change while its world walks its pairs");
  kit_shape* old = b->shape;
  // Taken before the old reference is given back, so setting the same shape again cannot let go of
  // its last one.
  kit_shape_add_reference(shape);
  b->shape = shape;
  bool done = kit_body_rebuild_collision_shape(b);
  // Until the rebuild is done the Bullet body or its wrapper still points at the old shape.
  kit_shape_remove_reference(old);
  // The sweep distance and radius come from the shape's box, so they are worked out again.
  if (b->world) kit_body_apply_quality(b, b->world->info.simulation_type);
  return done;
}

bool kit_body_shape_changed(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  // For a shape edited in place: the pointer is the same, but the contacts and the box kept for it
  // are out of date.
  return kit_body_rebuild_collision_shape(b);
}
