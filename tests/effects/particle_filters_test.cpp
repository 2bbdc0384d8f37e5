// Filter instances applied to simulated particles, and the world wind among an emitter's filters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/vfx/filter_classes.h"
#include "effects/vfx/filter_moves.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/vfx_class_registry.h"
#include "tests/effects/particle_fixture.h"

namespace {

using particle_links = vfx_links<vfx_particle, &vfx_particle::next, &vfx_particle::previous>;

// One filter of a class applied to two particles of an emitter instance made here.
class particle_filter : public particle_test {
 protected:
  // An ASSERT in a helper returns from the helper alone, so a test that calls this goes on after a
  // failure here. The fixture's pointer is the one that gets released; the instance is merely
  // pointed at the same filter.
  void use(uint32_t class_id) {
    filter_ = vfx_class_find(class_id)->create_filter();
    ASSERT_NE(filter_, nullptr);
    instance_.filter = filter_;
  }
  // A filter of the class in place of the one before, with its two parameters.
  void use_anew(uint32_t class_id, float parameter1, float parameter2) {
    // The earlier filter goes back before the next one is made, and the pointer is cleared in
    // between so that it never names a released filter. This lets one test go through several
    // classes with the same instance and the same particles.
    if (filter_) filter_->release();
    filter_ = nullptr;
    use(class_id);
    instance_.parameter1 = parameter1;
    instance_.parameter2 = parameter2;
  }
  void TearDown() override {
    // The filter is released here because no list of the base fixture knows it. The base call must
    // stay: it gives back instances and templates and checks that the pools are full again.
    if (filter_) filter_->release();
    particle_test::TearDown();
  }
  vfx_simulated_particle& add(const vector3& position, const vector3& velocity, float weight = 1.0f) {
    // The list's count picks the slot, so the first call takes element 0 and the second element 1.
    // The particles are members of the fixture and not pool entries, which keeps them out of the
    // pool checks in TearDown. There is room for four; a fifth call would index past the array.
    vfx_simulated_particle& p = particles_[emitter_.simulated.count];
    p.position = position;
    p.velocity = velocity;
    p.weight = weight;
    particle_links::push_back(emitter_.simulated, &p);
    return p;
  }
  void apply(float step) { vfx_filter_apply(&emitter_, &instance_, step); }

  vfx_particle_system_filter* filter_ = nullptr;
  vfx_filter_instance instance_;
  vfx_emitter_instance emitter_;
  vfx_simulated_particle particles_[4];
};

// With strength 9.8, step 0.01 and weight 1 the fall is 9.8 * 0.01 * 1 = 0.098, taken from y
// alone. Weight 0 makes the product exactly zero, so that velocity is compared for equality.
TEST_F(particle_filter, gravity_lowers_velocity_by_strength_times_step_times_weight) {
  use(VFX_FILTER_GRAVITY_ID);
  instance_.parameter1 = 9.8f;
  vfx_simulated_particle& heavy = add({}, {1.0f, 2.0f, 3.0f}, 1.0f);
  vfx_simulated_particle& weightless = add({}, {1.0f, 2.0f, 3.0f}, 0.0f);
  apply(0.01f);
  EXPECT_NEAR(heavy.velocity.y, 2.0f - 0.098f, 1e-6f);
  EXPECT_EQ(heavy.velocity.x, 1.0f);
  EXPECT_EQ(weightless.velocity.y, 2.0f);
}

TEST_F(particle_filter, a_magnet_slows_particles_inside_its_radius_and_pulls_those_outside) {
  use(VFX_FILTER_MAGNET_ID);
  instance_.parameter1 = 3.0f;  // strength
  instance_.parameter2 = 2.0f;  // radius
  instance_.position = {};
  const float step = 0.01f;
  vfx_simulated_particle& near = add({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  vfx_simulated_particle& far = add({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  // The expected slowing is rebuilt by hand: e is the way to the magnet plus the velocity over the
  // step, (-1, 0.01, 0), so m is 1.0001. The near particle keeps 1 / (1 + m) of its speed, about
  // 0.49998, and the strength of 3 plays no part in it.
  const vector3 e = vector3{-1.0f, 0.0f, 0.0f} + vector3{0.0f, 1.0f, 0.0f} * step;
  const float m = vector3_dot(e, e);
  apply(step);
  EXPECT_NEAR(near.velocity.y, 1.0f / (1.0f + m), 1e-6f);
  EXPECT_LT(far.velocity.x, 0.0f) << "pulled toward the magnet";
  // Outside the radius the pull is the offset over the squared distance, times strength and step:
  // -10 / 100 * 3 * 0.01 = -0.003. The particle starts at rest, so its velocity is the pull
  // itself.
  EXPECT_NEAR(far.velocity.x, -10.0f / 100.0f * 3.0f * step, 1e-6f);
}

TEST_F(particle_filter, wind_without_spread_pushes_along_the_filters_forward_row) {
  use(VFX_FILTER_WIND_ID);
  instance_.parameter1 = 2.0f;
  instance_.parameter2 = 0.0f;
  // The row has unit length (0.36 + 0.64 = 1), so it adds no scale of its own. Strength 2, step
  // 0.5 and weight 0.5 multiply to 0.5, the factor on each expected component.
  instance_.orientation.forward = {0.0f, 0.6f, 0.8f};
  vfx_simulated_particle& p = add({}, {}, 0.5f);
  apply(0.5f);
  EXPECT_NEAR(p.velocity.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.velocity.y, 0.6f * 0.5f, 1e-6f);
  EXPECT_NEAR(p.velocity.z, 0.8f * 0.5f, 1e-6f);
}

// A gravity or a wind of no strength is left out of the walk unless it draws: a still wind with a
// spread still takes its two numbers a particle, so every later draw stays where it was.
TEST_F(particle_filter, filters_of_no_strength_are_left_out_only_when_they_draw_nothing) {
  struct row {
    uint32_t class_id;
    float strength;
    float spread;
    bool moves;
    int draws;  // a particle
  };
  // The magnet row has no strength and still has to move: the slowing inside its radius does not
  // depend on strength, so leaving it out would change particles near it.
  const row rows[] = {
      {VFX_FILTER_GRAVITY_ID, 0.0f, 0.0f, false, 0}, {VFX_FILTER_GRAVITY_ID, 9.8f, 0.0f, true, 0},
      {VFX_FILTER_WIND_ID, 0.0f, 0.0f, false, 0},    {VFX_FILTER_WIND_ID, 0.0f, 0.3f, true, 2},
      {VFX_FILTER_WIND_ID, 2.0f, 0.0f, true, 0},     {VFX_FILTER_MAGNET_ID, 0.0f, 2.0f, true, 0},
  };
  add({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
  add({0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  for (const row& r : rows) {
    use_anew(r.class_id, r.strength, r.spread);
    vfx_filter_pass pass;
    // The result says whether the filter takes part in the walk. Preparing comes before the
    // seeding, so the count of draws below covers the apply call alone.
    EXPECT_EQ(vfx_filter_prepare(&emitter_, &instance_, 0.1f, &pass), r.moves) << std::hex << r.class_id;
    vfx_random_seed(11);
    apply(0.1f);
    // A second generator with the same seed is moved on by the expected number of draws, then both
    // are asked for their next number. The still wind with a spread takes 2 numbers for each of 2
    // particles, so the fifth must agree; a row without draws must agree on the first. One draw
    // too many or too few shows up as a different number.
    mt_random_generator reference(11);
    for (int k = 0; k < 2 * r.draws; ++k) reference.unit_float();
    EXPECT_EQ(vfx_random_unit(), reference.unit_float()) << std::hex << r.class_id << " spread " << r.spread;
  }
}

TEST_F(particle_filter, turbulence_without_spread_and_factor_1_changes_nothing) {
  use(VFX_FILTER_TURBULENCE_ID);
  instance_.parameter1 = 1.0f;
  instance_.parameter2 = 0.0f;
  // The components differ in size and sign, so a swapped axis or a lost sign would show.
  vfx_simulated_particle& p = add({}, {3.0f, -4.0f, 12.0f});
  apply(0.1f);
  EXPECT_NEAR(p.velocity.x, 3.0f, 1e-5f);
  EXPECT_NEAR(p.velocity.y, -4.0f, 1e-5f);
  EXPECT_NEAR(p.velocity.z, 12.0f, 1e-5f);
}

TEST_F(particle_filter, the_frame_update_reads_the_curves_at_the_effect_time) {
  use(VFX_FILTER_GRAVITY_ID);
  const uint8_t keys[16] = {0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0x80, 0x3f, 0, 0, 0x40, 0x40};  // (0, 1) (1, 3)
  filter_->curves[0] = {2, keys};
  instance_.effect_time = 0.5f;
  instance_.parent_position = {1.0f, 2.0f, 3.0f};
  // Time 0.5 lies halfway between the keys: 1 + (3 - 1) * 0.5 = 2. The step of 0.1 must not be
  // added to the effect time before the curve is read, or the result would be 2.2.
  vfx_filter_update(&instance_, 0.1f);
  EXPECT_FLOAT_EQ(instance_.parameter1, 2.0f);
  EXPECT_FLOAT_EQ(instance_.position.y, 2.0f) << "placed at its parent";
}

// The sub-step moves the particles' motion as arrays, a filter at a time over all of them; each
// move there gives what the same move gives one particle's motion, and the draws fall to the
// particles in the same order. Eleven particles fill one block of lanes and part of the next;
// among them one sits on the magnet (no pull), some inside its radius and some outside.
TEST_F(particle_filter, the_moves_over_arrays_match_the_moves_of_one_particle) {
  struct row {
    const char* name;
    uint32_t class_id;
    float parameter1, parameter2;
  };
  const row rows[] = {
      {"gravity", VFX_FILTER_GRAVITY_ID, 9.8f, 0.0f},       {"still wind", VFX_FILTER_WIND_ID, 2.0f, 0.0f},
      {"wind cone", VFX_FILTER_WIND_ID, 1.5f, 0.3f},        {"magnet", VFX_FILTER_MAGNET_ID, 3.0f, 2.0f},
      {"turbulence", VFX_FILTER_TURBULENCE_ID, 1.2f, 0.2f}, {"vortex", VFX_FILTER_VORTEX_ID, 0.0f, 0.0f},
  };
  constexpr int32_t N = 11;
  constexpr float STEP = 0.05f;
  vfx_particle_motion start[N];
  for (int32_t k = 0; k < N; ++k) {
    const float f = float(k);
    start[k] = {{0.3f * f - 1.5f, 0.2f * float(k % 4), 0.25f * float(k % 3)},
                {float(k % 5) - 2.0f, 1.0f - 0.1f * f, 0.5f},
                0.5f + 0.1f * f};
  }
  start[4] = {{0.0f, 1.0f, 2.0f}, {}, 1.0f};  // on the magnet
  instance_.position = {0.0f, 1.0f, 2.0f};
  instance_.orientation.forward = {0.0f, 0.6f, 0.8f};
  // The vortex row gives zero for both parameters, so what it does has to come from the vectors
  // set on the instance here.
  instance_.rotation = {0.5f, 1.0f, 0.2f};
  auto arrays = std::make_unique<vfx_motion_arrays>();
  for (const row& r : rows) {
    use_anew(r.class_id, r.parameter1, r.parameter2);
    vfx_filter_pass pass;
    ASSERT_TRUE(vfx_filter_prepare(&emitter_, &instance_, STEP, &pass)) << r.name;
    // Both ways start from the same seed, otherwise the wind cone and the turbulence would differ
    // by their random numbers alone. Seeding again before the second way is as necessary as
    // seeding here.
    vfx_random_seed(21);
    vfx_particle_motion one[N];
    for (int32_t k = 0; k < N; ++k) one[k] = vfx_filter_passes_move(&pass, 1, start[k]);
    vfx_random_seed(21);
    for (int32_t k = 0; k < N; ++k) arrays->store(k, start[k]);
    // One pass at a time is what makes the draws comparable. With two drawing passes, the move of
    // one particle would run both before the next particle, while the arrays finish one pass over
    // all particles first.
    vfx_filter_passes_over_arrays(&pass, 1, *arrays, N);
    for (int32_t k = 0; k < N; ++k) {
      const vector3 p = arrays->position(k), v = arrays->velocity(k);
      EXPECT_FLOAT_EQ(p.x, one[k].position.x) << r.name << " particle " << k;
      EXPECT_FLOAT_EQ(p.y, one[k].position.y) << r.name << " particle " << k;
      EXPECT_FLOAT_EQ(p.z, one[k].position.z) << r.name << " particle " << k;
      EXPECT_FLOAT_EQ(v.x, one[k].velocity.x) << r.name << " particle " << k;
      EXPECT_FLOAT_EQ(v.y, one[k].velocity.y) << r.name << " particle " << k;
      EXPECT_FLOAT_EQ(v.z, one[k].velocity.z) << r.name << " particle " << k;
    }
  }
}

// An emitter with weight, listed by four filters of its template.
effect_desc crowded_desc(double weight) {
  effect_desc d;
  effect_desc_emitter e = particle_emitter(true, 10.0f, 1.0f);
  effect_emitter_set(&e, "weight_birth", {weight});
  d.emitters = {e};
  for (int k = 0; k < 4; ++k) {
    effect_desc_filter f;
    f.class_id = 0x6bab63ea;  // turbulence
    f.emitters = {0};
    // Each property is a curve with a single key, time then value: factor 1 and spread 0, the
    // setting that leaves velocities as they are. The filters are here only to be counted.
    f.properties = {{{0, 1.0f}}, {{0, 0.0f}}};
    d.filters.push_back(f);
  }
  return d;
}

TEST_F(particle_test, an_emitter_holds_at_most_4_filters_and_the_world_wind_only_when_it_has_weight) {
  const struct {
    double weight;
    bool wind;
  } cases[] = {{1.0, true}, {0.0, false}};
  for (const auto& c : cases) {
    const vfx_effect_template* t = load(crowded_desc(c.weight));
    ASSERT_NE(t, nullptr) << thread_scratch_text();
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr);
    // The effect keeps all four of its filters in both cases. The limit applies to the emitter's
    // own list: the world wind takes the first slot of a weighted emitter, which leaves three for
    // the template's filters.
    EXPECT_EQ(i->filters.count, 4);
    const vfx_emitter_instance* e = effect_instance_emitter(i, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->filter_count, VFX_EMITTER_FILTERS_MAX);
    EXPECT_EQ(e->filters[0] == vfx_world_wind(), c.wind) << "weight " << c.weight;
  }
}

TEST_F(particle_test, the_world_wind_carries_weighted_particles_and_leaves_the_others) {
  effect_desc d;
  for (double weight : {1.0, 0.0}) {
    effect_desc_emitter e = particle_emitter(true, 20.0f, 5.0f);
    effect_emitter_set(&e, "weight_birth", {weight});
    effect_emitter_set(&e, "weight_death", {weight});
    effect_emitter_set(&e, "drag", {0.0});
    // With no speed at birth, no drag and no filters in the effect, the world wind is the one
    // source of motion under test. The two emitters differ in weight alone.
    e.curves[VFX_CURVE_SPEED].values = {0, 0};
    d.emitters.push_back(e);
  }
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr);
  vfx_filter_instance* wind = vfx_world_wind();
  ASSERT_NE(wind, nullptr);
  wind->orientation = matrix33();
  wind->parameter1 = 4.0f;
  effect_instance* i = make(t);
  run(i, 10, 0.1f);
  // The wind is shared by every effect, so its strength goes back before the first assertion that
  // could leave the test early.
  wind->parameter1 = 1.0f;
  const vfx_particle* pushed = effect_instance_emitter(i, 0)->simulated.head;
  const vfx_particle* still = effect_instance_emitter(i, 1)->simulated.head;
  ASSERT_NE(pushed, nullptr);
  ASSERT_NE(still, nullptr);
  // Strength 4 at weight 1 needs about a quarter of a second to pass 1, and the run lasts a whole
  // second, so the bound does not hang on the exact moment of birth.
  EXPECT_GT(pushed->velocity.z, 1.0f) << "along the wind's forward row";
  EXPECT_EQ(still->velocity.z, 0.0f);
}

}  // namespace
