#pragma once
// Phantoms of the physics kit: world objects that collide with nothing and report what overlaps
// them (ids share the bodies' table; kit_system.h's reference counting, filter info and properties
// apply). Like bodies, they enter and leave a world only between steps.
//
// - An AABB phantom reports the bodies whose broad-phase boxes start and stop overlapping its box
//   (Bullet's boxes carry its small contact margin). It may be told never to record them: the
//   added events still come, the removed ones do not (nothing was recorded).
// - A simple-shape phantom holds a shape, a transform and a filter info that change between uses;
//   its penetrations are found on demand.
// - A caching shape phantom records the bodies whose boxes overlap its shape's box, asking its
//   listener first: a refused body is not recorded and raises no removed event.
// Overlap events come from inside the step (from the broad phase) and when objects leave the world.
// Phantoms see every body, fixed ones included, and never another phantom; the world's filter decides
// per pair.

#include <cstdint>

#include "platform/physics/kit_array.h"
#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_shape;

// The phantom types KIT_PHANTOM_AABB, KIT_PHANTOM_SIMPLE_SHAPE and KIT_PHANTOM_CACHING_SHAPE are
// kit_types.h's.

class kit_phantom_listener {
 public:
  virtual ~kit_phantom_listener() = default;
  // False refuses the body (caching phantoms; the answer is ignored for the others).
  virtual bool collidable_added(kit_object_id phantom, kit_object_id other) { return true; }
  virtual void collidable_removed(kit_object_id phantom, kit_object_id other) {}
};

// One reference each, or KIT_NO_OBJECT with a reason.
kit_object_id kit_phantom_create_aabb(const kit_vec3& min, const kit_vec3& max, uint32_t filter_info,
                                      bool record_overlaps);
// `type` is KIT_PHANTOM_SIMPLE_SHAPE or KIT_PHANTOM_CACHING_SHAPE; the phantom takes a reference.
kit_object_id kit_phantom_create_shape(int type, kit_shape* shape, const kit_transform& transform,
                                       uint32_t filter_info);
int kit_phantom_type(kit_object_id phantom);  // -1 for a stale id or a body

// The listener is borrowed (null for none).
bool kit_phantom_set_listener(kit_object_id phantom, kit_phantom_listener* listener);
// Refused inside the step; the overlaps follow at the next step.
bool kit_phantom_set_aabb(kit_object_id phantom, const kit_vec3& min, const kit_vec3& max);
bool kit_phantom_set_shape(kit_object_id phantom, kit_shape* shape);
bool kit_phantom_set_transform(kit_object_id phantom, const kit_transform& transform);

bool kit_world_add_phantom(kit_world* world, kit_object_id phantom);
bool kit_world_remove_phantom(kit_world* world, kit_object_id phantom);

// The bodies recorded as overlapping now (AABB and caching phantoms).
int kit_phantom_overlap_count(kit_object_id phantom);
kit_object_id kit_phantom_overlap(kit_object_id phantom, int index);

// One penetration: the phantom and a body, with the innermost key touched on the body's side, and
// the deepest point the leaf shares with the phantom: on the body's surface, with the body's
// surface normal (pointing out of the body, towards the phantom) and the signed distance (below 0
// when they overlap).
struct kit_body_pair {
  kit_object_id a = KIT_NO_OBJECT;
  kit_object_id b = KIT_NO_OBJECT;
  uint32_t key_a = KIT_KEY_NONE;
  uint32_t key_b = KIT_KEY_NONE;
  kit_vec3 position;
  kit_vec3 normal;
  float distance = 0.0f;
};
// Every body leaf the phantom's shape overlaps (distance at or below `tolerance`, 0 by default),
// appended: a simple-shape phantom tests what the broad phase finds at its box grown by the
// tolerance now, a caching one its recorded bodies. The phantom must be in a world; casts' rules
// apply (kit_query.h).
bool kit_phantom_get_penetrations(kit_object_id phantom, kit_array<kit_body_pair>* out, float tolerance = 0.0f);

// A query that measures many shapes in one place: the box a shape phantom's penetrations are looked
// for in (its shape's box at its place, before the tolerance), so that the caller can gather the
// bodies around all its places at once (kit_world_query_aabb); then a simple-shape phantom's
// penetrations in `world` among those bodies only, in their order: the ones whose broad-phase box
// meets the phantom's box grown by the tolerance. The phantom need not be in the world (moved
// from place to place outside it, it leaves the broad phase and its pairs alone).
bool kit_phantom_get_aabb(kit_object_id phantom, kit_vec3* min, kit_vec3* max);
bool kit_world_get_phantom_penetrations(kit_world* world, kit_object_id phantom, const kit_object_id* bodies, int count,
                                        kit_array<kit_body_pair>* out, float tolerance);
