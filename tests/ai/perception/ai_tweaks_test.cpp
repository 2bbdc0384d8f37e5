// The AI's tweak variables under the shell's rules, the constants derived at start-up, the
// formation table and the start-up pools.
#include "ai/perception/ai_tweaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/npc_ai_info.h"
#include "app/tweak.h"
#include "base/message.h"

namespace ai_tweaks_cases {
namespace {

// Checks the AI's tunable numbers and the tables built from them at start-up. Each test first
// registers the variables and builds the start-up data, then reads the results through accessors
// to shared state. Writes go through the registry entry that this lookup returns, and the tests
// read the same storage back through ai_tweaks_get(). The registry outlives a test, so
// registration has to succeed again when the names are already present.
const tweak_variable* registered(const char* name) {
  const int i = tweak_find(name);
  return i >= 0 ? tweak_registry().entries[i] : nullptr;
}

class ai_tweaks_test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ai_tweaks_register()) << thread_scratch_text();
    ASSERT_TRUE(ai_startup_data_build()) << thread_scratch_text();
  }
  // Assigning a fresh struct resets the values in place, so the addresses held by the registry
  // stay valid. Only the tweaks are restored here; other shared state a test changes has to be
  // reset by that test.
  void TearDown() override { ai_tweaks_get() = ai_tweaks{}; }
};

TEST_F(ai_tweaks_test, the_variables_keep_their_starting_values_and_take_table_values_by_the_shells_rules) {
  // A reference, not a copy: the writes made through the registry below must show up in t.
  const ai_tweaks& t = ai_tweaks_get();
  EXPECT_EQ(t.sniper_attack_player_chance, 0);
  EXPECT_FLOAT_EQ(t.advance_flanking_spread, 5.0f);
  EXPECT_EQ(t.horn_honk_period_min_ms, 500);
  EXPECT_EQ(t.horn_cooldown_period_max_ms, 6000);
  EXPECT_FLOAT_EQ(t.vururedo_walk_advance_max_chance, 0.75f);

  const tweak_variable* chance = registered("ai_no_fall_back_chance");  // any letter case
  ASSERT_NE(chance, nullptr);
  EXPECT_EQ(chance->type, TWEAK_INT);
  // An int variable drops the fraction toward zero: 0.7 gives 0 where rounding would give 1, and
  // -2.9 gives -2 where rounding or flooring would give -3.
  tweak_variable_set(*chance, 0.7f);
  EXPECT_EQ(t.ai_no_fall_back_chance, 0);
  tweak_variable_set(*chance, -2.9f);
  EXPECT_EQ(t.ai_no_fall_back_chance, -2);
  const tweak_variable* spread = registered("Advance_flanking_spread");
  ASSERT_NE(spread, nullptr);
  tweak_variable_set(*spread, 7.25f);
  EXPECT_FLOAT_EQ(t.advance_flanking_spread, 7.25f);

  bool flag = false;
  const tweak_variable boolean{"ai test flag", &flag, TWEAK_BOOL};
  // A bool is true for a nonzero float however small; passing through an integer first would turn
  // 0.0001 into false.
  tweak_variable_set(boolean, 0.0001f);
  EXPECT_TRUE(flag);

  // A second registration of a name in another case leaves the first in force.
  int32_t other = 0;
  // The refusal also matters for lifetime: the registry hands out pointers to its entries, and
  // this one is a local that ends with the test.
  const tweak_variable second{"HORN_HONK_PERIOD_MIN_MS", &other, TWEAK_INT};
  EXPECT_FALSE(tweak_table_register(tweak_registry(), &second));
  EXPECT_EQ(registered("Horn_honk_period_min_ms")->value, &t.horn_honk_period_min_ms);
  // The personality rolls take their chances from the variables at the level start.
  ai_tweaks_apply_personality();
  // The -2 is what the -2.9 written above left behind, so this check depends on that earlier step.
  EXPECT_EQ(ai_personality_chances_get().no_fall_back, -2);
  ai_personality_chances_get() = ai_personality_chances{};
  // Registering the set again changes nothing.
  const int count = tweak_registry().count;
  // The same variables may register twice and still answer true, whereas a different variable
  // under a taken name is refused.
  EXPECT_TRUE(ai_tweaks_register());
  EXPECT_EQ(tweak_registry().count, count);
}

TEST_F(ai_tweaks_test, the_derived_constants_equal_the_stated_values_to_six_digits) {
  const ai_derived_constants& d = ai_derived();
  struct value_case {
    const char* what;
    float value;
    float expected;
  };
  // The factor is squared together with the 7: (1.2 x 7) squared is 70.56, not 1.2 x 49 = 58.8.
  // The cosines are compared with the game's own figures, so an exact 0.5 for cos 60 would miss
  // 0.500015 by 0.000015 and fail.
  const value_case cases[] = {
      {"1.2 x 7 squared", d.follow_near_squared, 70.56f},
      {"1.5 x 7 squared", d.follow_mid_squared, 110.25f},
      {"5 x 7 squared", d.follow_far_squared, 1225.0f},
      {"guard cos 45", d.guard_cos_45, 0.707116f},
      {"cos 45", d.cos_45, 0.707107f},
      {"cos 12", d.cos_12, 0.978148f},
      {"cos 18", d.cos_18, 0.951058f},
      {"cos 20", d.cos_20, 0.939695f},
      {"tan 20", d.tan_20, 0.363964f},
      {"cos 60", d.cos_60, 0.500015f},
      {"cos 5", d.cos_5, 0.996195f},
      {"cos 100", d.combat_cos[0], -0.173619f},
      {"cos 80", d.combat_cos[1], 0.173671f},
      {"cos 120", d.combat_cos[2], -0.499969f},
      {"cos 60", d.combat_cos[3], 0.500015f},
      {"cos 110", d.combat_cos[4], -0.341990f},
      {"cos 70", d.combat_cos[5], 0.342039f},
      {"cos 110 again", d.combat_cos[6], -0.341990f},
      {"cos 75", d.weapon_cos[0], 0.258840f},
      {"cos 80", d.weapon_cos[1], 0.173671f},
      {"cos 70", d.weapon_cos[2], 0.342039f},
      {"cos 30", d.weapon_cos[3], 0.866030f},
      {"cos 30", d.weapon_cos[4], 0.866030f},
      {"cos 100", d.weapon_cos[5], -0.173619f},
      {"3.8 x 1.8", d.camera_product, 6.84f},
  };
  // Within half a unit of the sixth decimal (of the sixth significant digit above 1).
  for (const value_case& c : cases)
    EXPECT_NEAR(c.value, c.expected, 6e-7f * std::max(1.0f, std::fabs(c.expected))) << c.what;
  EXPECT_NE(d.guard_cos_45, d.cos_45);  // both kept
  EXPECT_NEAR(ai_cosine_table()[0].cosine, 0.991445f, 1e-6f);
  EXPECT_NEAR(ai_cosine_table()[11].cosine, 0.998630f, 1e-6f);
  const ai_key_value* kv = ai_key_value_table();
  // Each key and value here is exact in binary, so plain equality is enough. AI_KEY_VALUE_PAIRS
  // must not exceed the seven entries listed.
  const float keys[] = {-1, 5, 4, 3, 2, 1, 0.5f};
  const float values[] = {1, 3, 5, 10, 15, 20, 0};
  for (int i = 0; i < AI_KEY_VALUE_PAIRS; ++i) {
    EXPECT_EQ(kv[i].key, keys[i]) << i;
    EXPECT_EQ(kv[i].value, values[i]) << i;
  }
}

TEST_F(ai_tweaks_test, formation_parents_come_from_the_table_for_types_0_to_5_and_form_a_column_for_7_and_8) {
  struct parent_case {
    int type, slot, parent;
  };
  // In a column each slot follows the one before it, so type 7 slot 9 has parent 8. Types 6, 9 and
  // -1 answer 0, the same number as a real parent 0, so the result alone does not reveal an
  // unknown type.
  const parent_case cases[] = {{7, 9, 8},   {8, 1, 0},  {6, 9, 0},  {9, 5, 0},  {-1, 3, 0}, {0, 13, 8},
                               {1, 11, 10}, {2, 14, 8}, {3, 14, 9}, {4, 14, 0}, {5, 0, 0},  {0, 15, 0}};
  for (const parent_case& c : cases)
    EXPECT_EQ(formation_slot_parent(c.type, c.slot), c.parent) << c.type << "/" << c.slot;
  EXPECT_FLOAT_EQ(ai_formation_slot_at(0, 1)->offset.x, -0.8660254f);
  EXPECT_FLOAT_EQ(ai_formation_slot_at(5, 0)->offset.z, -1.0f);
  EXPECT_FLOAT_EQ(ai_formation_slot_at(3, 6)->offset.x, 0.7071068f);
  // Unlike the parent lookup, which answers 0 for type 6, this one returns null, so a caller has
  // to test the pointer.
  EXPECT_EQ(ai_formation_slot_at(6, 0), nullptr);
}

TEST_F(ai_tweaks_test, the_masks_and_the_startup_pools) {
  EXPECT_EQ(ai_world_state_bit_count(ai_danger_goal_mask()), 6);
  EXPECT_TRUE(ai_world_state_has(ai_danger_goal_mask(), 122));
  EXPECT_FALSE(ai_world_state_has(ai_danger_goal_mask(), 121));
  EXPECT_TRUE(ai_world_state_equal(ai_civilian_pressure_mask(), ai_world_state_of({104, 106})));
  // Without this an empty pool list would let the loop below pass with nothing checked.
  ASSERT_GT(ai_startup_pool_count(), 0);
  for (int i = 0; i < ai_startup_pool_count(); ++i)
    EXPECT_EQ(ai_startup_pool_at(i)->used, 0) << ai_startup_pool_at(i)->name;
  // The count itself is the first index out of range.
  EXPECT_EQ(ai_startup_pool_at(ai_startup_pool_count()), nullptr);
}

}  // namespace
}  // namespace ai_tweaks_cases
