#pragma once
// The surface points a blast touches, for the blast decals: a sphere phantom at the blast collects,
// of every body it overlaps, the point nearest the centre, one per building piece or per surface
// material of any other object (of two for the same key the nearer wins). Also the ray into one
// body's own shape that refines where a decal lands. Main thread.

#include <cstdint>

#include "base/vector.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

constexpr int BLAST_CONTACTS_MAX = 32;

struct blast_contact {
  vector3 position;  // on the body's surface
  vector3 normal;    // the surface's, out of the body
  float t = 0.0f;    // distance from the centre / radius
  object_handle object = OBJECT_HANDLE_NONE;
  body_handle body = BODY_NONE;
  uint32_t key = 0;  // the innermost shape key: a building mover's piece
  uint8_t material = 255;
};

// Up to `capacity` points in collection order; 0 without a world, for a radius that is not above
// 0 or a centre that is not finite.
int physics_blast_contacts(const vector3& centre, float radius, blast_contact* out, int capacity);

// A ray from `from` to `to` (world space) into the body's own shape alone, cast in the body's frame;
// the nearest hit's point and normal in world space. False without a body or shape, or no hit.
bool physics_body_shape_ray(body_handle body, const vector3& from, const vector3& to, vector3* point, vector3* normal);
