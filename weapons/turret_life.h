#pragma once
// A turret's life as a world object: its creation from its block with its weapons, its stream-in
// and stream-out with its rig (which gives its box and tags), the hits it takes, its damage and
// its death, when the rig breaks apart into items, both weapons go and the script event 11 is
// raised. It reaches the rig (weapons/turret_rig.h) and the weapons, so it sits above the turret's
// record and queries (weapons/turret_state.h, weapons/turret.h).

#include <cstdint>

#include "base/vector.h"

class object;
class turret;
struct shot_record;

// Death: the operator leaves, both weapons and the turret are destroyed and the script event 11
// is raised (nothing for an invulnerable row).
void turret_kill(turret* t, const vector3* push, const vector3* second);
// Hit points lose the amount (at most what remains); 0 kills. Nothing for an invulnerable row,
// a vehicle turret or a dead one.
void turret_apply_damage(turret* t, uint32_t amount, const vector3* push, const vector3* second);
// 100 x magnitude, pushed along the direction by half the magnitude.
void turret_apply_collision_damage(turret* t, const vector3& direction, float magnitude);
// A bullet: a quarter of the amount, truncated.
bool turret_take_bullet_hit(turret* t, object* source, float amount, const shot_record& hit);
// A blow: the amount, truncated, pushed along the direction; whether the turret is dead.
bool turret_take_melee_hit(turret* t, float amount, const vector3& direction);
