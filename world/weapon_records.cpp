/*
 * Turns ammo names into values and back, and answers weapon handles through an installable
 * look-up.
 */
#include "world/weapon_records.h"

#include <strings.h>

namespace {

// The index is the enum value, so both orders must match: "thrown" at 2 is AMMO_THROWN.
constexpr const char* AMMO_NAMES[AMMO_TYPE_COUNT] = {"bullet",      "projectile", "thrown", "melee",
                                                     "electricity", "repair",     "blanks", "flame"};

const weapon_info_record* no_weapon(uint32_t) { return nullptr; }
// Holds no_weapon instead of null, so weapon_info_of can call it untested.
weapon_info_fn g_lookup = no_weapon;

}  // namespace

const char* const* ammo_type_names() { return AMMO_NAMES; }

int32_t ammo_type_from_name(const char* name) {
  if (!name) return AMMO_NONE;
  for (int32_t i = 0; i < AMMO_TYPE_COUNT; ++i)
    if (strcasecmp(name, AMMO_NAMES[i]) == 0) return i;
  return AMMO_NONE;
}

const char* ammo_type_name(int32_t type) { return type >= 0 && type < AMMO_TYPE_COUNT ? AMMO_NAMES[type] : nullptr; }

void weapon_info_lookup_install(weapon_info_fn lookup) { g_lookup = lookup ? lookup : no_weapon; }

const weapon_info_record* weapon_info_of(uint32_t handle) { return g_lookup(handle); }
