// The effect geometry helpers: boxes, colours and tolerances, and the packing of four signed unit
// values into the bytes of one word (the morphs' normal deltas).
#include "render/resources/effect_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/resources/scene_entity.h"

namespace {

TEST(pack_signed_unit_bytes, bytes_in_order_with_zero_at_127_and_the_ends_held) {
  struct pack_case {
    float a, b, c, d;
    uint32_t packed;
  };
  const pack_case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0x7F7F7F7Fu},    // at rest
      {1.0f, -1.0f, 0.5f, -0.5f, 0x3FBF00FFu},  // a in the lowest byte; 0.5 -> 191, -0.5 -> 63
      {2.0f, -3.0f, NAN, 1.0f, 0xFF0000FFu},    // past the range and not a number: held to a byte
  };
  for (const pack_case& c : cases) {
    uint32_t out = 0;
    pack_signed_unit_bytes(&out, c.a, c.b, c.c, c.d);
    EXPECT_EQ(out, c.packed) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

TEST(effect_geometry, boxes_colours_and_tolerances) {
  bbox box;
  bbox_set_corners(&box, {2, 4, 6}, {0, 0, 0});
  EXPECT_EQ(box.min.x, 0.0f);
  EXPECT_EQ(box.max.z, 6.0f);
  effect_bounding_volume volume;
  bbox_to_bounding_volume(box, &volume);
  EXPECT_FLOAT_EQ(volume.radius, std::sqrt(1.0f + 4.0f + 9.0f));
  // The scene entities' bounds of the same box, from the same translation unit.
  bounding_volume entity_bounds;
  bbox_to_bounding_volume(box.min, box.max, entity_bounds);
  EXPECT_FLOAT_EQ(entity_bounds.radius, volume.radius);
  EXPECT_FLOAT_EQ(entity_bounds.centre.y, volume.centre.y);
  EXPECT_FLOAT_EQ(entity_bounds.half_extents.z, volume.half_extents.z);
  bounding_sphere sphere;
  bbox_to_sphere(box, &sphere);
  EXPECT_FLOAT_EQ(sphere.radius, volume.radius);
  color4 colour;
  color_from_bytes(0x80ff0000u, &colour);  // bytes 00 00 ff 80: blue, green, red, alpha
  EXPECT_EQ(colour.r, 1.0f);
  EXPECT_EQ(colour.b, 0.0f);
  EXPECT_NEAR(colour.a, 128 / 255.0f, 1e-6f);
  EXPECT_TRUE(float_nearly_equal_relative(1000.0f, 1009.0f, 0.01f));
  EXPECT_FALSE(float_nearly_equal_relative(1000.0f, 1011.0f, 0.01f));
  EXPECT_TRUE(float_nearly_equal_relative(0.0f, 0.009f, 0.01f));
}

}  // namespace
