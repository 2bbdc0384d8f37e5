// One emitter instance's frame: emission with its accumulator and budget, sub-steps, life
// fractions and expiry.
#include <gtest/gtest.h>

#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_simulation.h"
#include "tests/effects/particle_fixture.h"

namespace {

using particle_simulation = particle_test;

// The accumulator is kept in seconds. At rate 10 a particle costs 0.1 s, so 0.25 s gives two and
// leaves 0.05. At rate 0 nothing is ever taken out: 20 frames of 0.25 s would reach 5, but it
// stops at the lifetime of 2.
TEST_F(particle_simulation, emission_spawns_whole_particles_and_keeps_the_rest_of_the_accumulator) {
  const struct {
    const char* name;
    bool simulated;
    float rate;
    float dt;
    int frames;
    int32_t live;
    float accumulator;
  } cases[] = {
      {"parametric rate 10 over 0.25 s", false, 10.0f, 0.25f, 1, 2, 0.05f},
      {"simulated rate 10 over 0.25 s", true, 10.0f, 0.25f, 1, 2, 0.05f},
      {"rate 0 never spawns and the accumulator stops at the lifetime", false, 0.0f, 0.25f, 20, 0, 2.0f},
  };
  for (const auto& c : cases) {
    effect_desc d;
    d.emitters = {particle_emitter(c.simulated, c.rate, 2.0f)};
    const vfx_effect_template* t = load(d);
    ASSERT_NE(t, nullptr) << c.name;
    effect_instance* i = make(t);
    ASSERT_NE(i, nullptr) << c.name;
    vfx_emitter_instance* e = effect_instance_emitter(i, 0);
    ASSERT_NE(e, nullptr) << c.name;
    for (int f = 0; f < c.frames; ++f) {
      // Frames are run one by one so that the limit is checked after each, not just at the end.
      run(i, 1, c.dt);
      EXPECT_LE(e->accumulator, 2.0f + 1e-6f) << c.name;
    }
    EXPECT_EQ(e->live, c.live) << c.name;
    EXPECT_NEAR(e->accumulator, c.accumulator, 1e-5f) << c.name;
  }
}

TEST_F(particle_simulation, a_budget_of_5_never_has_more_than_5_live_and_each_death_frees_a_place) {
  for (bool simulated : {false, true}) {
    effect_desc d;
    // Rate 50 over 0.3 s of life asks for 15 live particles, three times the budget, so the limit
    // is what holds the number down.
    d.emitters = {particle_emitter(simulated, 50.0f, 0.3f, 5)};
    const vfx_effect_template* t = load(d);
    ASSERT_NE(t, nullptr);
    effect_instance* i = make(t);
    vfx_emitter_instance* e = effect_instance_emitter(i, 0);
    ASSERT_NE(e, nullptr);
    int32_t most = 0;
    for (int f = 0; f < 30; ++f) {
      run(i, 1, 0.05f);
      EXPECT_LE(e->live, 5) << simulated;
      // The budget field holds the places still free: a birth takes one and a death returns it, so
      // the sum stays 5.
      EXPECT_EQ(e->live + e->budget, 5) << simulated;
      most = std::max(most, e->live);
    }
    EXPECT_EQ(most, 5) << simulated;
    EXPECT_GT(e->serial, 10) << "places freed by deaths were taken again";
  }
}

TEST_F(particle_simulation, zero_drag_gives_one_step_a_frame_whatever_the_sub_step_rate) {
  const struct {
    float drag;
    int32_t steps;  // at 30 sub-steps a second over 0.1 s
  } cases[] = {{0.0f, 1}, {0.1f, 3}};
  for (const auto& c : cases) {
    effect_desc d;
    effect_desc_emitter one = particle_emitter(true, 100.0f, 10.0f, 1);
    effect_emitter_set(&one, "drag", {c.drag});
    // The tail must be long enough to drop no point during the run, since the test counts
    // sub-steps by the points added. The budget of 1 leaves a single particle adding them: 30 *
    // 0.1 = 3 with drag, 1 without.
    effect_emitter_set(&one, "tail_length", {100});
    d.emitters = {one};
    const vfx_effect_template* t = load(d);
    ASSERT_NE(t, nullptr);
    effect_instance* i = make(t);
    vfx_emitter_instance* e = effect_instance_emitter(i, 0);
    run(i, 2, 0.1f);
    const int32_t before = e->tail_points;
    run(i, 1, 0.1f);
    EXPECT_EQ(e->tail_points - before, c.steps) << "one tail point a sub-step, drag " << c.drag;
  }
}

TEST_F(particle_simulation, a_particle_dying_within_the_step_ends_on_its_end_keys) {
  effect_desc d;
  effect_desc_emitter one = particle_emitter(true, 100.0f, 0.5f, 1);
  one.curves[VFX_CURVE_SIZE_START].values = {0, 1};
  one.curves[VFX_CURVE_SIZE_END].values = {0, 3};
  d.emitters = {one};
  const vfx_effect_template* t = load(d);
  ASSERT_NE(t, nullptr);
  effect_instance* i = make(t);
  vfx_emitter_instance* e = effect_instance_emitter(i, 0);
  run(i, 1, 0.1f);
  ASSERT_EQ(e->simulated.count, 1);
  const vfx_particle* p = e->simulated.head;
  // With a budget of 1 the next birth may reuse the same slot, so the address alone does not
  // identify the particle; the serial does.
  const int32_t serial = p->serial;
  const float death = p->birth + p->lifetime;
  bool ended = false;
  for (int f = 0; f < 20; ++f) {
    // The frame wanted is one the particle survives although its death falls within the next 0.1
    // s. With death at 0.55 that is the step from 0.4 to 0.5: 0.5 is not past 0.55, but 0.6 is.
    const float before = e->local_time;
    run(i, 1, 0.1f);
    // The frame in which it dies within the step: it lives through it on its end keys.
    if (e->simulated.head != p || p->serial != serial || before + 0.1f > death || e->local_time + 0.1f <= death)
      continue;
    const auto* s = static_cast<const vfx_simulated_particle*>(p);
    EXPECT_EQ(s->life_fraction, 1.0f);
    EXPECT_EQ(s->size, 3.0f);
    EXPECT_EQ(s->colour[3], 0.0f) << "the end colour's alpha";
    ended = true;
  }
  // Without this the test would pass when no frame met the condition and nothing was compared.
  EXPECT_TRUE(ended);
}

TEST_F(particle_simulation, ribbons_expire_out_of_birth_order_other_parametric_emitters_from_the_oldest) {
  const struct {
    int32_t render_type;
    int32_t left;
  } cases[] = {{VFX_RENDER_RIBBON, 1}, {0, 3}};
  for (const auto& c : cases) {
    effect_desc d;
    effect_desc_emitter e = particle_emitter(false, 30.0f, 5.0f);
    effect_emitter_set(&e, "render_type", {double(c.render_type)});
    d.emitters = {e};
    const vfx_effect_template* t = load(d);
    ASSERT_NE(t, nullptr);
    effect_instance* i = make(t);
    vfx_emitter_instance* ei = effect_instance_emitter(i, 0);
    run(i, 1, 0.1f);
    ASSERT_EQ(ei->parametric.count, 3);
    // Emission stops so that no birth in the next frame alters the count.
    effect_instance_set_emitting(i, false);
    // The oldest lives on, the two younger are over.
    for (vfx_particle* p = ei->parametric.head->next; p; p = p->next) p->lifetime = 0.001f;
    run(i, 1, 0.1f);
    // A ribbon is searched throughout, so both expired particles go and 1 is left. Other emitters
    // stop at the oldest while it lives, so the expired ones behind it stay and all 3 are left.
    EXPECT_EQ(ei->parametric.count, c.left) << "render type " << c.render_type;
    EXPECT_EQ(ei->live, c.left);
  }
}

}  // namespace
