#pragma once
// The ray and sphere probes the character update casts ahead of a walking character: closest-hit
// casts of the physics world (physics/casts.h) with the character's filter info.

#include "base/vector.h"
#include "physics/collision_filter.h"

struct character_probe_hit {
  vector3 position;  // the hit point
  vector3 normal;
  vector3 centre;  // a sweep's sphere centre at impact (the ray's hit point for rays)
};

// The closest hit of the ray; false for none.
bool character_probe_ray(const vector3& from, const vector3& to, collision_filter_info filter,
                         character_probe_hit* hit);
// The first hit of a sphere of the radius swept from `from` to `to`; false for none.
bool character_probe_sphere(const vector3& from, const vector3& to, float radius, collision_filter_info filter,
                            character_probe_hit* hit);
