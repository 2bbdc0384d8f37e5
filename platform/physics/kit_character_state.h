#pragma once
// Inside the physics kit: the record behind a kit_character_proxy pointer (kit_character.h) and
// what its sources (kit_character*.cpp) share. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include "platform/physics/kit_character_types.h"
#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_types.h"

struct kit_phantom;
struct kit_shape;

struct kit_character_proxy {
  kit_character_info info;
  btVector3 position{0, 0, 0};
  btVector3 velocity{0, 0, 0};
  kit_character_contact manifold[KIT_CHARACTER_MANIFOLD_CAPACITY];
  int manifold_count = 0;
  kit_character_listener* listeners[KIT_CHARACTER_LISTENER_CAPACITY] = {};
  int listener_count = 0;
  kit_character_collector own_start, own_cast;
  kit_vector<kit_surface_constraint> constraints;  // the manifold's, the max-slope copies and the user planes
  kit_vector<kit_object_id> candidates;            // collidables in reach of the current cast
  // The integrate in progress.
  bool integrating = false;
  float time_step = 0.0f;
  float remaining = 0.0f;
  int iteration = 0;
  btVector3 wanted{0, 0, 0};  // the velocity at the start of the integrate
  btVector3 target{0, 0, 0};
  btVector3 solved_velocity{0, 0, 0};
  float solved_time = 0.0f;
};
// The proxy's phantom in its world, or null with a reason.
kit_phantom* kit_character_phantom(const kit_character_proxy* proxy);
// The convex shape the proxy casts and its place in the phantom's frame (wrappers looked through).
bool kit_character_leaf(const kit_shape* shape, const kit_shape** leaf, btTransform* local);
// Gathers the bodies and other proxies' phantoms the filter lets the proxy meet between two positions.
void kit_character_gather(kit_character_proxy* proxy, kit_phantom* phantom, const btVector3& from, const btVector3& to);
// The start-point query at the proxy's position and the cast to its target over gathered collidables.
void kit_character_cast_range(kit_character_proxy* proxy, kit_phantom* phantom, int first, int count,
                              kit_character_collector* start, kit_character_collector* cast);
