#pragma once
// The launch of a launcher's projectile from the muzzle towards the aim point: its direction and
// speed with the holder's own velocity, the rocket's upward tilt and the grinder blade's, then the
// projectile itself. Every launch call is also kept in a short record for inspection.

#include "base/vector.h"

class weapon;

// False when no projectile was launched.
bool weapon_launch_projectile(weapon* w, const vector3& start, const vector3& target);

struct weapon_launch_call {
  weapon* w = nullptr;
  vector3 start;
  vector3 target;
};
constexpr int LAUNCH_RECORDS_MAX = 32;
int weapon_launches();
const weapon_launch_call* weapon_launch_at(int index);
void weapon_launches_clear();
