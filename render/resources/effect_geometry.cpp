/*
 * Converts boxes, colours and vectors between the forms that effect code and vertex data use, as
 * stateless helpers plus one shared identity matrix.
 */
#include "render/resources/effect_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void bbox_set_corners(bbox* out, const vector3& a, const vector3& b) {
  out->min = b;
  out->max = a;
}

void bbox_to_bounding_volume(const bbox& box, effect_bounding_volume* out) {
  out->centre = (box.min + box.max) * 0.5f;
  out->half_extents = (box.max - box.min) * 0.5f;
  out->radius = vector3_length(out->half_extents);
}

void bbox_to_sphere(const bbox& box, bounding_sphere* out) {
  out->centre = (box.min + box.max) * 0.5f;
  out->radius = vector3_distance(box.min, box.max) * 0.5f;
}

void matrix43_transform_point(const vector3& point, const matrix43& transform, vector3* out) {
  *out = vector3_to_world(point, transform);
}

void color_from_bytes(uint32_t packed, color4* out) {
  uint8_t bytes[4];
  memcpy(bytes, &packed, 4);
  out->b = bytes[0] / 255.0f;
  out->g = bytes[1] / 255.0f;
  out->r = bytes[2] / 255.0f;
  out->a = bytes[3] / 255.0f;
}

bool float_nearly_equal_relative(float a, float b, float tolerance) {
  // The floor of 1 makes the tolerance absolute for small values. With 0.01, 100 and 100.5 match
  // (limit 1.005), while 0 and 0.5 do not.
  float scale = std::max({std::fabs(a), std::fabs(b), 1.0f});
  return std::fabs(a - b) <= tolerance * scale;
}

const matrix43& matrix43_identity_shared() {
  static const matrix43 identity;
  return identity;
}

uint8_t pack_signed_unit_byte(float value) {
  // Maps -1..1 to 0..255 and clamps before the cast, which truncates: 0 gives 127.5 and is stored
  // as 127. NaN fails the first comparison and becomes 0.
  const float v = (value * 0.5f + 0.5f) * 255.0f;
  return static_cast<uint8_t>(v >= 0.0f ? (v <= 255.0f ? v : 255.0f) : 0.0f);
}

uint32_t pack_vector4_ubyte(float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  uint32_t packed = 0;
  // x lands in the lowest byte and w in the highest.
  for (int k = 0; k < 4; ++k) packed |= static_cast<uint32_t>(pack_signed_unit_byte(values[k])) << (8 * k);
  return packed;
}

void pack_signed_unit_bytes(uint32_t* out, float a, float b, float c, float d) {
  *out = pack_vector4_ubyte(a, b, c, d);
}
