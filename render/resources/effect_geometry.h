#pragma once
// Small geometry helpers shared by the effect, decal and renderer code.

#include <cstdint>

#include "base/geometry.h"
#include "render/resources/vertex_pack.h"

// Centre, half extents and radius of an effect's box (the scene entities' bounds are their own type).
struct effect_bounding_volume {
  vector3 centre;
  vector3 half_extents;
  float radius;  // length of the half extents
};

struct bounding_sphere {
  vector3 centre;
  float radius;  // half the diagonal
};

struct color4 {
  float r, g, b, a;
};

// The box from corner a and corner b (b fills the minimum, as the callers pass them).
void bbox_set_corners(bbox* out, const vector3& a, const vector3& b);
void bbox_to_bounding_volume(const bbox& box, effect_bounding_volume* out);
void bbox_to_sphere(const bbox& box, bounding_sphere* out);
void matrix43_transform_point(const vector3& point, const matrix43& transform, vector3* out);
// Four bytes blue, green, red, alpha in memory order to red, green, blue, alpha in 0..1.
void color_from_bytes(uint32_t packed, color4* out);
// a within b +- tolerance x max(|a|, |b|, 1).
bool float_nearly_equal_relative(float a, float b, float tolerance);
// The shared identity transform.
const matrix43& matrix43_identity_shared();
