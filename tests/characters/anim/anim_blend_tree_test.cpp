// Blend-tree slots of the animation controller: the input forms and ramp, the states' curves,
// actions started by moving the input across ranges in time, and the tree's queries.
#include "characters/anim/anim_blend_tree.h"

#include <gtest/gtest.h>

#include "characters/anim/anim_tables.h"
#include "tests/characters/anim/anim_controller_fixture.h"

namespace {

// Every clip bound from here is 60 frames at 60 per second, so 1 s long. Blends count at 30 per
// second: 6 is 0.2 s, and flick's default 3 is 0.1 s. The tree's path needs a row so that a state
// can name it, but gets no clip, since bind() skips blend-tree rows.
const std::vector<controller_clip> CLIPS = {
    {"h\\stand.anim", 60, 6, 6}, {"h\\tree.anim"},      {"h\\left.anim", 60, 6, 6},  {"h\\centre.anim", 60, 6, 6},
    {"h\\right.anim", 60, 6, 6}, {"h\\flick.anim", 60}, {"h\\flack.anim", 60, 3, 3},
};

std::string point(float range, float value) {
  return "<Control_point><Range>" + std::to_string(range) + "</Range><Value>" + std::to_string(value) +
         "</Value></Control_point>";
}

// Weights run straight from point to point and the end values hold beyond them: (-1, 1) and (0, 0)
// weigh 0.25 at input -0.25 and 0 at 0.5.
std::string tree_state(const char* path, const std::string& points) {
  return std::string("<State>") + anim_field(path) + "<Blend_time>0.25</Blend_time><Control_points>" + points +
         "</Control_points></State>";
}

std::string tree_action(const char* path, float start_min, float start_max, float end_min, float end_max) {
  return std::string("<Action>") + anim_field(path) + "<Start_range_min>" + std::to_string(start_min) +
         "</Start_range_min><Start_range_max>" + std::to_string(start_max) + "</Start_range_max><End_range_min>" +
         std::to_string(end_min) + "</End_range_min><End_range_max>" + std::to_string(end_max) +
         "</End_range_max><Time_variance>0.25</Time_variance><Cancel_range_min>-1</Cancel_range_min>"
         "<Cancel_range_max>1</Cancel_range_max><Always_cap>false</Always_cap><Speed_throttling>false</"
         "Speed_throttling>"
         "</Action>";
}

// Input -1..1, ramp 2 per second; "left" weighs 1 at -1, "centre" 1 at 0, "right" 1 at 1. "flick"
// fires when the input moves from around 0 to 0.8 or more within 0.25 s; "flack" the other way.
std::string tree_table() {
  return "<Blend_trees><Name><Filename>h\\tree.anim</Filename></Name><Control_input_low>-1</Control_input_low>"
         "<Control_input_high>1</Control_input_high><Ramp_speed>2</Ramp_speed><States>" +
         tree_state("h\\left.anim", point(-1, 1) + point(0, 0)) +
         tree_state("h\\centre.anim", point(-1, 0) + point(0, 1) + point(1, 0)) +
         tree_state("h\\right.anim", point(0, 0) + point(1, 1)) + "</States><Actions>" +
         tree_action("h\\flick.anim", -0.2f, 0.2f, 0.8f, 1.0f) + tree_action("h\\flack.anim", 0.8f, 1.0f, -0.2f, 0.2f) +
         "</Actions></Blend_trees>";
}

class anim_tree_test : public anim_controller_test {
 protected:
  // The base set-up has to come first, as load() relies on its temporary tables, clock and
  // controllers. "stand" names a plain clip and "crouch" the tree, so each test begins with the
  // tree in the base slot.
  void SetUp() override {
    anim_controller_test::SetUp();
    load(CLIPS, default_group(set_id("State", "stand", "h\\stand.anim") + set_id("State", "crouch", "h\\tree.anim")),
         "", tree_table());
    ASSERT_EQ(anim_blend_tree_count(), 1);
    ASSERT_EQ(anim_blend_tree_get(0)->action_count, 2);
    anim_controller_set_base_state(c_, 0.0f, id("crouch"), -1, -1, -1);
    frame();
  }
  anim_slot& tree() { return slot(ANIM_ID_BASE_SLOT); }
};

TEST_F(anim_tree_test, the_input_starts_at_0_and_ramps_to_its_target) {
  EXPECT_TRUE(tree().flags & ANIM_SLOT_BLEND_TREE);
  EXPECT_FLOAT_EQ(anim_controller_tree_input(ANIM_ID_BASE_SLOT, c_), 0.0f);
  anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 0.8f);
  // At 2 per second, 0.8 takes 0.4 s. Eleven frames of 33334 us reach about 0.733; the twelfth
  // would make 0.800016 and is stopped at the target.
  frames(11);
  EXPECT_LT(anim_controller_tree_input(ANIM_ID_BASE_SLOT, c_), 0.8f);
  frame();  // 0.4 s
  EXPECT_FLOAT_EQ(anim_controller_tree_input(ANIM_ID_BASE_SLOT, c_), 0.8f);
  frames(3);
  EXPECT_FLOAT_EQ(anim_controller_tree_input(ANIM_ID_BASE_SLOT, c_), 0.8f);
  anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 5.0f);  // clamped to the tree's high end
  EXPECT_FLOAT_EQ(tree().tree_target, 1.0f);
}

TEST_F(anim_tree_test, the_immediate_form_sets_the_state_weights_from_their_curves) {
  struct curve_case {
    float input;
    float left, centre, right;
  };
  const curve_case cases[] = {{-1.0f, 1.0f, 0.0f, 0.0f}, {-0.25f, 0.25f, 0.75f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.5f}};
  for (const curve_case& k : cases) {
    // Unlike the ramped form this needs no frame: input and weights are expected to be right as
    // soon as the call returns.
    anim_controller_tree_set_input_now(ANIM_ID_BASE_SLOT, c_, k.input);
    EXPECT_FLOAT_EQ(tree().tree_current, k.input);
    EXPECT_NEAR(tree().state_weights[0], k.left, 1e-5f) << k.input;
    EXPECT_NEAR(tree().state_weights[1], k.centre, 1e-5f) << k.input;
    EXPECT_NEAR(tree().state_weights[2], k.right, 1e-5f) << k.input;
  }
  // Equal weights: the first state is the dominant one.
  EXPECT_EQ(anim_controller_dominant_anim(ANIM_ID_BASE_SLOT, c_), row("h\\centre.anim"));
  // The last case left centre and right at 0.5 each; a frame carries these weights over to the
  // player's entries.
  frame();
  EXPECT_NEAR(target_weight("h\\centre.anim"), 0.5f, 1e-5f);
  EXPECT_NEAR(target_weight("h\\right.anim"), 0.5f, 1e-5f);
  EXPECT_NEAR(anim_get_length(ANIM_ID_BASE_SLOT, c_), 1.0f, 1e-5f);
  // Every state at 0: no dominant animation.
  for (float& w : tree().state_weights) w = 0.0f;
  EXPECT_EQ(anim_controller_dominant_anim(ANIM_ID_BASE_SLOT, c_), -1);
}

TEST_F(anim_tree_test, an_action_fires_only_when_the_input_crosses_within_its_time_variance) {
  struct crossing {
    int frames_between;  // frames spent outside both ranges
    bool fires;
  };
  // The target leaves the start range with 0.5 and enters the end range with 0.9. Nine frames
  // between are 0.3 s, over the 0.25 s allowed; five are 0.167 s. The miss runs first, as a flick
  // still in the player would upset the entry check.
  for (const crossing& k : {crossing{9, false}, crossing{5, true}}) {
    anim_controller_tree_set_input_now(ANIM_ID_BASE_SLOT, c_, 0.0f);
    // Clears flick's record, then one frame sees the input inside -0.2..0.2, so that each case
    // starts its timing afresh.
    tree().tree_actions[0] = anim_tree_action_entry{};
    frame();
    anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 0.5f);
    frames(k.frames_between);
    // After five frames the ramped input is only about 0.33 and a frame later 0.4, yet flick must
    // fire: the ranges are tested against the target, not the ramped value.
    anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 0.9f);
    frame();
    EXPECT_EQ((tree().tree_actions[0].flags & ANIM_TREE_ACTION_ACTIVE) != 0, k.fires) << k.frames_between;
    EXPECT_EQ(entry(lib("h\\flick.anim")) != nullptr, k.fires) << k.frames_between;
  }
}

TEST_F(anim_tree_test, a_later_action_fading_in_marks_the_earlier_one_ending) {
  anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 0.9f);
  frame();
  ASSERT_TRUE(tree().tree_actions[0].flags & ANIM_TREE_ACTION_ACTIVE);
  EXPECT_FALSE(tree().tree_actions[0].flags & ANIM_TREE_ACTION_ENDING);
  EXPECT_GT(tree().tree_actions[0].weight, 0.0f);
  // The target was at 0.9 for one frame, inside flack's start range, and 0 lies in its end range,
  // so flack starts well within its 0.25 s.
  anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c_, 0.0f);
  frame();
  ASSERT_TRUE(tree().tree_actions[1].flags & ANIM_TREE_ACTION_ACTIVE);
  EXPECT_TRUE(tree().tree_actions[0].flags & ANIM_TREE_ACTION_ENDING);
  float before = tree().tree_actions[0].weight;
  frame();
  EXPECT_LT(tree().tree_actions[0].weight, before);
  // Twelve frames after the input turned back, 0.4 s have passed: flick's 0.1 s blend-out is over,
  // while flack, a 1 s clip, still plays.
  frames(10);
  EXPECT_FALSE(tree().tree_actions[0].flags & ANIM_TREE_ACTION_ACTIVE);
  EXPECT_TRUE(tree().tree_actions[1].flags & ANIM_TREE_ACTION_ACTIVE);
}

TEST_F(anim_tree_test, the_tree_state_again_keeps_its_slot_and_another_state_leaves_the_tree) {
  anim_slot* base = c_->base_slot;
  anim_controller_set_base_state(c_, 0.2f, id("crouch"), 1000, -1, -1);
  EXPECT_EQ(c_->base_slot, base);
  anim_controller_set_base_state(c_, 0.2f, id("stand"), -1, -1, -1);
  EXPECT_NE(c_->base_slot, base);
  EXPECT_FALSE(c_->base_slot->flags & ANIM_SLOT_BLEND_TREE);
  // A tree is no library animation: it does not play as an action.
  int slots = c_->slot_count;
  // "crouch" resolves to the tree's path, so the action is refused with -1 and 990 finds no slot.
  EXPECT_EQ(anim_play_action(c_, id("crouch"), 990, 0, 1.0f, 1.0f), -1);
  EXPECT_EQ(anim_controller_find_slot(990, c_), -1);
  EXPECT_LE(c_->slot_count, slots + 1);
}

}  // namespace
