// Lights: the scene's sun after the set-up, joining and leaving the light partition, and the
// registers `apply` writes on the null device.
#include "render/resources/light.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/core/rl_render_command.h"
#include "render/resources/object_pool.h"
#include "render/scene/scene.h"
#include "tests/render/partition_fixture.h"
#include "tests/render/render_fixture.h"

namespace {

// Holds one scene with a quadtree in each partition slot and a light pool on the fixture's memory,
// and swaps the program-wide hooks for the length of a test.
struct light_scene : render_test::partition_fixture {
  rl_scene* scene = nullptr;
  rl_scene_hooks kept_hooks = rl_scene_hooks_get();  // the program's, given back afterwards

  void SetUp() override {
    partition_fixture::SetUp();
    ASSERT_TRUE(rl_light_pool().init(&memory));
    rl_scene_install_command_handlers();
    // Emptying the hooks first leaves create_sun_light as the only one set during the scene's
    // set-up.
    rl_scene_hooks_get() = {};
    rl_scene_hooks_get().create_sun_light = rl_light_create_sun;
    scene = rl_scene_new();
    ASSERT_NE(scene, nullptr);
    for (rl_partition_system*& partition : scene->partitions) partition = rl_quadtree_new();
    rl_scene_set_default(scene);
  }
  void release_partitions() override {
    // Deferral goes off and the queue is run before the release, so no command left by a test runs
    // against a scene that is gone.
    rl_render_commands_set_deferred(false);
    rl_run_render_commands();
    scene->release();
    rl_scene_hooks_get() = kept_hooks;
  }
  void TearDown() override {
    partition_fixture::TearDown();
    // Read before the pool is reset: a light still alive here was never released.
    EXPECT_EQ(rl_light_live_count(), 0);
    rl_light_pool().reset();
  }
};

TEST_F(light_scene, the_sun_leaves_the_light_partition_at_the_hand_off_and_lights_join_and_leave) {
  rl_render_commands_set_deferred(true);
  rl_scene_setup(scene);
  rl_run_render_commands();
  auto* sun = static_cast<rl_light*>(scene->sun_light);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->light_type, RL_LIGHT_DIRECTIONAL);
  EXPECT_EQ(sun->colour[3], 1.0f);
  EXPECT_EQ(sun->far_range, 10001.0f);
  EXPECT_EQ(sun->partition, nullptr);
  EXPECT_EQ(scene->light_count, 0);

  rl_light* lamp = rl_light::create();
  ASSERT_NE(lamp, nullptr);
  // create() takes no scene: the lamp joins the light partition of the scene that SetUp made the
  // default.
  EXPECT_EQ(lamp->partition, scene->partitions[RL_SCENE_PARTITION_LIGHTS]);
  EXPECT_EQ(scene->light_count, 1);
  lamp->release();
  EXPECT_EQ(scene->light_count, 0);
}

using light_apply = render_test::renderer_fixture;

TEST_F(light_apply, registers_of_each_kind_with_finite_ranges_and_cones) {
  rl_light light;
  light.colour[0] = 0.5f, light.colour[1] = 0.25f, light.colour[2] = 1.0f, light.colour[3] = 2.0f;
  light.light_type = RL_LIGHT_DIRECTIONAL;
  light.direction[1] = -1.0f;
  light.apply();
  // The fourth colour component, 2, neither scales the others nor reaches the register.
  EXPECT_EQ(log(), (std::vector<std::string>{"set_ps_float_constants 5 1 0.5 0.25 1 0",
                                             "set_vs_float_constants 5 1 0 -1 0 0"}));

  // A spot light whose inner angle is wider than its outer one, with far = near.
  gfx->clear_log();
  light.light_type = RL_LIGHT_SPOT;
  // The range is zero, so the expected constants divide by RL_LIGHT_MIN_RANGE instead of far minus
  // near.
  light.near_range = light.far_range = 4.0f;
  // cos 0.6 is about 0.825 and cos 0.5 about 0.878, so inner minus outer would be negative. The
  // expected outer cosine sits RL_LIGHT_CONE_EPSILON below the inner one, which keeps k finite and
  // positive.
  light.inner_angle = 0.6f;
  light.outer_angle = 0.5f;
  light.transform.position = {1, 2, 3};
  // A forward vector of length 2 is expected back as 0 0 1: the spot light normalises it, and
  // ignores the direction field still set from the directional case.
  light.transform.orientation.forward = {0, 0, 2};
  light.apply();
  const double ci = std::cos(0.6), co = ci - RL_LIGHT_CONE_EPSILON;
  const std::map<std::string, double> names = {
      {"a", 4.0 / RL_LIGHT_MIN_RANGE}, {"b", 1.0 / RL_LIGHT_MIN_RANGE}, {"ci", ci}, {"co", co}, {"k", 1.0 / (ci - co)}};
  std::vector<std::string> expected;
  for (const char* line : {"set_ps_float_constants 5 1 0.5 0.25 1 0", "set_vs_float_constants 13 1 {a} {b} 0 0",
                           "set_ps_float_constants 13 1 {a} {b} 0 0", "set_vs_bool_constants 1 1 1",
                           "set_ps_bool_constants 1 1 1", "set_ps_float_constants 6 1 {ci} {co} {k} 0",
                           "set_vs_float_constants 5 1 1 2 3 0", "set_vs_float_constants 6 1 0 0 1 0"})
    expected.push_back(render_test::expand(line, names));
  std::vector<std::string> got = log();
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (i == 5) {  // the cone: compared as numbers (single precision)
      float a, b, c;
      ASSERT_EQ(sscanf(got[i].c_str(), "set_ps_float_constants 6 1 %f %f %f", &a, &b, &c), 3);
      EXPECT_NEAR(a, ci, 1e-6);
      EXPECT_NEAR(b, co, 1e-6);
      EXPECT_TRUE(std::isfinite(c));
      // k is the reciprocal of a small gap between two close single-precision cosines, which
      // magnifies rounding; hence the wide tolerance.
      EXPECT_NEAR(c, 1.0 / (ci - co), 1e3);
      continue;
    }
    EXPECT_EQ(got[i], expected[i]) << i;
  }
}

}  // namespace
