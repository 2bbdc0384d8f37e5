/*
 * Supplies the multiplayer table's players_in_sphere slot with a search of the world's characters,
 * passing the reset request on to the hook macro.
 */
#include "weapons/multiplayer_stand_ins.h"

#include "base/hook_table.h"
#include "services/multiplayer_services.h"
#include "weapons/characters_in_sphere.h"

namespace {

int players_in_sphere_default(const vector3& c, float r, object** out, int max) {
  return weapon_characters_in_sphere(c, r, out, max, true);
}

}  // namespace

void weapons_multiplayer_stand_ins(bool reset) {
  HOOK_STAND_IN(multiplayer_services, players_in_sphere, players_in_sphere_default, reset);
}
