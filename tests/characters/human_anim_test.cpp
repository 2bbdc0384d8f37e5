// The human's animation calls of the ladder, inventory and mover code, answered by its animation
// controller over the fixture set.
#include "characters/human_anim.h"

#include <gtest/gtest.h>

#include "characters/anim/anim_controller.h"
#include "tests/characters/anim/anim_controller_fixture.h"
#include "world/human_actor.h"

namespace {

// Calls the human_anim functions by animation name and checks what the attached controller then
// reports. SetUp loads a small set with two State and two Action names and binds the controller to
// h_, so a call on h_ reaches c_ through the human. One test follows an action from its start
// through its finish to the removal of its slot; the other makes calls that have nothing to play.
class human_anim_test : public anim_controller_test {
 protected:
  void SetUp() override {
    anim_controller_test::SetUp();
    load({{"h\\stand.anim"}, {"h\\idle.anim"}, {"h\\enter.anim", 120}, {"h\\jump.anim", 120}},
         default_group(
             set_id("State", "stand", "h\\stand.anim") + set_id("State", "ladder idle left", "h\\idle.anim"),
             set_id("Action", "ladder enter a", "h\\enter.anim") + set_id("Action", "jump down", "h\\jump.anim")));
    ASSERT_TRUE(human_anim_attach(&h_, c_));
  }
  human_actor h_;
};

TEST_F(human_anim_test, names_play_through_the_controller_in_the_layers_group) {
  EXPECT_EQ(human_anim_controller(&h_), c_);
  human_anim_set_base_state(&h_, "ladder idle left", 0.0f);
  // The state was set in lower case, so this match shows that state names compare without regard
  // to case.
  EXPECT_TRUE(human_anim_base_state_is(&h_, "LADDER IDLE LEFT"));
  EXPECT_FALSE(human_anim_base_state_is(&h_, "stand"));
  // With -1 the question covers any layer: false before an action starts, true once the ladder
  // layer plays one.
  EXPECT_FALSE(human_anim_action_running(&h_, -1));
  human_anim_play_action(&h_, "ladder enter a", ANIM_LAYER_LADDER);
  EXPECT_TRUE(human_anim_action_running(&h_, ANIM_LAYER_LADDER));
  EXPECT_TRUE(human_anim_action_running(&h_, -1));
  EXPECT_FALSE(human_anim_action_running(&h_, ANIM_LAYER_BLOCKING));
  EXPECT_TRUE(human_anim_action_is(&h_, "ladder enter a"));
  EXPECT_FALSE(human_anim_action_is(&h_, "jump down"));
  EXPECT_EQ(human_anim_action_frames(&h_, ANIM_LAYER_LADDER), 0);
  frames(3);
  EXPECT_EQ(human_anim_action_frames(&h_, ANIM_LAYER_LADDER), 3);
  human_anim_action_finish(&h_);
  EXPECT_FALSE(human_anim_action_running(&h_, ANIM_LAYER_LADDER));
  // A finished action is gone for these queries at once: the count drops from 3 to -1 while the
  // slot is still blending out.
  EXPECT_EQ(human_anim_action_frames(&h_, ANIM_LAYER_LADDER), -1);
  frames(4);  // blended out and removed
  EXPECT_EQ(anim_controller_find_slot(ANIM_LAYER_LADDER, c_), -1);
  EXPECT_TRUE(human_anim_base_state_is(&h_, "ladder idle left"));
}

TEST_F(human_anim_test, a_human_without_a_controller_plays_nothing) {
  human_actor other;
  human_anim_play_action(&other, "jump down", ANIM_LAYER_LADDER);
  human_anim_set_base_state(&other, "stand", 0.0f);
  human_anim_update(&other);
  EXPECT_FALSE(human_anim_action_running(&other, -1));
  EXPECT_FALSE(human_anim_action_is(&other, "jump down"));
  EXPECT_FALSE(human_anim_base_state_is(&other, "stand"));
  EXPECT_EQ(human_anim_action_frames(&other, -1), -1);
  // Unknown names do nothing either.
  human_anim_play_action(&h_, "no such action", ANIM_LAYER_LADDER);
  human_anim_set_base_state(&h_, "no such state", 0.0f);
  // Nothing has played on h_ in this test, so a count of 0 shows that the failed lookups left no
  // slot behind.
  EXPECT_EQ(c_->slot_count, 0);
}

}  // namespace
