#pragma once
// Sight blockers: spheres of the world with an opacity, for a while. Visual effects with a
// blocker add one when they stream in; a blocker lives until its lifespan runs out, its owner
// object goes or the game ends. A small fixed pool with its own lock.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int SIGHT_BLOCKERS_MAX = 25;
// Flag bit 0: the owner resolved to an object away from the blocker's position.
constexpr uint32_t SIGHT_BLOCKER_AWAY_FROM_OWNER = 0x01;

struct sight_blocker {
  vector3 position;
  float radius = 0.0f;
  float opacity = 0.0f;
  uint32_t flags = 0;
  timestamp expires;  // unset: no lifespan
  object_handle owner = OBJECT_HANDLE_NONE;
  bool used = false;
};

// A blocker for `lifespan_ms` (0 or less: no lifespan); null when all 25 are in use.
const sight_blocker* sight_blocker_add(int32_t lifespan_ms, const vector3& position, float radius, float opacity,
                                       object_handle owner);
// Once a frame, before the glass: expired blockers and those whose owner went are returned.
void sight_blockers_update();
// Game end: every blocker returned.
void sight_blockers_clear();
int sight_blockers_used();
// The blocker in pool slot `index` (0..24), null when that slot is free.
const sight_blocker* sight_blocker_at(int index);
