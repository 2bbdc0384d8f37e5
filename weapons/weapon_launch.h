#pragma once
// The launch of a launcher's projectile from the muzzle towards the aim point: its direction and
// speed with the holder's own velocity, the rocket's upward tilt and the grinder blade's, then the
// projectile itself.

#include "base/vector.h"

#include "world/object_handle.h"

class weapon;
struct weapon_info;

// False when no projectile was launched (also on a machine of a match that does not create it).
bool weapon_launch_projectile(weapon* w, const vector3& start, const vector3& target);

// Whether this machine creates the projectile a holder launches or throws with the weapon row: always
// in single player; in a match the holder's own machine (the local player is the holder) for the
// rows whose projectiles clients create, the host for every other row and for a holder that is no
// character (OBJECT_HANDLE_NONE). `nonce` gets the client
// serial of a projectile a client creates, -1 (0xffffffff) for the host's.
bool weapon_projectile_created_here(const weapon_info* row, object_handle holder, uint32_t* nonce);
