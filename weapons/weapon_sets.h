#pragma once
// The animation set of the weapon a human uses, as the characters choose their base pose by it.

class human;

constexpr int WEAPON_SET_BARE_HANDS = -1;

// MINIMAL: the weapon class and the humans' weapon handling are not built: every human is bare
// handed (WEAPON_SET_BARE_HANDS) and no weapon changes the move speed (factor 1.0).
int human_weapon_anim_set(const human* h);
float human_weapon_move_factor(const human* h);
