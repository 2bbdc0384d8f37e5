#include "weapons/weapon_sets.h"

int human_weapon_anim_set(const human*) { return WEAPON_SET_BARE_HANDS; }

float human_weapon_move_factor(const human*) { return 1.0f; }
