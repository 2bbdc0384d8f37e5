#pragma once
// Damage spheres: where vehicles were hit, in each vehicle's own frame. One pool of 1000 records
// serves every owner; each owner keeps a ring of its spheres, and the free records form a ring of
// their own. One lock guards the pool and all rings. Painting raises the damage byte of each
// vertex inside a sphere with a linear falloff, up to the sphere's cap.

#include <cstddef>
#include <cstdint>

#include "base/vector.h"

constexpr int DAMAGE_SPHERE_COUNT = 1000;

struct damage_sphere {
  vector3 centre;
  float radius = 0.0f;
  float strength = 0.0f;  // added at the centre, on the 0..1 scale
  uint8_t cap = 255;      // values at or above it are not raised
  damage_sphere* previous = nullptr;
  damage_sphere* next = nullptr;
};

// An owner's ring: its first sphere, null when it has none.
struct damage_sphere_ring {
  damage_sphere* head = nullptr;
};

// Puts all records on the free ring (at world start); owners' rings must be forgotten with it.
void damage_spheres_init();
// Copies centre, radius, strength and cap into the first free record and appends it to the
// owner's ring; false when no record is free.
bool damage_sphere_add(const damage_sphere& values, damage_sphere_ring* ring);
// Frees the owner's sphere with the smallest radius (the first on a tie); false for an empty ring.
bool damage_sphere_evict_smallest(damage_sphere_ring* ring);
// Frees all of the owner's spheres.
void damage_spheres_release(damage_sphere_ring* ring);
int damage_spheres_free_count();
int damage_sphere_ring_count(const damage_sphere_ring* ring);

// Raises the damage bytes of the `count` vertices whose positions start at `first` and follow
// each other `stride` bytes apart.
void damage_paint_sphere(const void* first, int count, size_t stride, const damage_sphere& sphere, uint8_t* damage);

// A damage byte as 0..1, and a value as a byte (rounded, clamped).
float damage_value_to_float(uint8_t value);
uint8_t damage_value_from_float(float value);
