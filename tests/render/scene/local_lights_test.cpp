// The frame's local lights: which lights of the visible list light locally, the nearest eight in
// order, their registers, and what reaches the device.
#include "render/scene/local_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/resources/light.h"
#include "tests/render/render_fixture.h"

namespace {

// Checks how a scene list becomes shader registers. Each test builds lights on the stack, gathers
// pointers to them into a set with a camera and a render origin, then reads the set's count and
// registers. Register 0 starts with the count, and three registers follow per light. The last test
// also applies the set to the device and compares the logged upload, so gathering has to come
// before applying.
struct lamp_case {
  const char* what;
  int32_t type;
  float radius;
  float colour;
  bool chosen;
};

TEST(local_lights, only_lit_point_and_spot_lights_with_a_radius_are_chosen) {
  const lamp_case cases[] = {
      {"a point light", RL_LIGHT_POINT, 5.0f, 1.0f, true},
      {"a spot light", RL_LIGHT_SPOT, 5.0f, 1.0f, true},
      {"the sun (directional)", RL_LIGHT_DIRECTIONAL, 10001.0f, 1.0f, false},
      {"no radius", RL_LIGHT_POINT, 0.0f, 1.0f, false},
      {"black", RL_LIGHT_POINT, 5.0f, 0.0f, false},
  };
  for (const lamp_case& c : cases) {
    rl_light light;
    light.light_type = c.type;
    light.far_range = c.radius;
    light.colour[0] = light.colour[1] = light.colour[2] = c.colour;
    rl_scene_entity* list[] = {&light};
    rl_local_light_set set;
    rl_local_lights_gather(set, list, 1, {}, {});
    EXPECT_EQ(set.count, c.chosen ? 1 : 0) << c.what;
    EXPECT_EQ(set.registers[0][0], float(set.count)) << c.what;
  }
}

TEST(local_lights, the_nearest_eight_in_order_with_positions_from_the_render_origin) {
  std::vector<rl_light> lights(11);
  std::vector<rl_scene_entity*> list;
  // Distances from the camera at (0, 0, 100): 11 lights at 10, 9, ..., 0 metres.
  for (size_t i = 0; i < lights.size(); ++i) {
    rl_light& l = lights[i];
    l.far_range = 4.0f;
    // Red carries the list index, so a register row shows which light landed there: slot 0 must
    // hold light 10, slot 7 light 3.
    l.colour[0] = float(i);
    l.colour[1] = l.colour[2] = 1.0f;
    // The list runs farthest first, so taking its first eight entries unsorted would fail.
    l.transform.position = {float(10 - int(i)), 0.0f, 100.0f};
    list.push_back(&l);
  }
  rl_local_light_set set;
  // The two points differ by 10 in z, which separates sorting by camera distance from storing
  // positions relative to the origin: z 100 is stored as 10.
  const vector3 camera{0.0f, 0.0f, 100.0f}, origin{0.0f, 0.0f, 90.0f};
  rl_local_lights_gather(set, list.data(), int32_t(list.size()), camera, origin);
  ASSERT_EQ(set.count, RL_LOCAL_LIGHTS_MAX);
  EXPECT_EQ(set.registers[0][0], 8.0f);
  EXPECT_EQ(set.registers[0][3], 10.0f) << "the camera from the render origin";
  for (int32_t k = 0; k < set.count; ++k) {
    // Light k starts at register 1 + 3k, so the eighth fills 22 to 24.
    const float(*r)[4] = &set.registers[1 + 3 * k];
    EXPECT_EQ(r[0][0], float(k)) << "nearest first: " << k;
    EXPECT_EQ(r[0][2], 10.0f) << "z from the render origin";
    EXPECT_EQ(r[0][3], 0.25f) << "1 / radius";
    EXPECT_EQ(r[1][0], float(10 - k)) << "its colour";
    EXPECT_EQ(r[2][0] * r[2][0] + r[2][1] * r[2][1] + r[2][2] * r[2][2], 0.0f) << "a point light has no axis";
  }
}

using local_lights_device = render_test::renderer_fixture;

TEST_F(local_lights_device, a_spot_light_sends_its_axis_and_cone_and_the_count_bounds_the_upload) {
  rl_light spot;
  spot.light_type = RL_LIGHT_SPOT;
  spot.far_range = 8.0f;
  spot.inner_angle = 0.2f;
  spot.outer_angle = 0.4f;
  // Length two on purpose: the -1 expected below appears only if the axis is normalised.
  spot.transform.orientation.forward = {0.0f, -2.0f, 0.0f};
  rl_scene_entity* list[] = {&spot};
  rl_local_light_set set;
  rl_local_lights_gather(set, list, 1, {}, {});
  ASSERT_EQ(set.count, 1);
  const float(*r)[4] = &set.registers[1];
  EXPECT_EQ(r[2][1], -1.0f) << "the unit axis";
  EXPECT_NEAR(r[1][3], std::cos(0.2f), 1e-6) << "inner cosine";
  EXPECT_NEAR(r[2][3], std::cos(0.4f), 1e-6) << "outer cosine";
  rl_local_lights_apply(set, device);
  const std::vector<std::string> calls = log(gfx_op::set_ps_float_constants);
  ASSERT_EQ(calls.size(), 1u);
  // Start register 200, then 1 + 3 * 1 = 4 registers, then the data, whose first float is the
  // count. Only this prefix is compared.
  EXPECT_EQ(calls[0].rfind("set_ps_float_constants 200 4 1 ", 0), 0u) << calls[0];
  // An empty set still clears the count the shaders read.
  gfx->clear_log();
  // The set still holds the spot light, so gathering must reset it.
  rl_local_lights_gather(set, nullptr, 0, {}, {});
  rl_local_lights_apply(set, device);
  EXPECT_EQ(log(gfx_op::set_ps_float_constants), (std::vector<std::string>{"set_ps_float_constants 200 1 0 0 0 0"}));
}

}  // namespace
