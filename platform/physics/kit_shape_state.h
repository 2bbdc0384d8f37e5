#pragma once
// Inside the physics kit: the record behind a kit_shape pointer (kit_shape.h), with its Bullet
// shapes, and what the kit's sources ask of it. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include <cstdint>

#include "platform/physics/kit_heap.h"
#include "platform/physics/kit_types.h"

class kit_collection_source;

struct kit_shape {
  int type = 0;
  int references = 1;
  // What bodies collide with; owned unless `shares_bullet` (wrappers that add nothing over Bullet).
  btCollisionShape* bullet = nullptr;
  bool shares_bullet = false;
  // Core geometry, for mass properties and queries.
  kit_vec3 a, b, c;  // capsule and cylinder ends, triangle corners
  kit_vec3 half_extents;
  float radius = 0.0f;
  float convex_radius = 0.0f;
  kit_vector<btVector3> vertices;  // convex vertices
  kit_vector<kit_plane> planes;
  // Wrappers.
  kit_shape* child = nullptr;
  kit_shape* bounding = nullptr;
  kit_transform placement;  // translate and transform
  // Lists and collections: one Bullet compound child per kit child.
  kit_vector<kit_shape*> children;
  kit_vector<uint32_t> child_infos;
  kit_vector<uint8_t> child_enabled;
  kit_collection_source* source = nullptr;
  kit_vector<uint32_t> keys;  // compound child index -> the game's key
  // Height fields and meshes.
  kit_vector<float> heights;
  int width = 0;
  int depth = 0;
  kit_vec3 scale;
  float min_height = 0.0f;
  float max_height = 0.0f;
  btStridingMeshInterface* mesh = nullptr;
  btCollisionShape* inner = nullptr;  // a Bullet shape placed inside `bullet` (height fields)
  // The game's data tied to the shape's life (kit_shape_set_user_data).
  void* user_data = nullptr;
  void (*user_release)(void*) = nullptr;
};

// The shape that decides what a contact key means: wrappers peeled off.
const kit_shape* kit_shape_keyed(const kit_shape* shape);
// The key of a contact point on the shape from Bullet's part and index, or KIT_KEY_NONE.
uint32_t kit_shape_key_from_bullet(const kit_shape* shape, int part, int index);
// Bullet shapes of our own (kit_shape_bullet.cpp).
btConvexInternalShape* kit_bullet_segment_create(const btVector3& a, const btVector3& b, float radius);
btConvexInternalShape* kit_bullet_cylinder_create(const btVector3& a, const btVector3& b, float radius,
                                                  float convex_radius);
