#pragma once
// Weapon info records as the inventory, ladder and mover code read them: the info's index, its
// "Weapon_Class" index and its "Ammo_Type" index, and the weapon object that carries one.

#include <cstdint>

// "Ammo_Type" values (AMMO_NONE: none or unknown).
constexpr int32_t AMMO_NONE = -1;
enum ammo_type : int32_t {
  AMMO_BULLET,
  AMMO_PROJECTILE,
  AMMO_THROWN,
  AMMO_MELEE,
  AMMO_ELECTRICITY,
  AMMO_REPAIR,
  AMMO_BLANKS,
  AMMO_FLAME,
  AMMO_TYPE_COUNT
};

// The names of the "Ammo_Type" values in value order.
const char* const* ammo_type_names();
// The value of an "Ammo_Type" name (any case); AMMO_NONE for an unknown or null name; the name of a
// value, null outside them.
int32_t ammo_type_from_name(const char* name);
const char* ammo_type_name(int32_t type);

struct weapon_info_record {
  int32_t index = -1;         // the record's index in the weapon table
  int32_t weapon_class = -1;  // "Weapon_Class" index
  int32_t ammo_type = -1;     // "Ammo_Type" value
};

// MINIMAL: weapons are not built: a weapon object's info is bound to its handle here (at most 256
// bindings; false when full or for a null info); the binding stays until cleared.
bool weapon_record_bind(uint32_t handle, const weapon_info_record* info);
void weapon_records_clear();
// The info of the weapon that the handle names; null when none is bound to it.
const weapon_info_record* weapon_from_handle(uint32_t handle);
