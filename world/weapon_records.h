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

  bool operator==(const weapon_info_record&) const = default;
};

// The info of the weapon that the handle names, as the weapons answer it; null when none.
using weapon_info_fn = const weapon_info_record* (*)(uint32_t handle);
// Null takes the weapons' look-up away: until they install theirs, no handle names a weapon.
void weapon_info_lookup_install(weapon_info_fn lookup);
const weapon_info_record* weapon_info_of(uint32_t handle);
