/*
 * Answers without consulting a match: the weapon row alone decides permission, whatever the player
 * or use.
 */
#include "multi/multi_modes.h"

#include "weapons/weapon_table.h"

bool multi_mode_is_team_mode() { return false; }

bool multi_mode_weapon_allowed(const human*, const weapon_info* weapon, int) {
  return weapon && weapon_info_index(weapon) >= 0;
}

const weapon_info* multi_class_default_weapon(uint32_t) { return nullptr; }
