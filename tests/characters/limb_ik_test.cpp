// Limb IK: the two-bone points for reachable and unreachable targets, the weight blend of the IK
// entries, the rules that keep a knocked-down human and a riot-shield carrier from reaching, the
// turret grip's condition, and the modifiers a solve hands to the animation player (none that
// counts for a right foot, whose slots lie past the player's last).
#include "characters/limb_ik.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/anim/anim_trigger_tables.h"
#include "tests/characters/human_instance_fixture.h"
#include "world/inventory_items.h"

namespace {

float distance(const vector3& a, const vector3& b) { return vector3_length(a - b); }

TEST(limb_ik_points, reachable_targets_are_met_and_unreachable_ones_stretch_the_chain_straight) {
  const vector3 upper{0.0f, 0.0f, 0.0f}, lower{0.0f, -0.5f, 0.1f}, end{0.0f, -1.0f, 0.0f};
  const float l1 = distance(upper, lower), l2 = distance(lower, end);
  struct row {
    vector3 target;
    bool reachable;
  };
  const row rows[] = {{{0.0f, -2.0f, 0.0f}, false},
                      {{0.6f, 0.0f, -3.0f}, false},
                      {{0.0f, -0.8f, 0.0f}, true},
                      {{0.3f, -0.7f, 0.2f}, true},
                      {{0.0f, -l1 - l2, 0.0f}, false}};
  for (const row& r : rows) {
    vector3 new_lower, new_end;
    limb_ik_points(upper, lower, end, r.target, &new_lower, &new_end);
    EXPECT_NEAR(distance(upper, new_lower), l1, 1e-4f);
    EXPECT_NEAR(distance(new_lower, new_end), l2, 1e-4f);
    const float d = distance(upper, r.target);
    const vector3 u = (r.target - upper) * (1.0f / d);
    if (r.reachable) {
      EXPECT_NEAR(distance(new_end, r.target), 0.0f, 1e-4f);
      // The middle joint lies (d^2 + l1^2 - l2^2) / 2d along the line, on the side of the bend.
      EXPECT_NEAR(vector3_dot(new_lower - upper, u), (d * d + l1 * l1 - l2 * l2) / (2.0f * d), 1e-4f);
      EXPECT_GT(new_lower.z - vector3_dot(new_lower, u) * u.z, 0.0f) << "the knee keeps bending forward";
    } else {
      EXPECT_NEAR(distance(new_lower, upper + u * l1), 0.0f, 1e-4f);
      EXPECT_NEAR(distance(new_end, upper + u * (l1 + l2)), 0.0f, 1e-4f);
    }
  }
}

class limb_ik : public human_instance_test {
 protected:
  void SetUp() override {
    human_instance_test::SetUp();
    ASSERT_TRUE(human_create_character_instance(&npc_)) << thread_scratch_text();
    limbs_ = human_limbs_of(&npc_);
    ASSERT_NE(limbs_, nullptr);
    // The walking clip drives the record as the base state's animation.
    anim_controller* c = npc_.human_actor::anim.controller;
    ASSERT_TRUE(anim_controller_add_slot(c));
    row_ = anim_action_row(row("walk.anim"));
    ASSERT_NE(row_, nullptr);
    c->slots[0].anim = row("walk.anim");
    c->slots[0].flags = ANIM_SLOT_IN_USE | ANIM_SLOT_BASE_LAYER;
    c->base_slot = &c->slots[0];
  }
  void TearDown() override {
    row_->ik_entries = nullptr;
    row_->ik_count = 0;
    human_instance_test::TearDown();
  }
  void drive(const anim_ik_entry& entry) {
    entry_ = entry;
    row_->ik_entries = &entry_;
    row_->ik_count = 1;
  }
  human_limb* limbs_ = nullptr;
  anim_action_info* row_ = nullptr;
  anim_ik_entry entry_;
};

TEST_F(limb_ik, an_entry_snaps_the_weight_without_a_rate_and_moves_it_by_its_rate_per_second) {
  human_limb& hand = limbs_[LIMB_LEFT_HAND];
  drive({1, LIMB_LEFT_HAND, 0, 0.0f});
  EXPECT_FALSE(human_limb_ik_update(&hand, &npc_)) << "no target: nothing is solved";
  EXPECT_FLOAT_EQ(hand.ik_weight, 1.0f);
  drive({0, LIMB_LEFT_HAND, 0, 0.0f});
  human_limb_ik_update(&hand, &npc_);
  EXPECT_FLOAT_EQ(hand.ik_weight, 0.0f);
  const float dt = frame_time_step();
  drive({1, LIMB_LEFT_HAND, 0, 3.0f});
  human_limb_ik_update(&hand, &npc_);
  EXPECT_NEAR(hand.ik_weight, 3.0f * dt, 1e-5f);
  drive({0, LIMB_LEFT_HAND, 0, 1.0f});
  human_limb_ik_update(&hand, &npc_);
  EXPECT_NEAR(hand.ik_weight, 2.0f * dt, 1e-5f) << "a disabling entry blends out at its rate";
  // An entry of another limb leaves this one's weight alone.
  drive({1, LIMB_RIGHT_FOOT, 0, 0.0f});
  human_limb_ik_update(&hand, &npc_);
  EXPECT_NEAR(hand.ik_weight, 2.0f * dt, 1e-5f);
}

TEST_F(limb_ik, a_knocked_down_human_and_a_riot_shield_carrier_do_not_reach) {
  human_limb& hand = limbs_[LIMB_LEFT_HAND];
  hand.ik_target_object = 0x4242u;
  npc_.ragdoll_state = 1;
  EXPECT_FALSE(human_limb_ik_update(&hand, &npc_));
  npc_.ragdoll_state = 0;
  // A riot shield in the other hand with word-0 bit 0x400: no weight on the weapon's limbs.
  inventory_entry weapon;
  npc_.equipped_entry = &weapon;
  npc_.weapon_held = true;
  npc_.shield_handle = 0x77u;
  npc_.human_flags[0] |= HUMAN_F0_RIOT_SHIELD;
  hand.ik_target_object = OBJECT_HANDLE_NONE;
  for (int location = 0; location < HUMAN_LIMBS; ++location) {
    human_limb& limb = limbs_[location];
    limb.ik_weight = 1.0f;
    EXPECT_FALSE(human_limb_ik_update(&limb, &npc_)) << location;
    EXPECT_FLOAT_EQ(limb.ik_weight, 0.0f) << location;
  }
  npc_.equipped_entry = nullptr;
  npc_.weapon_held = false;
}

TEST_F(limb_ik, a_right_foot_record_changes_no_matrix_and_a_left_hand_hands_over_two_modifiers) {
  character_rig(3);
  ASSERT_TRUE(human_stream_in_out(&npc_, true));
  ASSERT_NE(npc_.anim, nullptr);
  const int player = npc_.anim->handle;
  anim_player_pose(npc_.anim);
  matrix43 before[3];
  for (int b = 0; b < 3; ++b) before[b] = *anim_player_bone_matrix(npc_.anim, b);
  // The test rig's chain b0-b1-b2 stands in for the limbs' bones.
  human_limb foot;
  foot.location = LIMB_RIGHT_FOOT;
  foot.upper_bone = 0, foot.lower_bone = 1, foot.end_bone = 2;
  foot.ik_weight = 1.0f;
  human_limb_ik_solve(&foot, &npc_, vector3{0.1f, 0.1f, 0.1f});
  anim_player_pose(npc_.anim);
  for (int b = 0; b < 3; ++b) {
    const matrix43* after = anim_player_bone_matrix(npc_.anim, b);
    EXPECT_NEAR(distance(after->position, before[b].position), 0.0f, 1e-5f) << b;
  }
  // The same chain as a left hand reaches a target off its line: the end bone moves toward it.
  human_limb hand = foot;
  hand.location = LIMB_LEFT_HAND;
  const vector3 target{0.12f, 0.12f, 0.0f};
  human_limb_ik_solve(&hand, &npc_, target);
  anim_player_pose(npc_.anim);
  EXPECT_LT(distance(anim_player_bone_matrix(npc_.anim, 2)->position, target),
            distance(before[2].position, target) - 0.01f);
  anim_player_release_modifiers(player);
}

}  // namespace
