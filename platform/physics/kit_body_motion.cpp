// Mass properties and motion types of bodies: the parts that move a body between Bullet's static,
// kinematic and dynamic kinds while keeping what the kit promises (transform, activation, the
// dynamic motion's mass).

#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_errors.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_world.h"
#include "platform/physics/kit_world_internal.h"
#include "platform/physics/kit_world_state.h"

bool kit_motion_is_dynamic(uint8_t motion) {
  return motion == KIT_MOTION_DYNAMIC || motion == KIT_MOTION_BOX_INERTIA ||
         motion == KIT_MOTION_STABILIZED_BOX_INERTIA || motion == KIT_MOTION_CHARACTER;
}

// Bullet wants the centre of mass at its body's origin and a diagonal inertia, so its body sits at
// the centre of mass along the principal axes: `frame` is that placement in the body's frame.
bool kit_principal_frame(const kit_vec3& center, const kit_matrix3& inertia, btTransform* frame, btVector3* moments) {
  if (!kit_vec3_is_finite(center) || !kit_matrix_is_symmetric(inertia, 1e-4f)) return false;
  btMatrix3x3 m = bt_matrix(inertia);
  btMatrix3x3 axes;
  m.diagonalize(axes, 1e-9f, 64);
  btVector3 d(m[0][0], m[1][1], m[2][2]);
  float largest = std::fmax(std::fabs(d.x()), std::fmax(std::fabs(d.y()), std::fabs(d.z())));
  for (int i = 0; i < 3; ++i) {
    if (d[i] < -1e-5f * largest) return false;
    if (d[i] < 0.0f) d[i] = 0.0f;
  }
  if (axes.determinant() < 0.0f) axes = axes * btMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, 1);
  *frame = btTransform(axes, bt_vec(center));
  *moments = d;
  return true;
}

float kit_body_mass(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->mass : 0.0f;
}

bool kit_body_get_mass_properties(kit_object_id body, kit_vec3* center_of_mass, float* mass, kit_matrix3* inertia) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  *center_of_mass = b->center_of_mass;
  *mass = b->mass;
  *inertia = b->inertia;
  return true;
}

bool kit_body_set_mass_properties(kit_object_id body, const kit_vec3& center_of_mass, float mass,
                                  const kit_matrix3& inertia) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  btTransform principal;
  btVector3 moments;
  if (!std::isfinite(mass) || mass <= 0.0f || !kit_principal_frame(center_of_mass, inertia, &principal, &moments)) {
    return kit_fail("mass %g or inertia out of range", mass);
  }
  if (b->world && b->world->lock_depth > 0)
    return kit_fail("mass properties cannot change while the world walks its pairs");
  btTransform frame = kit_body_frame(b);
  btVector3 velocity =
      b->rigid->getVelocityInLocalPoint(frame * principal.getOrigin() - b->rigid->getWorldTransform().getOrigin());
  b->mass = mass;
  b->center_of_mass = center_of_mass;
  b->inertia = inertia;
  b->principal = principal;
  b->principal_inverse = principal.inverse();
  b->principal_moments = moments;
  kit_body_rebuild_collision_shape(b);
  b->rigid->setLinearVelocity(velocity);  // the new centre of mass keeps the velocity it had as a point
  kit_body_apply_motion(b);
  return true;
}

uint8_t kit_body_motion_type(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return b ? b->motion_type : 0;
}

bool kit_body_is_movable(kit_object_id body) {
  kit_body* b = kit_body_lookup(body);
  return !b || (b->motion_type != KIT_MOTION_FIXED && b->motion_type != KIT_MOTION_KEYFRAMED);
}

bool kit_body_set_motion_type(kit_object_id body, uint8_t motion_type) {
  kit_body* b = kit_body_lookup(body);
  if (!b) return kit_fail("body %08x is stale", body);
  bool known =
      kit_motion_is_dynamic(motion_type) || motion_type == KIT_MOTION_KEYFRAMED || motion_type == KIT_MOTION_FIXED;
  if (!known) return kit_fail("unknown motion type %d", motion_type);
  if (motion_type == b->motion_type) return true;
  kit_rigid_body* r = b->rigid;
  // A motion change may put the body to sleep: the step takes its transform again.
  r->set_mark(kit_rigid_body::PREVIOUS_ASLEEP, false);
  bool was_fixed = b->motion_type == KIT_MOTION_FIXED;
  bool active = was_fixed ? b->active_before_fixed : r->isActive();
  if (motion_type == KIT_MOTION_FIXED) b->active_before_fixed = active;
  b->motion_type = motion_type;
  kit_body_apply_motion(b);
  // Bullet keeps its moving bodies in a list of their own, which the world step walks.
  if (b->world) {
    kit_dynamics_world* dynamics = b->world->dynamics;
    if (motion_type == KIT_MOTION_FIXED) kit_dynamics_remove_non_static(dynamics, r);
    if (was_fixed) kit_dynamics_add_non_static(dynamics, r);
  }
  if (motion_type != KIT_MOTION_FIXED && r->getActivationState() != DISABLE_DEACTIVATION) {
    if (active) {
      r->activate(true);
    } else {
      r->forceActivationState(ISLAND_SLEEPING);
    }
  }
  if (b->world) kit_world_update_filter(b->world, b->id, KIT_FILTER_UPDATE_FULL_CHECK, KIT_FILTER_COLLECTIONS_IGNORE);
  return true;
}
