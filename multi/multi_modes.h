#pragma once
// The multiplayer game modes as the characters ask about them.

#include <cstdint>

class human;
struct weapon_info;

// The use of a weapon the match's rule is asked about (5: a melee strike).
constexpr int MULTI_WEAPON_USE_MELEE = 5;

// MINIMAL: the multiplayer modes subsystem: the game modes; no mode is played in teams, so a match
// is every player for himself.
bool multi_mode_is_team_mode();
// Whether the running match's mode lets the player use the weapon row for `use`: false for a null
// row or one that is not a row of the weapon table.
// MINIMAL: the multiplayer modes subsystem: the game modes; no mode restricts a row of the weapon
// table.
bool multi_mode_weapon_allowed(const human* player, const weapon_info* weapon, int use);
// The default primary weapon row of the participant's class, null for none.
// MINIMAL: the multiplayer lobby subsystem: the lobby's class records; no participant has a class,
// so none has a default weapon.
const weapon_info* multi_class_default_weapon(uint32_t participant);
