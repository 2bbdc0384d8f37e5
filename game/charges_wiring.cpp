#include "game/charges_wiring.h"

#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_constraint.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "world/constraint_object.h"

namespace {

// A hinge locked at its present angle holds the child where it is against the host.
kit_constraint_id pin(body_handle child, body_handle host, const vector3& pivot) {
  kit_world* world = physics_world_get();
  if (!world || !physkit_body_is_valid(child)) return KIT_NO_CONSTRAINT;
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_LIMITED_HINGE;
  info.pivot = {pivot.x, pivot.y, pivot.z};
  info.limited = true;
  const body_handle other = physkit_body_is_valid(host) ? host : KIT_NO_OBJECT;
  return kit_constraint_create(world, child, other, info);
}

void unpin(kit_constraint_id kit) {
  if (kit_world* world = physics_world_get()) kit_constraint_remove(world, kit);
}

void child_released(object* child) {
  if (projectile* p = projectile_from_object(child)) projectile_unstick(p);
}

}  // namespace

bool charges_wiring_install() {
  constraint_object_hooks& h = constraint_object_hooks_get();
  h.pin = pin;
  h.unpin = unpin;
  h.child_released = child_released;
  return true;
}
