#pragma once
// Casts and queries of the physics kit: world ray casts, linear casts of a convex shape through the
// world or against a given list, a ray into one body's shape, broad-phase box queries, the keys of
// a shape's children inside a box, an oriented box or a sphere, and the contacts of one body.
//
// Casts and queries run between steps on the thread that steps the world. One started from a step
// hook, an action or a filter callback is refused with a reason (the game holds its own query lock
// around them). Casts hit bodies only; phantoms and region volumes are never hit. The world's
// filter decides per collidable (ray_against_collidable, collidable_pair) and, when child
// filtering is on, per list or collection child (ray_against_child, child_against_collidable);
// disabled list children are never hit. The key paths, the casts' inputs and hits and the collectors
// are kit_query_types.h's.

#include <cstdint>

#include "platform/physics/kit_array.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_shape;

// ---- ray casts ----
bool kit_world_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector);
// A ray into one body's shape, from and to in the body's own frame (the world's filter is asked
// per child when the body is in a world and child filtering is on). Hits carry the body as root.
bool kit_body_ray_cast(kit_object_id body, const kit_ray_input& ray, kit_ray_collector* collector);

// A ray into a shape alone, from and to in the shape's frame (no filter); hits carry no root.
bool kit_shape_ray_cast(const kit_shape* shape, const kit_ray_input& ray, kit_ray_collector* collector);

// ---- linear casts of a convex shape ----
bool kit_world_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector);
// The same cast against the listed bodies only (in the world or not); the filter still decides.
bool kit_linear_cast_against(kit_world* world, const kit_linear_cast_input& cast, const kit_object_id* bodies,
                             int count, kit_cast_collector* collector);
// Several casts that start alike (shape, start, caster and filter) against the listed bodies, each
// into its own collector, with the hits each would get alone; each body's shape is walked once for
// all of them. At most KIT_SHARED_CASTS_MAX casts.
constexpr int KIT_SHARED_CASTS_MAX = 8;
bool kit_linear_casts_against(kit_world* world, const kit_linear_cast_input* casts, int cast_count,
                              const kit_object_id* bodies, int count, kit_cast_collector* const* collectors);

// ---- queries ----
// Every world object (bodies and phantoms) whose broad-phase box overlaps the box, appended.
bool kit_world_query_aabb(kit_world* world, const kit_vec3& min, const kit_vec3& max, kit_array<kit_object_id>* out);

// The keys of the children of a list, collection or mesh (wrappers looked through) whose boxes
// overlap the volume, in the shape's frame; appended. Conservative: a child's box, not its surface.
bool kit_shape_keys_in_aabb(const kit_shape* shape, const kit_vec3& min, const kit_vec3& max, kit_array<uint32_t>* out);
bool kit_shape_keys_in_obb(const kit_shape* shape, const kit_transform& box, const kit_vec3& half_extents,
                           kit_array<uint32_t>* out);
bool kit_shape_keys_in_sphere(const kit_shape* shape, const kit_vec3& center, float radius, kit_array<uint32_t>* out);

// One contact point of a body with another, its own side first.
struct kit_body_contact {
  kit_object_id body = KIT_NO_OBJECT;
  kit_object_id other = KIT_NO_OBJECT;
  uint32_t key = KIT_KEY_NONE;  // the innermost key on each side
  uint32_t other_key = KIT_KEY_NONE;
  kit_vec3 position;  // on the other body's surface
  kit_vec3 normal;    // from the other body towards this one
  float distance = 0.0f;
};
// Every contact point the world holds for the body (after the last step), appended.
bool kit_body_get_contacts(kit_object_id body, kit_array<kit_body_contact>* out);
