// An effect object of the content's explosion row over the real particle engine: its instance
// simulates the content template's particles, and the object lives until the last one dies after
// its stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/particle_manager.h"
#include "tests/build_paths.h"
#include "tests/effects/effect_fixture.h"

namespace {

// The content's "rocket_explosion" template, written from its description (kept for the run).
const std::vector<uint8_t>& explosion_file() {
  // The static is filled on the first call and kept, a failed read included: an unreadable
  // description leaves an empty vector for the whole run, which SetUp reports.
  static const std::vector<uint8_t> bytes = [] {
    effect_desc desc;
    std::string error;
    if (!effect_desc_read((build_paths::source_dir() + "/content/effects/rocket_explosion.xml").c_str(), &desc, &error))
      return std::vector<uint8_t>{};
    return effect_file_write(desc);
  }();
  return bytes;
}

class effect_particles_test : public effect_world_test {
 protected:
  // Read order matters. The effect row finds its visual by name while it is read, so the visual
  // table comes first. The template is then loaded under the file name held in the visual row, not
  // the name typed in the XML, because the table appends "_pc" to it.
  void SetUp() override {
    effect_world_test::SetUp();
    ASSERT_TRUE(vfx_system_init());
    ASSERT_FALSE(explosion_file().empty()) << "the content's description reads";
    ASSERT_TRUE(read("", radial_blur_table_read));
    ASSERT_TRUE(
        read("<Effect><Name>vfx_rocket_explosion</Name><VFX><Filename>rocket_explosion.cefct</Filename>"
             "</VFX><Radius>8.0</Radius><Singleplayer>True</Singleplayer></Effect>",
             vfx_read));
    ASSERT_TRUE(read(effect_row("rocket_explosion", "<visual>vfx_rocket_explosion</visual>"), effect_table_read));
    const std::vector<uint8_t>& file = explosion_file();
    const vfx_info* v = vfx_info_from_index(vfx_find_index("vfx_rocket_explosion"));
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(effect_template_on_load(v->file_name, file.data(), uint32_t(file.size()), nullptr, 0));
  }
};

TEST_F(effect_particles_test, the_explosion_row_simulates_real_particles_and_goes_when_the_last_one_dies) {
  random_seed(9);
  const object_handle made = at("rocket_explosion");
  ASSERT_NE(made, OBJECT_HANDLE_NONE) << thread_scratch_text();
  object_effect* e = object_effect_from_handle(made);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->instance, nullptr);
  EXPECT_EQ(e->instance->emitter_count, 2) << "fire and smoke";
  run(0.3f);
  ASSERT_NE(object_effect_from_handle(made), nullptr);
  EXPECT_GT(e->instance->live_particles, 10) << "the burst is under way";
  EXPECT_TRUE(e->instance->alive);
  EXPECT_LT(vfx_simulated_free(), vfx_simulated_size());
  // With the 0.3 s before, this reaches 1.3 s, just past the template's 1.2 s, so emission has
  // stopped while smoke remains.
  run(1.0f);
  ASSERT_NE(object_effect_from_handle(made), nullptr) << "the smoke still lives after the template's 1.2 s";
  EXPECT_EQ(e->stop_level, 1) << "stopped at the end of the template";
  EXPECT_GT(e->instance->live_particles, 0);
  bool gone = false;
  // Waits at most 60 steps of 0.1 s, so a particle that never dies fails the test instead of
  // hanging it. The handle is looked up again after each step; e must not be read once the lookup
  // gives null.
  for (int frame = 0; frame < 60 && !gone; ++frame) {
    run(0.1f);
    gone = object_effect_from_handle(made) == nullptr;
  }
  EXPECT_TRUE(gone);
  // A second generator with the same seed, 9, gives the same first number only if nothing drew
  // from the shared one since random_seed.
  mt_random_generator fresh(9);
  EXPECT_EQ(random_uint(), fresh.next()) << "the effect drew nothing from the program-wide generator";
  EXPECT_EQ(effect_instances_used(), 0);
  EXPECT_EQ(vfx_simulated_free(), vfx_simulated_size()) << "its particles went back to the pool";
  EXPECT_EQ(vfx_parametric_free(), vfx_parametric_size());
}

}  // namespace
