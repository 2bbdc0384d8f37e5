#include <gtest/gtest.h>

#include "base/hash.h"
#include "effects/effect_params.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/particle_fixture.h"

namespace {

bool same(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class effect_params_world : public effect_world_test {
 protected:
  void SetUp() override {
    effect_world_test::SetUp();
    ASSERT_TRUE(tables("", visual("plain"), effect_row("plain", "<visual>plain</visual>"))) << thread_scratch_text();
  }
};

// Every effect that streams in draws its own "random_0_to_1".
TEST_F(effect_params_world, two_effects_of_one_row_get_different_random_values) {
  object_effect* a = object_effect_from_handle(at("plain"));
  object_effect* b = object_effect_from_handle(at("plain"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  float va = -1.0f, vb = -1.0f;
  ASSERT_TRUE(object_effect_param(a, 2, &va));
  ASSERT_TRUE(object_effect_param(b, 2, &vb));
  EXPECT_NE(va, vb);
  EXPECT_GE(va, 0.0f);
  EXPECT_LT(va, 1.0f);
}

// The body service: an object without a body gets the identity and a zero position; handle -1
// leaves the request alone.
TEST_F(effect_params_world, the_body_transform_of_a_bodiless_object_is_the_identity) {
  const object_handle h = at("plain");
  ASSERT_NE(object_from_handle(h), nullptr);
  particle_body_request request;
  request.handle = h;
  request.position = {5, 6, 7};
  matrix33_rotation_y(request.orientation, 1.0f);
  request.linear_impulse = {1, 0, 0};
  particle_body_transform(&request);
  EXPECT_TRUE(same(request.position, vector3{0, 0, 0}));
  EXPECT_TRUE(same(request.orientation.right, vector3{1, 0, 0}));
  EXPECT_TRUE(same(request.orientation.forward, vector3{0, 0, 1}));
  particle_body_request none;
  none.handle = OBJECT_HANDLE_NONE;
  none.position = {5, 6, 7};
  particle_body_transform(&none);
  EXPECT_TRUE(same(none.position, vector3{5, 6, 7}));
}

TEST(effect_params, the_fourteen_names_are_indexed_by_their_checksums) {
  effect_params_init();
  const char* names[EFFECT_PARAM_COUNT] = {"object_speed",        "object_size",    "random_0_to_1",
                                           "wind_speed",          "wind_los",       "jetpack_fuel_percent",
                                           "backpack_color",      "backpack_life",  "vehicle_smoke_percent",
                                           "weapon_heat_percent", "effect_percent", "particle_load",
                                           "glass_scale_x",       "glass_scale_y"};
  for (int i = 0; i < EFFECT_PARAM_COUNT; ++i) {
    const effect_param_node* n = effect_param_by_index(i);
    ASSERT_NE(n, nullptr) << i;
    EXPECT_STREQ(n->name, names[i]);
    EXPECT_EQ(n->checksum, name_crc(names[i]));
  }
  EXPECT_EQ(effect_param_by_index(EFFECT_PARAM_COUNT), nullptr);
  EXPECT_NEAR(effect_wind_speed(10.0f), 4.4704f, 1e-5f) << "miles per hour to metres per second";
}

using effect_curves = particle_test;

// The emitter evaluators: their curve at x times their scale.
TEST_F(effect_curves, the_emitter_evaluators_scale_their_curves) {
  effect_desc desc;
  effect_desc_emitter e = particle_emitter(false, 10.0f, 1.0f);
  e.curves[VFX_CURVE_SIZE_START].values = {0, 2, 1, 4};
  e.curves[VFX_CURVE_HEIGHT_START].values = {0, 3};
  desc.emitters.push_back(e);
  vfx_effect_template* t = load(desc);
  ASSERT_NE(t, nullptr) << thread_scratch_text();
  vfx_particle_system_emitter* emitter = effect_template_emitter(t, 0);
  ASSERT_NE(emitter, nullptr);
  emitter->size_scale = 2.0f;
  emitter->emission_rate_scale = 0.5f;
  EXPECT_FLOAT_EQ(emitter_size_start_x(emitter, 0.5f), 6.0f);
  EXPECT_FLOAT_EQ(emitter_size_start_y(emitter, 0.5f), 6.0f);
  EXPECT_FLOAT_EQ(emitter_emission_rate(emitter, 0.0f), 5.0f);
  EXPECT_FLOAT_EQ(emitter_speed(emitter, 0.0f), 1.0f);
}

}  // namespace
