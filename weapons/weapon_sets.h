#pragma once
// The animation set of the weapon a human uses, as the characters choose their base pose by it.

class human;

constexpr int WEAPON_SET_BARE_HANDS = -1;

// missing: the weapon set and the move speed factor of a human's weapon in hand; every human is
// bare handed (WEAPON_SET_BARE_HANDS) and no weapon changes the move speed (factor 1.0).
int human_weapon_anim_set(const human* h);
float human_weapon_move_factor(const human* h);
