/*
 * Checks effect parameters from their named table to the values that reach particles. The world
 * cases create real effect objects through the effect fixture and query them by handle. The curve
 * cases load a template, adjust its emitter and compare with the evaluators, first against
 * hand-worked numbers and then against what the particle engine stored in a particle and a
 * parameter block. Scales and flags are set on the template's emitter before an instance is made
 * from it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/hash.h"
#include "effects/effect_params.h"
#include "effects/vfx/particle_simulation.h"
#include "effects/vfx/render_preparation.h"
#include "tests/effects/effect_fixture.h"
#include "tests/effects/particle_fixture.h"

namespace {

// Compares exactly, without a tolerance, which suits the plain zeros, ones and untouched values it
// is used on.
bool same(const vector3& a, const vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class effect_params_world : public effect_world_test {
 protected:
  void SetUp() override {
    effect_world_test::SetUp();
    // The visual has to exist for the effect row to name it. The blur text is empty because no
    // case here needs one.
    ASSERT_TRUE(tables("", visual("plain"), effect_row("plain", "<visual>plain</visual>"))) << thread_scratch_text();
  }
};

// Every effect that streams in draws its own "random_0_to_1".
TEST_F(effect_params_world, two_effects_of_one_row_get_different_random_values) {
  object_effect* a = object_effect_from_handle(at("plain"));
  object_effect* b = object_effect_from_handle(at("plain"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Both start at -1, outside the valid range, so a call that reported success without writing a
  // value would fail the checks below.
  float va = -1.0f, vb = -1.0f;
  // Index 2 is "random_0_to_1" in the order of the name table checked further down. The range is
  // half open: 0 may occur, 1 may not.
  ASSERT_TRUE(object_effect_param(a, 2, &va));
  ASSERT_TRUE(object_effect_param(b, 2, &vb));
  EXPECT_NE(va, vb);
  EXPECT_GE(va, 0.0f);
  EXPECT_LT(va, 1.0f);
}

// The body service: an object without a body gets the identity and a zero position; handle -1
// leaves the request alone.
TEST_F(effect_params_world, the_body_transform_of_a_bodiless_object_is_the_identity) {
  // The effect object itself serves as the object without a body.
  const object_handle h = at("plain");
  ASSERT_NE(object_from_handle(h), nullptr);
  particle_body_request request;
  request.handle = h;
  // Position and orientation are filled with other values first, so the zero and the identity can
  // only come from the call having written them.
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
  // The order matters as well as the names, because callers ask for a parameter by its index, as
  // the random value case does with 2.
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
  // One past the last index gives null instead of a node.
  EXPECT_EQ(effect_param_by_index(EFFECT_PARAM_COUNT), nullptr);
  // One mile per hour is 0.44704 metres per second, so 10 becomes 4.4704.
  EXPECT_NEAR(effect_wind_speed(10.0f), 4.4704f, 1e-5f) << "miles per hour to metres per second";
}

using effect_curves = particle_test;

// The emitter evaluators: their curve at x times their scale.
TEST_F(effect_curves, the_emitter_evaluators_scale_their_curves) {
  effect_desc desc;
  effect_desc_emitter e = particle_emitter(false, 10.0f, 1.0f);
  // Curve values are pairs of position and value: this one runs from 2 at 0 to 4 at 1, giving 3 at
  // the middle, and the size scale of 2 makes it 6. The height curve is a constant 3, which also
  // comes to 6. The rate of 10 is halved to 5, while the speed has no scale applied and stays 1.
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

// The particle engine reads the emitter's curves through the evaluators: a spawned particle's size
// and height keys, spin and speed, the emission rate and the parametric parameter block all equal
// the evaluators' values, for size scales, separate heights and middle keys.
TEST_F(effect_curves, the_particle_engine_reads_the_emitter_curves_through_the_evaluators) {
  using fn = float (*)(const vfx_particle_system_emitter*, float);
  // Both tables run start, end, middle A, middle B. The curve keys and the block registers below
  // follow the same order, so one index k means the same key in all of them.
  const fn sizes[4] = {emitter_size_start_x, emitter_size_end_x, emitter_size_a_x, emitter_size_b_x};
  const fn heights[4] = {emitter_size_start_y, emitter_size_end_y, emitter_size_a_y, emitter_size_b_y};
  const struct {
    const char* name;
    float size_scale;
    float rate_scale;
    bool separate_height;
    bool middle_keys;
  } cases[] = {{"plain", 1.0f, 1.0f, false, false},
               {"scaled with middle keys", 1.5f, 0.5f, false, true},
               {"separate height with middle keys", 0.75f, 2.0f, true, true}};
  for (const auto& c : cases) {
    effect_desc desc;
    desc.duration = 4.0f;
    effect_desc_emitter d = particle_emitter(true, 0.0f, 10.0f);
    d.curves[VFX_CURVE_EMISSION_RATE].values = {0, 40, 1, 80};
    d.curves[VFX_CURVE_SPEED].values = {0, 1, 1, 3};
    d.curves[VFX_CURVE_ANGULAR_BIRTH].values = {0, 0.5, 1, 1.5};
    d.curves[VFX_CURVE_ANGULAR_DEATH].values = {0, 2, 1, 1};
    // The height curves lie at one fixed distance from their size curves in the enumeration, so
    // adding this offset to a size key gives its height partner.
    const int32_t height = VFX_CURVE_HEIGHT_START - VFX_CURVE_SIZE_START;
    const int32_t keys[4] = {VFX_CURVE_SIZE_START, VFX_CURVE_SIZE_END, VFX_CURVE_SIZE_MID_A, VFX_CURVE_SIZE_MID_B};
    for (int k = 0; k < 4; ++k) {
      const float f = float(k);
      // Each key gets its own line, so a mixed-up key or a height read as a size shows in the
      // numbers. For k = 2 the size runs from 3 to 8 and the height from 9 to 6.
      d.curves[keys[k]].values = {0, 1 + f, 1, 2 + 3 * f};
      d.curves[keys[k] + height].values = {0, 7 + f, 1, 4 + f};
    }
    desc.emitters = {d};
    vfx_effect_template* t = load(desc);
    ASSERT_NE(t, nullptr) << thread_scratch_text();
    vfx_particle_system_emitter* e = effect_template_emitter(t, 0);
    ASSERT_NE(e, nullptr);
    e->size_scale = c.size_scale;
    e->emission_rate_scale = c.rate_scale;
    e->separate_height = c.separate_height;
    e->size_middle_keys = e->height_middle_keys = c.middle_keys;
    // Variance and drag are switched off so that a particle holds exactly what the evaluators
    // return; any random spread or slowing would break the equal comparisons.
    e->size_variance_enabled = e->height_variance_enabled = false;
    e->rotation_enabled = true;
    e->angular_variance_birth = e->angular_variance_death = 0.0f;
    e->speed_variance = 0.0f;
    e->drag = 0.0f;
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr) << c.name;
    run(i, 1, 0.4f);
    vfx_emitter_instance* ei = effect_instance_emitter(i, 0);
    ASSERT_NE(ei, nullptr) << c.name;
    ASSERT_NE(ei->simulated.head, nullptr) << c.name;
    // The evaluators are asked at the effect time the emitter instance itself holds after the run,
    // so the test need not work out how that time is derived.
    const float at = ei->effect_time;
    EXPECT_EQ(emitter_instance_emission_rate(ei), emitter_emission_rate(e, at)) << c.name;
    const auto* p = static_cast<const vfx_simulated_particle*>(ei->simulated.head);
    for (int k = 0; k < 4; ++k) {
      // Start and end keys are stored in every case, the two middle ones only when enabled;
      // otherwise they must be zero.
      const bool kept = k < 2 || c.middle_keys;
      EXPECT_EQ(p->size_keys[k], kept ? sizes[k](e, at) : 0.0f) << c.name << " size key " << k;
      // Without a separate height, the height keys repeat the size values; with one, they come
      // from the height evaluators.
      const float want = !kept ? 0.0f : c.separate_height ? heights[k](e, at) : sizes[k](e, at);
      EXPECT_EQ(p->height_keys[k], want) << c.name << " height key " << k;
    }
    // Only the amount of spin is compared, so a particle may turn either way.
    EXPECT_EQ(std::fabs(p->angular_birth), emitter_angular_speed_start(e, at)) << c.name;
    EXPECT_EQ(std::fabs(p->angular_death), emitter_angular_speed_end(e, at)) << c.name;
    // A tolerance is needed here because taking the length of the velocity vector rounds.
    EXPECT_NEAR(vector3_length(p->velocity), emitter_speed(e, at), 1e-5f) << c.name;

    particle_parameter_block block = {};
    // The block is compared with the curves at 0, not at the current effect time used for the
    // simulated particle.
    vfx_parameter_block_fill(ei, block);
    const fn& shown_height_start = c.separate_height ? heights[0] : sizes[0];
    const fn& shown_height_a = c.separate_height ? heights[2] : sizes[2];
    EXPECT_EQ(block[4][3], shown_height_start(e, 0.0f)) << c.name;
    EXPECT_EQ(block[9][1], shown_height_a(e, 0.0f)) << c.name;
    EXPECT_EQ(block[8][1], emitter_angular_speed_start(e, 0.0f)) << c.name;
    EXPECT_EQ(block[11][1], emitter_angular_speed_end(e, 0.0f)) << c.name;
    // The middle keys sit between start and end in the block, so the numbers are not in rising
    // order here. With the scale of 1.5 the sizes at 0 are 1.5 in register 8, 3 in 11, 4.5 in 9
    // and 6 in 10.
    const int registers[4] = {8, 11, 9, 10};  // start, end, middle A, middle B sizes
    for (int k = 0; k < 4; ++k) EXPECT_EQ(block[registers[k]][2], sizes[k](e, 0.0f)) << c.name << " block size " << k;
    destroy(i);
  }
}

}  // namespace
