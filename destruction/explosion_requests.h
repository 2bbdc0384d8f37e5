#pragma once
// The explosion request queue, and the damage and impulse an explosion gives at a point.
// Detonations and explosion material effects fill the queue; what runs explosions drains it once
// a frame and empties it at level release.
//
// MINIMAL: the explosion system is not built; damage and impulse fall off linearly from the
// definition's centre values to 0 at its radius.

#include "base/matrix.h"
#include "base/sync.h"
#include "world/object_handle.h"

struct explosion_info;

constexpr int EXPLOSION_REQUESTS_MAX = 64;

struct explosion_request {
  const explosion_info* info = nullptr;
  object_handle owner = OBJECT_HANDLE_NONE;  // the mover that queued it
  object_handle attacker = OBJECT_HANDLE_NONE;
  matrix33 orientation;
  vector3 position;
  vector3 local_position;  // in the owner's frame
  vector3 direction;
  const void* weapon = nullptr;  // the multiplayer weapon, null outside a match
  int32_t weapon_index = -1;     // weapon definition index of the cause (-1 none)
};

// Held around a count test and a take.
critical_section* explosion_queue_lock();
// A cleared request counted as waiting; null when all are taken.
explosion_request* explosion_request_take();
int explosion_requests_waiting();
const explosion_request* explosion_request_at(int index);
void explosion_requests_clear();
// Moves the oldest waiting requests (at most `capacity`) to `out`, the rest moving up; their
// count. Requests taken after the drain wait for the next one.
int explosion_requests_drain(explosion_request* out, int capacity);

// Damage at `point` of an explosion centred at `centre` (0 beyond the radius or without one).
float explosion_damage_at(const explosion_info* info, const vector3& centre, const vector3& point);
// Impulse at `point`: away from the centre, the definition's impulse times `strength` with the
// same falloff; zero beyond `range` (or the radius).
vector3 explosion_impulse_at(const explosion_info* info, const vector3& centre, const vector3& point, float strength,
                             float range);
