#pragma once
// The camera's probes through the physics world: which hits block the camera, a ray or sphere
// sweep between two points, and the slide that keeps a placement 0.05 m in front of a surface.

#include <cstdint>

#include "base/vector.h"
#include "physics/casts.h"

class object;

// The collision layers the camera casts on.
constexpr uint32_t CAMERA_PROBE_LAYER = 25;
constexpr uint32_t CAMERA_TERRAIN_LAYER = 27;
constexpr uint32_t CAMERA_SLIDE_LAYER = 48;
// How far in front of a surface the slide stops.
constexpr float CAMERA_SLIDE_GAP = 0.05f;

// The closest hit of a ray (radius 0 or less) or a sphere sweep on the layer, through the filter
// (null: every object); false when nothing is hit.
bool camera_cast(const vector3& from, const vector3& to, float radius, uint32_t layer, physics_cast_filter_fn filter,
                 physics_ray_hit* out);
// True when a hit on the object blocks the camera (null: the world or terrain, which always does).
// No vehicle blocks it while the local player sits in one, nor the one he is getting into once he
// stands attached at its door.
bool camera_collision_filter(const object* obj);
// A ray (radius 0 or less) or a sphere sweep from `from` to `to`: on a hit writes the hit point
// and answers true, else writes `to` and answers false.
bool camera_probe(const vector3& from, const vector3& to, float radius, uint32_t layer, vector3* hit_point);
// The point toward `to` that stays CAMERA_SLIDE_GAP in front of the first surface hit (humans and
// the player's own vehicle ignored); with `slide` the rest of the way slides once along it.
vector3 camera_probe_slide(const vector3& from, const vector3& to, bool slide);
