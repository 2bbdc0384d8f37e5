#pragma once
// The explosion request queue: explosions that movers, material effects and cutters ask for are
// queued here and run by the explosion code later in the frame.
//
// MINIMAL: the explosion code is not built; queued requests stay until taken by
// explosion_requests_clear (tests read them).

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

constexpr int EXPLOSION_REQUEST_CAPACITY = 64;

struct explosion_request {
  uint8_t explosion = 255;  // the definition's unique id
  object_handle source = OBJECT_HANDLE_NONE;
  object_handle attacker = OBJECT_HANDLE_NONE;
  matrix33 orientation;
  vector3 position;
  vector3 local_position;
  int32_t weapon = -1;  // weapon definition index of the cause
  vector3 direction;
};

// A cleared record under the queue's lock; null when the queue is full.
explosion_request* explosion_request_take();
int explosion_request_count();
const explosion_request* explosion_request_at(int index);
void explosion_requests_clear();
