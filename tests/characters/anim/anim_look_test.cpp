// The look controller: rest with the target ahead, a target behind spread over the chain with the
// residual, the spring at 30 and 60 frames per second, and joints without bones.

#include "characters/anim/anim_look.h"

#include <gtest/gtest.h>

#include <cmath>

#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"

namespace {

constexpr int BONES = 8;
constexpr float DT = 1.0f / 30.0f;

// A straight chain of eight bones up the y axis; joints 0-4 on bones 1-5, the others unused.
class anim_look_test : public ::testing::Test {
 protected:
  // Joints 5 and up keep their default bone, and the tests rely on those taking no part.
  void SetUp() override {
    anim_lib_init();
    static const char* const bone_names[BONES] = {"root",   "pelvis", "spine1", "spine2",
                                                  "spine3", "neck",   "head",   "eye"};
    rig_.bone_count = rig_.base_bone_count = BONES;
    for (int i = 0; i < BONES; ++i) {
      rig_.bones[i].name = bone_names[i];
      rig_.bones[i].parent = i - 1;
      rig_.bones[i].from_parent = {0.0f, i == 0 ? 1.0f : 0.1f, 0.0f};
      // The bind offset is the negated rest position in the model: bone 6 stands at 1.0 + 6 * 0.1
      // = 1.6, so its bind is -1.6.
      rig_.bones[i].bind = {0.0f, -1.0f - 0.1f * static_cast<float>(i), 0.0f};
    }
    player_ = anim_player_alloc(&rig_, -1);
    ASSERT_TRUE(anim_player_alloc_bones(player_));
    look_.player = player_;
    for (int j = 0; j <= 4; ++j) look_.joints[j].bone = j + 1;
    look_.joints[0].second_bone = 0;
    // The first frame() hands model() to the controller, so matrices must have been built before
    // any test starts.
    pose();
  }
  void TearDown() override { anim_lib_init(); }

  void pose() {
    matrix43 local[ANIM_POSE_MAX_BONES];
    ASSERT_EQ(anim_player_compute_pose(player_, local, nullptr, 0), BONES);
    anim_player_build_matrices(player_, local, nullptr, 0);
  }
  const matrix43* model() {
    matrix43* m = nullptr;
    anim_player_get_model_matrices(player_, &m);
    return m;
  }
  // The controller reads the matrices of the previous pose and the following pose() applies its
  // modifiers. Its turn therefore shows in model() as soon as frame() returns.
  void frame() {
    anim_look_controller_run_dt(&look_, model(), DT);
    pose();
  }

  anim_rig rig_;
  int player_ = -1;
  anim_look_controller look_;
};

TEST_F(anim_look_test, a_target_straight_ahead_comes_to_rest_and_adds_no_turn_until_it_moves) {
  frame();
  EXPECT_TRUE(look_.flags & ANIM_LOOK_TARGET_AHEAD);
  EXPECT_TRUE(look_.flags & ANIM_LOOK_AT_REST);
  // Held by value, because each later frame writes the model matrices again. Bone 5 carries joint
  // 4, the last joint in use.
  const matrix43 head = model()[5];
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(look_.flags & ANIM_LOOK_AT_REST);
  EXPECT_TRUE(matrix33_nearly_equal(model()[5].orientation, head.orientation, 1e-6f));
  EXPECT_TRUE(matrix33_nearly_equal(model()[5].orientation, matrix33{}, 1e-6f)) << "no turn was added";
  look_.target = {1.0f, 0.0f, 1.0f};
  frame();
  EXPECT_FALSE(look_.flags & (ANIM_LOOK_AT_REST | ANIM_LOOK_TARGET_AHEAD));
  // Two seconds at 30 frames per second, for the spring to settle at atan2(1, 1), about 0.785
  // radians.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(matrix33_get_heading(model()[5].orientation), std::atan2(1.0f, 1.0f), 0.02f)
      << "the chain turned the head to the target";
}

TEST_F(anim_look_test, a_target_behind_is_wrapped_and_spread_until_every_joint_meets_its_yaw_room) {
  look_.target = {0.001f, 0.0f, -1.0f};  // yaw just below pi
  frame();
  const float yaw = std::atan2(0.001f, -1.0f);
  float taken = 0.0f;
  for (int j = 0; j <= 4; ++j) {
    // This is the joint's goal and not its sprung yaw, so one frame is enough to check it.
    EXPECT_NEAR(look_.joints[j].target_yaw, anim_look_joint_table(j).yaw_max, 1e-4f) << "joint " << j;
    taken += look_.joints[j].target_yaw;
  }
  EXPECT_NEAR(look_.residual_yaw, yaw - taken, 1e-4f);
  look_.target = {-0.001f, 0.0f, -1.0f};  // just past pi: wrapped to the other side
  frame();
  // The yaw went from about +3.1406 to -3.1406. Every joint must change to its negative limit, and
  // the part left over changes sign with it.
  EXPECT_LT(look_.residual_yaw, 0.0f);
  for (int j = 0; j <= 4; ++j) EXPECT_NEAR(look_.joints[j].target_yaw, anim_look_joint_table(j).yaw_min, 1e-4f) << j;
}

TEST_F(anim_look_test, joints_without_a_bone_take_no_part_and_set_no_modifier) {
  look_.target = {1.0f, 0.5f, 1.0f};
  frame();
  const anim_player_record* r = anim_player_resolve(player_);
  ASSERT_NE(r, nullptr);
  for (int b = 0; b < BONES; ++b) {
    // Joints 0 to 4 drive bones 1 to 5. The root is only joint 0's second bone and must stay
    // unmodified, as must bones 6 and 7.
    const bool joint_bone = b >= 1 && b <= 5;
    EXPECT_EQ((r->bone_states[b].flags & ANIM_BONE_MODIFIED) != 0, joint_bone) << "bone " << b;
  }
  for (int j = 5; j < ANIM_LOOK_JOINTS; ++j) {
    EXPECT_EQ(look_.joints[j].target_yaw, 0.0f) << j;
    EXPECT_EQ(look_.joints[j].yaw, 0.0f) << j;
  }
}

TEST(anim_look_approach, reaches_its_target_without_overshoot_at_30_and_60_frames_per_second) {
  struct rate_case {
    float fps;
    bool approach_mode;
  };
  const rate_case cases[] = {{30.0f, false}, {60.0f, false}, {30.0f, true}, {60.0f, true}};
  for (const rate_case& c : cases) {
    const float dt = 1.0f / c.fps;
    for (float target : {1.0f, -0.3f, 0.02f}) {
      float x = 0.0f;
      float v = 0.0f;
      int frames = 0;
      // Leaves early only when x equals the target exactly; otherwise it gives up after 10
      // seconds, 300 or 600 frames, and the check below decides.
      for (; frames < 10 * static_cast<int>(c.fps) && x != target; ++frames) {
        x = anim_look_approach_dt(x, target, 9.424778f, &v, c.approach_mode, dt);
        ASSERT_LE(std::fabs(x), std::fabs(target) + 1e-5f) << c.fps << " fps, target " << target;
        // A product below zero would mean x had moved away from the target's side. With the check
        // above, x stays between 0 and the target for either sign.
        ASSERT_GE(x * target, 0.0f) << c.fps << " fps, target " << target;
      }
      EXPECT_NEAR(x, target, 1e-4f) << c.fps << " fps, target " << target;
    }
  }
  float v = 0.0f;
  EXPECT_EQ(anim_look_approach_dt(0.5f, 0.5f, 1.0f, &v, false, DT), 0.5f);
  EXPECT_EQ(anim_look_approach_dt(0.0f, 1.0f, 0.0f, &v, false, DT), 0.0f) << "no speed, no move";
}

}  // namespace
