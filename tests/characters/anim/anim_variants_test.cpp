// Weighted layers, directional layers and the cyclic, timed and chosen variants of the animation
// controller.
#include "characters/anim/anim_variants.h"

#include <gtest/gtest.h>

#include "base/timestamp.h"
#include "characters/anim/anim_layers.h"
#include "tests/characters/anim/anim_controller_fixture.h"

namespace {

// The header's settings go in front of the Variants element, inside the same animation record.
std::string variants_of(const std::string& header, const std::string& variants) {
  return header + "<Variants>" + variants + "</Variants>";
}

// "stand" leans by its "Right" and "Forward" variants; "walk" has cyclic variants (chance 100 %,
// shares 30 % and 70 %); "run" a timed variant of 2 s every 0.9 to 1.8 s.
std::vector<controller_clip> clips() {
  const std::string no_timed = "<Freq_Min>1</Freq_Min><Freq_Max>1</Freq_Max>";
  return {
      {"h\\stand.anim", 60, 6, 6,
       variants_of("", variant_record("Right", "h\\lean_right.anim", nullptr, 0, 0, 0) +
                           variant_record("Forward", "h\\lean_forward.anim", nullptr, 0, 0, 0))},
      {"h\\walk.anim", 30, 3, 3,
       variants_of(no_timed + "<Cyclic_Chance>100</Cyclic_Chance>",
                   variant_record(nullptr, "h\\walk_a.anim", nullptr, 30, 0, 0) +
                       variant_record(nullptr, "h\\walk_b.anim", nullptr, 70, 0, 0))},
      {"h\\run.anim", 40, 3, 3,
       variants_of("<Freq_Min>0.9</Freq_Min><Freq_Max>1.8</Freq_Max>",
                   variant_record("Quick", "h\\run_glance.anim", nullptr, 0, 100, 2.0f))},
      {"h\\lean_right.anim", 60, 3, 3},
      {"h\\lean_forward.anim", 60, 3, 3},
      {"h\\walk_a.anim", 12, 1, 1},
      {"h\\walk_b.anim", 12, 1, 1},
      {"h\\run_glance.anim", 60, 3, 3},
      {"h\\wave.anim", 60, 3, 3},
  };
}

std::string groups() {
  return default_group(set_id("State", "stand", "h\\stand.anim") + set_id("State", "walk", "h\\walk.anim") +
                           set_id("State", "run", "h\\run.anim"),
                       set_id("Action", "radio", "h\\wave.anim"));
}

class anim_controller_variant_test : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    load(clips(), groups());
  }
  // Returns -1 when no layer plays the animation, so a layer that has left can be told from one
  // with a small weight. The scan stops at the first free slot, which relies on used slots being
  // packed at the front.
  float layer_weight(const char* path) {
    for (int i = 0; i < c_->slot_count && (c_->slots[i].flags & ANIM_SLOT_IN_USE); ++i)
      if ((c_->slots[i].flags & ANIM_SLOT_LAYER) && c_->slots[i].anim == row(path)) return c_->slots[i].weight;
    return -1.0f;
  }
};

TEST_F(anim_controller_variant_test, layers_take_the_callers_weight_and_leave_at_0) {
  // The last argument, 990, is the caller's own id for the layer; later calls use it to find the
  // same layer again.
  anim_slot* layer = anim_controller_set_layer(c_, 0.4f, 0, id("radio"), 990);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->action, id("radio"));
  EXPECT_TRUE(layer->flags & ANIM_SLOT_LAYER);
  frame();
  EXPECT_FLOAT_EQ(target_weight("h\\wave.anim"), 0.4f);  // layers are not eased
  // Passing 990 in place of the action finds the existing layer and changes its weight from 0.4 to
  // 0.6. Its action remains "radio".
  EXPECT_NE(anim_controller_set_layer(c_, 0.6f, 0, 990, -1), nullptr);
  EXPECT_FLOAT_EQ(layer_weight("h\\wave.anim"), 0.6f);
  EXPECT_EQ(anim_controller_get_action(990, c_), id("radio"));
  // A weight of 0 removes the layer, so the call returns null and the id 990 no longer finds a
  // slot.
  EXPECT_EQ(anim_controller_set_layer(c_, 0.0f, 0, id("radio"), -1), nullptr);
  EXPECT_EQ(anim_controller_find_slot(990, c_), -1);
  // A weight as small as 0.0005 counts as zero, so no layer is created for it.
  EXPECT_EQ(anim_controller_set_layer_anim(c_, row("h\\wave.anim"), -1, 0.0005f, 0), nullptr);
}

TEST_F(anim_controller_variant_test, a_direction_weighs_the_base_rows_directional_variants) {
  anim_controller_set_direction(c_, 1.0f, 0.0f, 1.0f, 0.0f);  // no base: nothing
  EXPECT_EQ(c_->slot_count, 0);
  anim_controller_set_base_state(c_, 0.0f, id("stand"), -1, -1, -1);
  struct direction_case {
    float x, y, z, smoothing;
    float right, forward;
  };
  // The rows depend on their order, since smoothing starts from the weights the row before left
  // behind. Right and forward at 1 share the weight as 0.5 each, while 0.3 alone stays 0.3. The
  // last row gives 0.3 + (1 - 0.3) x 0.5 = 0.65. An expected -1 means that the layer is gone.
  const direction_case cases[] = {
      {1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f},
      {0.0f, 1.0f, -1.0f, 0.0f, -1.0f, -1.0f},  // up has no variant; back weighs 0: both layers leave
      {0.3f, 0.0f, 0.0f, 0.0f, 0.3f, -1.0f},
      {1.0f, 0.0f, 0.0f, 0.5f, 0.65f, -1.0f},  // halfway from 0.3 to 1
  };
  for (const direction_case& k : cases) {
    anim_controller_set_direction(c_, k.x, k.y, k.z, k.smoothing);
    EXPECT_NEAR(layer_weight("h\\lean_right.anim"), k.right, 1e-5f) << k.x << " " << k.z;
    EXPECT_NEAR(layer_weight("h\\lean_forward.anim"), k.forward, 1e-5f) << k.x << " " << k.z;
  }
}

TEST_F(anim_controller_variant_test, a_cyclic_variant_starts_at_every_cycle_end_without_a_playing_overlay) {
  anim_controller_set_base_state(c_, 0.0f, id("walk"), -1, -1, -1);
  frame();
  int started = 0;
  int chosen[2] = {0, 0};
  for (int k = 0; k < 150; ++k) {
    anim_slot* base = c_->base_slot;
    // Read before the update, because the update itself may start or remove the overlay.
    bool had_overlay = base->partner != nullptr;
    float length = anim_get_length(ANIM_ID_BASE_SLOT, c_);
    float now = static_cast<float>(anim_player_get_current_time(player_, base->play));
    // Predicts whether the coming update reaches the end of the cycle. The length is in seconds
    // and the play time in ticks, 4800 to the second. The margin is 1.1 updates, so a rounding
    // error cannot hide an end that lies exactly one update away.
    bool cycle_end = now >= (length - 1.1f * (FRAME_US / 1e6f)) * 4800.0f;
    frame();
    // Fetched again, since the pointer taken before the update may no longer be the base slot.
    base = c_->base_slot;
    bool starts = !had_overlay && base->partner != nullptr;
    // Checks both directions: a variant must start at each cycle end without an overlay, and must
    // not start at any other time. The chance of 100 % is what makes this exact.
    EXPECT_EQ(starts, cycle_end && !had_overlay) << k;
    if (!starts) continue;
    ++started;
    EXPECT_TRUE(base->partner->flags & ANIM_SLOT_OVERLAY);
    EXPECT_TRUE(base->partner->flags & ANIM_SLOT_SELF_FADING);
    ++chosen[base->partner->anim == row("h\\walk_a.anim") ? 0 : 1];
  }
  EXPECT_GE(started, 3);
  EXPECT_EQ(chosen[0] + chosen[1], started);
  // Only the variant with the 70 % share is required to appear. The starts are few, so demanding
  // the 30 % one as well could fail by chance.
  EXPECT_GT(chosen[1], 0);
}

TEST_F(anim_controller_variant_test, a_timed_variant_chooses_again_after_its_time_and_the_frequency) {
  anim_controller_set_base_state(c_, 0.0f, id("run"), -1, -1, -1);
  // The timer counts milliseconds, so the frequency of 0.9 to 1.8 s gives a first wait of 900 to
  // 1800.
  int32_t first = timestamp_time_left(c_->base_slot->variant_timer);
  EXPECT_GE(first, 900);
  EXPECT_LE(first, 1800);
  int k = 0;
  while (!c_->base_slot->partner && k++ < 60) frame();
  ASSERT_NE(c_->base_slot->partner, nullptr);
  EXPECT_EQ(c_->base_slot->partner->anim, row("h\\run_glance.anim"));
  // The variant's own time of 2 s is read in the same update that started it, so none of it has
  // passed yet.
  EXPECT_EQ(timestamp_time_left(c_->base_slot->variant_hold_timer), 2000);
  int32_t next = timestamp_time_left(c_->base_slot->variant_timer);
  // The next choice waits for the variant's time plus a new frequency value: 2000 + 900 = 2900 at
  // the least and 2000 + 1800 = 3800 at the most.
  EXPECT_GE(next, 2900);
  EXPECT_LE(next, 3800);
}

TEST_F(anim_controller_variant_test, choosing_a_tagged_variant_forces_it_and_keeps_a_playing_one) {
  anim_controller_set_base_state(c_, 0.0f, id("run"), -1, -1, -1);
  frame();
  // No slot has the id 991, so the call returns -1. A successful choice returns the variant's
  // index, which is 0 for the single variant of "run".
  EXPECT_EQ(anim_controller_choose_variant(991, c_, 0, false), -1);
  int quick = anim_tag_from_name("Quick");
  EXPECT_EQ(anim_controller_choose_variant(ANIM_ID_BASE_SLOT, c_, quick, true), 0);
  anim_slot* overlay = c_->base_slot->partner;
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->anim, row("h\\run_glance.anim"));
  EXPECT_FALSE(overlay->flags & ANIM_SLOT_SELF_FADING);  // forced with a tag and a time: follows the hold
  frames(3);
  EXPECT_GT(c_->base_slot->partner->weight, 0.001f);
  // The same variant again cancels a fade-out instead of starting another.
  int slots = c_->slot_count;
  // The fade-out is set by hand, so the second choice meets an overlay that is on its way out.
  c_->base_slot->partner->flags |= ANIM_SLOT_FADING_OUT;
  EXPECT_EQ(anim_controller_choose_variant(ANIM_ID_BASE_SLOT, c_, quick, true), 0);
  // An unchanged slot count shows that the playing overlay was reused. Its fade-out flag is
  // replaced by one that forces it back in.
  EXPECT_EQ(c_->slot_count, slots);
  EXPECT_TRUE(c_->base_slot->partner->flags & ANIM_SLOT_FORCE_FADE_IN);
  EXPECT_FALSE(c_->base_slot->partner->flags & ANIM_SLOT_FADING_OUT);
}

TEST_F(anim_controller_variant_test, removing_an_overlay_unlinks_its_owner_which_keeps_its_weight) {
  anim_controller_set_base_state(c_, 0.0f, id("run"), -1, -1, -1);
  frame();
  ASSERT_EQ(anim_controller_choose_variant(ANIM_ID_BASE_SLOT, c_, anim_tag_from_name("Quick"), true), 0);
  int overlay = anim_controller_slot_index(c_, c_->base_slot->partner);
  ASSERT_GE(overlay, 0);
  anim_controller_remove_slot(overlay, c_);
  // The owner's link must be cleared along with the overlay, or it would go on pointing at a slot
  // that is free or reused.
  EXPECT_EQ(c_->base_slot->partner, nullptr);
  frame();
  // One update later the base slot still has its full weight, and so does its play, so removing
  // the overlay leaves no gap in the blend.
  EXPECT_FLOAT_EQ(c_->base_slot->weight, 1.0f);
  EXPECT_FLOAT_EQ(target_weight("h\\run.anim"), 1.0f);
}

}  // namespace
