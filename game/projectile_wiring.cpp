/*
 * Lets the player's controls ask about mid-air detonation and charge placement, and the
 * projectiles about the rocket count, through hooks filled at install.
 */
#include "game/projectile_wiring.h"

#include "app/upgrades.h"
#include "camera/player_dispatch_hooks.h"
#include "characters/player.h"
#include "multi/multi_shots.h"
#include "weapons/charges.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"

namespace {

// Null players and objects that are no weapon give false before the detonation is tried.
bool detonate_mid_air(player* p, object* weapon_object) {
  const weapon* w = weapon_from_object(weapon_object);
  return p && w && player_detonate_mid_air(p->handle, w->winfo);
}

bool may_place_charge(const player* p) { return p && human_may_place_charge(p->handle); }

}  // namespace

bool projectile_wiring_install() {
  player_dispatch_hooks& hooks = player_dispatch_hooks_get();
  hooks.detonate_mid_air = detonate_mid_air;
  hooks.may_place_charge = may_place_charge;
  projectile_services_get().rocket_count = upgrade_rocket_count;
  return true;
}
