// The packing of four signed unit values into the bytes of one word (the morphs' normal deltas).
#include "effects/effect_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
