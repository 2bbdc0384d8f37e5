/*
 * Keeps the one table of function pointers through which physics calls into the weapons' code,
 * filled at start-up so that no entry is null before the game replaces it.
 */
#include "physics/projectile_contact.h"

#include <cstring>

#include "base/hook_table.h"

namespace {

projectile_contact_state* projectile_none(object*) { return nullptr; }
uint32_t flags_none(object*) { return 0; }
void item_damage_none(object*, float, const vector3&, const vector3&) {}
void impact_none(object*, const contact_record&, object*) {}
void contact_none(object*, object*, const contact_record&) {}
// An empty projectile_pass has stop true, so by default a mover stops the projectile.
projectile_pass pass_stop(object*, object*, uint32_t) { return {}; }
void turret_none(const vector3&, object*, float) {}
object* turret_find_none(object*) { return nullptr; }

// Do-nothing defaults for a world without weapons; the game installs the weapons' own.
weapon_services defaults() {
  return {projectile_none, flags_none, item_damage_none, impact_none,
          contact_none,    pass_stop,  turret_none,      turret_find_none};
}
const weapon_services DEFAULT_HOOKS = defaults();
// Must stay below DEFAULT_HOOKS, since initialisers in one file run in order of definition.
weapon_services g_services = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(weapon_services, g_services, DEFAULT_HOOKS);

weapon_services& weapon_services_get() { return g_services; }
void weapon_services_reset() { g_services = defaults(); }
