#pragma once
// What the characters ask of the weapon a human uses: its animation set (the base pose is chosen by
// it), its move speed factor and whether it is busy.

class human;

constexpr int WEAPON_SET_BARE_HANDS = -1;

// missing: the weapon set of a human's weapon in hand; every human is bare handed
// (WEAPON_SET_BARE_HANDS).
int human_weapon_anim_set(const human* h);
// The move speed factor of the weapon in use: its row's "Player_Move_Speed" for a player, its
// "NPC_Move_Speed" for anyone else; 1.0 bare handed.
float human_weapon_move_factor(const human* h);
// The weapon in use is busy (charging a volley, or its hold timer runs); false bare handed.
bool human_weapon_busy(const human* h);
