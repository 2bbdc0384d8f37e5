#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"

// The weapon's object operations that reach above its record: a hit on a carried explosive sets it
// off (weapons/utility_weapons.h). The record, its properties, streaming and removal
// (weapons/weapon.h) stay below them.

bool weapon::take_bullet_hit(float damage, const vector3& point, const vector3& impulse, object_handle attacker) {
  if (weapon_detonate(this)) return true;
  return item::take_bullet_hit(damage, point, impulse, attacker);
}

bool weapon::take_melee_hit(float damage, const vector3& point, const vector3& force, object_handle attacker,
                            const weapon_info* striker) {
  const bool counted = item::take_melee_hit(damage, point, force, attacker, striker);
  if (melee_hit_kind(striker) == MELEE_HIT_SLEDGEHAMMER) weapon_detonate(this);
  return counted;
}
