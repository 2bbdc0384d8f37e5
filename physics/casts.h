#pragma once
// Ray and sphere casts through the physics world: every gameplay question of what lies along a
// line. Each cast runs under the physics query lock, clamps its segment into game_world_box,
// publishes its callback, data and exclusion flags for the collision filter while it runs, and
// returns the hits as the game's records sorted by their fraction along the clamped segment.

#include <cstdint>

#include "base/matrix.h"
#include "base/sync.h"
#include "base/vector.h"
#include "physics/body.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_array.h"
#include "world/object_handle.h"

struct physics_ray_request {
  vector3 from;
  vector3 to;
  float radius = 0.0f;  // the swept sphere of physics_linear_cast; rays ignore it
  void* filter_data = nullptr;
  physics_cast_filter_fn filter_callback = nullptr;  // false drops the hit object's bodies
  collision_filter_info filter_info = 0;
  int32_t hit_mode = 0;        // 0 closest hit, 1 every hit; other values cast nothing
  uint32_t exclude_flags = 0;  // rays only: bodies whose property 8 shares a bit are passed
};

constexpr int32_t PHYSICS_HIT_CLOSEST = 0;
constexpr int32_t PHYSICS_HIT_ALL = 1;

struct physics_ray_hit {
  vector3 position;   // the contact point (a ray: ray_point)
  vector3 ray_point;  // at `fraction` along the clamped segment
  vector3 normal;
  float fraction = 0.0f;
  object_handle object = OBJECT_HANDLE_NONE;
  uint32_t shape_key = 0xffffffffu;
  body_handle body = BODY_NONE;  // -1 for phantoms and bodies without an owning object
  uint8_t material_id_a = 0xff;
  uint8_t material_id_b = 0xff;
};

// The caller's hit list: its storage survives each cast (a cast empties it and appends).
using physics_hit_list = kit_array<physics_ray_hit>;

// The re-entrant lock every physics query holds.
critical_section* physics_query_lock();

// True when the list holds at least one hit.
bool physics_ray_cast(const physics_ray_request* request, physics_hit_list* hits);
bool physics_linear_cast(const physics_ray_request* request, physics_hit_list* hits);
// The highest surface of the static world that a box meets as it moves from `from` to `to`
// without turning (`half_extents` about its centre, turned by `orientation`): the greatest height
// of its contact points with fixed bodies along the way, dynamic and keyframed bodies passed
// over. PHYSICS_NO_SURFACE (anything above 1000 means none) when it meets none or cannot run.
constexpr float PHYSICS_NO_SURFACE = 1.0e6f;
float physics_box_cast_highest(const vector3& half_extents, const matrix33& orientation, const vector3& from,
                               const vector3& to, collision_filter_info filter_info);
// The line-of-sight test: closest hit on layer 63, no callback, nothing left allocated.
bool physics_ray_test(const vector3& end, const vector3& start);
// Converts one kit hit and inserts it after every hit of a smaller or equal fraction. `contact`
// may be null (the point on the segment is taken).
void physics_hit_insert(const vector3& normal, float fraction, const vector3* contact, kit_object_id root,
                        uint32_t shape_key, const vector3& from, const vector3& to, physics_hit_list* hits);
// The key a hit names: the extra information when set, else the innermost valid key of the path
// (the outermost when all eight levels are used).
uint32_t physics_hit_shape_key(int32_t extra_info, const uint32_t* keys);
