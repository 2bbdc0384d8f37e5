/*
 * Checks which impact effect a hit creates, how strong it is, whether it is placed in the world or
 * on the mover, and which way it faces. The fixture swaps the installed hook table for fakes: one
 * picks the material's effect, one returns g_override, and the two create hooks note their
 * arguments in g_created. A test sets g_override, plays a hit, and then compares the returned
 * effect and g_created with what it expects. Both globals are reset before each test, and the
 * installed table is put back after it.
 */
#include "world/level/impact_effects.h"

#include <gtest/gtest.h>

#include "world/object.h"

namespace {

// Carries just what the override rules look at: type, subtype and whether it is dead. The tests
// keep movers on the stack, so release() must not free them.
class hit_mover : public object {
 public:
  hit_mover(uint8_t sub, bool dead) : dead_(dead) {
    type = OBJECT_TYPE_MOVER;
    subtype = sub;
  }
  const char* get_class_name() override { return "hit_mover"; }
  bool is_dead() override { return dead_; }
  void release() override {}

 private:
  bool dead_;
};

// The -1 values stand for what a create hook was not given: create_at gets no tag and
// create_on_mover no strength.
struct created {
  int32_t effect = -1;
  float strength = -1.0f;
  int tag = -1;
  bool on_mover = false;
} g_created;

impact_override g_override;

class impact_effects_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = impact_effect_hooks_get();
    impact_effect_hooks_reset();
    g_created = {};
    g_override = {};
    impact_effect_hooks& h = impact_effect_hooks_get();
    // No hit below uses 0xff, so a 4 in the expectations means that the material's own effect was
    // kept.
    h.material_effect = [](uint8_t material, uint8_t, int32_t* effect) {
      *effect = material == 0xff ? 9 : 4;
      return true;
    };
    h.mover_override = [](object*, int, uint8_t) { return g_override; };
    h.create_at = [](int32_t effect, const vector3&, const matrix33&, object_handle, float strength) {
      g_created = {effect, strength, -1, false};
      return effect;
    };
    h.create_on_mover = [](int32_t effect, object_handle, int tag, const vector3&, const matrix33&) {
      g_created = {effect, -1.0f, tag, true};
      return effect;
    };
  }
  void TearDown() override { impact_effect_hooks_get() = saved_; }

  impact_effect_hooks saved_{};  // the binary's installed table
};

TEST_F(impact_effects_test, strength_follows_the_damage) {
  // The rows follow damage / 10 held between 0 and 1: 3 gives 0.3, 25 is cut to 1, -5 is raised to
  // 0. Damage of exactly -1 is the exception and gives full strength.
  const struct { float damage, strength; } rows[] = {{25, 1.0f}, {3, 0.3f}, {-1, 1.0f}, {-5, 0.0f}, {10, 1.0f}};
  for (const auto& r : rows) {
    EXPECT_FLOAT_EQ(impact_effect_strength(r.damage), r.strength) << r.damage;
    ASSERT_EQ(object_play_impact_effect(nullptr, {}, {0, 0, 1}, 3, -1, r.damage, 0), 4);
    EXPECT_FLOAT_EQ(g_created.strength, r.strength);
  }
}

TEST_F(impact_effects_test, mover_overrides) {
  hit_mover dead_plain(0, true), dead_building(1, true), live_plain(0, false);
  g_override = {7, true, false, -1};
  EXPECT_EQ(object_play_impact_effect(&dead_plain, {}, {0, 0, 1}, 3, -1, 5, 0), 4) << "a dead plain mover uses none";
  EXPECT_EQ(object_play_impact_effect(&dead_building, {}, {0, 0, 1}, 3, -1, 5, 0), 7);
  EXPECT_EQ(object_play_impact_effect(&live_plain, {}, {0, 0, 1}, 3, -1, 5, 0), 7);
  g_override = {-1, true, false, -1};
  EXPECT_EQ(object_play_impact_effect(&live_plain, {}, {0, 0, 1}, 3, -1, 5, 0), 4) << "-1 keeps the material's";
  g_override = {8, true, true, 2};
  // The hit passes 5 but the override carries 2, and the tag checked below is the override's.
  EXPECT_EQ(object_play_impact_effect(&dead_building, {}, {0, 0, 1}, 3, 5, 5, 0), 8);
  EXPECT_TRUE(g_created.on_mover);
  EXPECT_EQ(g_created.tag, 2);
}

TEST_F(impact_effects_test, orientation_faces_along_the_hit) {
  const matrix33 m = impact_effect_orientation({0, 0, 1});
  // The effect's up axis, not its forward axis, follows the hit direction; for a hit along +z
  // forward then points down.
  EXPECT_NEAR(m.up.z, 1.0f, 1e-5f);
  EXPECT_NEAR(m.forward.y, -1.0f, 1e-5f);
}

}  // namespace
