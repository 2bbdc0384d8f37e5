#include "game/charges_wiring.h"

#include "app/upgrades.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_constraint.h"
#include "weapons/charges.h"
#include "weapons/projectile.h"
#include "weapons/projectile_stick.h"
#include "world/constraint_object.h"

namespace {

// The constraint objects' joints, in the game's physics world.
kit_constraint_id create(body_handle child, body_handle host, const kit_constraint_info& info) {
  kit_world* world = physics_world_get();
  if (!world) return KIT_NO_CONSTRAINT;
  // A joint joins bodies of the world: ends made this frame (a zone's objects streaming in) still
  // wait in the pending add list, so those two join it now (the others keep their turn).
  const bool activate = physics_pending_entity_activate();
  for (body_handle end : {child, host})
    if (end != BODY_NONE && physics_entity_list_remove(end) >= 0) physics_entity_add(end, activate, false);
  if (!physkit_body_is_valid(child)) return KIT_NO_CONSTRAINT;
  const body_handle other = physkit_body_is_valid(host) ? host : KIT_NO_OBJECT;
  return kit_constraint_create(world, child, other, info);
}

void remove(kit_constraint_id kit) {
  if (kit_world* world = physics_world_get()) kit_constraint_remove(world, kit);
}

bool set_motor(kit_constraint_id kit, const kit_motor& motor) {
  const int kind = kit_constraint_data_kind(kit);
  if (kind != KIT_CONSTRAINT_HINGE && kind != KIT_CONSTRAINT_LIMITED_HINGE && kind != KIT_CONSTRAINT_PRISMATIC)
    return false;
  return kit_constraint_set_motor(kit, motor);
}

bool set_friction(kit_constraint_id kit, float friction) { return kit_constraint_set_friction(kit, friction); }

void activate(body_handle body) {
  if (physkit_body_is_valid(body)) physkit_body_activate(body);
}

void child_released(object* child) {
  if (projectile* p = projectile_from_object(child)) projectile_unstick(p);
}

// The characters' charge limit: the charge rule of the weapon in the hands (a weapon being
// equipped is already the equipped entry's when its off-hand charge is made).
bool may_place(const human* h, int) { return h && human_may_place_charge(h->handle); }

}  // namespace

bool charges_wiring_install() {
  charge_services& charges = charge_services_get();
  charges.player_max_charges = upgrade_max_charges;
  charges.mine_safety = upgrade_mine_safety_enabled;
  equipment_services_get().remote_charge_can_place = may_place;
  constraint_object_hooks& h = constraint_object_hooks_get();
  h.create = create;
  h.remove = remove;
  h.set_motor = set_motor;
  h.set_friction = set_friction;
  h.activate = activate;
  h.child_released = child_released;
  return true;
}
