/*
 * Translates ammo type names to numbers and back, and holds the one table of service callbacks.
 * Until an entry is replaced, it points at a function that does nothing or returns null, zero or
 * an empty result.
 */
#include "weapons/projectile_contact.h"

#include <cstring>

namespace {

// The position in this list is the ammo type number, so the order must follow the numbering of the
// types.
constexpr const char* AMMO_NAMES[AMMO_TYPE_COUNT] = {"bullet",      "projectile", "thrown", "melee",
                                                     "electricity", "repair",     "blanks", "flame"};

projectile_contact_state* projectile_none(object*) { return nullptr; }
uint32_t flags_none(object*) { return 0; }
void item_damage_none(object*, float, const vector3&, const vector3&) {}
void impact_none(object*, const contact_record&, object*) {}
void contact_none(object*, object*, const contact_record&) {}
projectile_pass pass_stop(object*, object*, uint32_t) { return {}; }
void turret_none(const vector3&, object*, float) {}
object* turret_find_none(object*) { return nullptr; }

weapon_services defaults() {
  return {projectile_none, flags_none, item_damage_none, impact_none,
          contact_none,    pass_stop,  turret_none,      turret_find_none};
}
// Handed out by reference, so a replaced entry holds for every caller until the reset writes the
// defaults back.
weapon_services g_services = defaults();

}  // namespace

int32_t ammo_type_from_name(const char* name) {
  if (!name) return AMMO_NONE;
  for (int32_t i = 0; i < AMMO_TYPE_COUNT; ++i)
    if (std::strcmp(name, AMMO_NAMES[i]) == 0) return i;
  return AMMO_NONE;
}

const char* ammo_type_name(int32_t type) { return type >= 0 && type < AMMO_TYPE_COUNT ? AMMO_NAMES[type] : nullptr; }

weapon_services& weapon_services_get() { return g_services; }
void weapon_services_reset() { g_services = defaults(); }
