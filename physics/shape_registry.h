#pragma once
// The shape registry: collision shapes shared by a small index. Terrain pieces, chunks, vehicle
// parts and items name their shapes by registry index, and bodies are made from it. The registry
// holds one reference to each shape and counts the users of each index; index 0 is the default box
// made at world set-up.
//
// Also the makers of primitive shapes used by items and vehicles. Each maker returns a shape
// holding one reference, the caller's.

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"

struct kit_shape;

constexpr int SHAPE_REGISTRY_CAPACITY = 0x7fff;
// What shape_registry_add answers when it stores nothing.
constexpr int SHAPE_INDEX_NONE = -1;

// Every slot empty, then the default box (half extents 0.5) at index 0. Called by the world's
// set-up; a second call starts over (dropping what was registered). False when the kit refuses the
// box.
bool shape_registry_init();
// Drops every shape, the default box too (world shut-down).
void shape_registry_shutdown();
// Takes over the caller's reference and answers the new index; SHAPE_INDEX_NONE with a reason for
// a null shape or a full registry (never 0: that is the default box), and the caller keeps its
// reference.
int shape_registry_add(kit_shape* shape);
// Null for an index of 0x7fff or more, a negative index or an empty slot.
kit_shape* shape_registry_get(int index);
// Each index is counted: adding gives it one user, shape_registry_reference one more. Releasing
// drops one; the last drops the registry's reference to the shape and frees the slot. Index 0 is
// kept: the default box lives until shut-down, whatever failure value a caller hands back.
void shape_registry_reference(int index);
void shape_registry_release(int index);
// Users of an index (0 for an empty slot).
int shape_registry_users(int index);
// Free slots left.
int shape_registry_free_count();

// ---- makers ----

// A plain kit box when the rotation is within 0.001 of the identity and the offset of zero (half
// extents below 0.0001 become 0.01); otherwise a convex shape of the 8 turned and moved corners
// and the 6 face planes. The rotation is the game's (w negated against the kit's).
kit_shape* physics_box_shape_create(const vector3& half_extents, const quaternion& rotation, const vector3& offset);
kit_shape* physics_sphere_shape_create(float radius);
kit_shape* physics_capsule_shape_create(const vector3& a, const vector3& b, float radius);
kit_shape* physics_cylinder_shape_create(const vector3& a, const vector3& b, float radius);
