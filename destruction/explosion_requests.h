#pragma once
// The explosion requests: every explosion of the game is queued here by explosion_create (from any
// thread) and applied later in the frame, oldest first, by the effects subsystem's explosion pass.
// A fixed pool of 20 with a free list and an allocated list in allocation order, under its own
// lock; a second lock, the explosion lock, serialises the creators. What a creator off the main
// thread cannot do there (the gauss rifle's lone effect, telling a mover its explosion was
// dropped) waits in a small queue the main thread runs. Also the damage and impulse an explosion
// gives at a point for the script points' reach.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class object;
struct explosion_info;

constexpr int EXPLOSION_REQUESTS_MAX = 20;
// More waiting requests than this turn a gauss-rifle bullet's explosion into its first effect.
constexpr int EXPLOSION_GAUSS_PENDING_LIMIT = 5;
constexpr int EXPLOSION_DEFERRED_MAX = 64;

struct explosion_request {
  const explosion_info* info = nullptr;
  object_handle source = OBJECT_HANDLE_NONE;  // the object the explosion sits on
  object_handle owner = OBJECT_HANDLE_NONE;   // the object held responsible
  matrix33 orientation;
  vector3 position;
  vector3 local_position;  // in the source's frame, when there is a source
  int32_t weapon = -1;     // weapon table row of the cause, -1 none
  vector3 direction;       // zero when the caller gave none
};

// Queues one explosion; false when it was not queued: on a match client without `force` (only
// received explosions pass), for the gauss rifle's shortcut (its first effect plays instead), or
// with the pool full (the source is told through mover_stop_owned_effect). Any thread.
bool explosion_create(const explosion_info* info, object* source, object* owner, const vector3& position,
                      const vector3* direction, int32_t weapon, bool force, const matrix33& orientation);

int explosion_requests_waiting();
// The i-th oldest waiting request (0: the oldest); null outside. Main thread.
const explosion_request* explosion_request_at(int index);
// Copies the oldest waiting request; false when none waits.
bool explosion_request_oldest(explosion_request* out);
// Frees the oldest waiting request.
void explosion_request_free_oldest();
// Frees every waiting request; true when something waited.
bool explosion_discard_requests();

// What the subsystems above tell the queue.
struct explosion_request_hooks {
  // Whether the weapon row is the gauss rifle with the weapon class "bullet".
  bool (*gauss_bullet)(int32_t weapon);
  // Plays the row's first effect at the place (the gauss rifle's shortcut), on the main thread.
  void (*first_effect)(const explosion_info* info, const vector3& position, const matrix33& orientation);
};
explosion_request_hooks& explosion_request_hooks_get();
void explosion_request_hooks_reset();

// Runs what creators off the main thread left for it (main thread, once a frame); the count run.
int explosion_deferred_run();
// Drops what waits there (level release).
void explosion_deferred_clear();
int explosion_deferred_waiting();

// Damage at `point` of an explosion centred at `centre`: the row's maximum falling off linearly to
// 0 at its radius (0 beyond or without one).
float explosion_damage_at(const explosion_info* info, const vector3& centre, const vector3& point);
// Impulse at `point`: away from the centre, the row's impulse times `strength` with the same
// falloff; zero beyond `range` (or the radius).
vector3 explosion_impulse_at(const explosion_info* info, const vector3& centre, const vector3& point, float strength,
                             float range);
