#pragma once
// Effect templates written by the effect writer and loaded for a case, the particle manager ready
// with the render world's counts and a seeded generator; every instance and template is given back
// at the end.

#include <gtest/gtest.h>

#include <vector>

#include "base/message.h"
#include "base/random.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "tools/effect_writer.h"

// An emitter record: simulated or parametric, a constant emission rate and particle lifetime.
inline effect_desc_emitter particle_emitter(bool simulated, float rate, float lifetime, int32_t budget = 100) {
  effect_desc_emitter e;
  effect_emitter_set(&e, "simulated", {simulated ? 1.0 : 0.0});
  effect_emitter_set(&e, "lifetime", {lifetime});
  effect_emitter_set(&e, "max_particles", {double(budget)});
  e.curves[VFX_CURVE_EMISSION_RATE].values = {0, rate};
  e.curves[VFX_CURVE_SPEED].values = {0, 1};
  return e;
}

class particle_test : public testing::Test {
 protected:
  void SetUp() override {
    vfx_random_seed(1234);
    vfx_manager_set_limits(PARTICLE_SYSTEM_LIMITS);
    ASSERT_TRUE(vfx_system_init()) << thread_scratch_text();
    vfx_camera() = vfx_camera_record{};
    // The world wind as start-up leaves it: cases that steer it must not push the next case's
    // particles.
    if (vfx_filter_instance* wind = vfx_world_wind()) {
      wind->orientation = matrix33{};
      wind->parameter1 = 1.0f;
      wind->parameter2 = 0.0f;
    }
  }
  void TearDown() override {
    for (effect_instance* i : instances_) effect_instance_destroy(i);
    for (vfx_effect_template* t : loaded_) effect_template_release(t);
    EXPECT_EQ(effect_instances_used(), 0);
    EXPECT_EQ(vfx_simulated_free(), vfx_simulated_size()) << "every particle went back";
    EXPECT_EQ(vfx_parametric_free(), vfx_parametric_size());
    EXPECT_EQ(vfx_tail_free(), vfx_tail_size());
  }
  vfx_effect_template* load(const effect_desc& desc) {
    files_.push_back(effect_file_write(desc));
    vfx_effect_template* t =
        effect_template_load("particles.cefct_pc", files_.back().data(), files_.back().size(), nullptr, 0);
    if (t) loaded_.push_back(t);
    return t;
  }
  effect_instance* make(const vfx_effect_template* t) {
    effect_instance* i = effect_instance_create(t);
    if (i) instances_.push_back(i);
    return i;
  }
  void destroy(effect_instance* i) {
    effect_instance_destroy(i);
    std::erase(instances_, i);
  }
  // Advances the instance `frames` times by dt, moving its time along.
  static void run(effect_instance* i, int frames, float dt) {
    for (int f = 0; f < frames; ++f) {
      i->time += dt;
      effect_instance_advance(i, dt);
    }
  }

  std::vector<std::vector<uint8_t>> files_;
  std::vector<vfx_effect_template*> loaded_;
  std::vector<effect_instance*> instances_;
};
