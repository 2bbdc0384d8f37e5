// Body turning and the look pose: no glances beyond the screen-size limit, the clamp of the stored
// yaw rate, heading requests taken over at "release movement", and a look target to the side
// turning the head through the look controller before the body.

#include "characters/human_look.h"

#include <cmath>

#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "tests/characters/human_movement_fixture.h"

namespace {

constexpr int RELEASE_FRAME = 10;
constexpr int BONES = 8;
float g_screen_size = 10.0f;
float screen_size(human*) { return g_screen_size; }
bool rendered(const human*) { return true; }

class human_look_test : public human_movement_test {
 protected:
  void SetUp() override {
    human_movement_test::SetUp();
    human_look_services_reset();
    human_look_services_get().screen_size = screen_size;
    human_look_services_get().has_render_instance = rendered;
  }
  void TearDown() override {
    human_look_services_reset();
    human_movement_test::TearDown();
  }
  // A set with a throw whose "release movement" marker comes at frame 10 (and one without it).
  void load_request_set() {
    std::vector<controller_clip> clips{{"m\\stand.anim"}, {"m\\throw.anim", 60}, {"m\\plain throw.anim", 60}};
    const std::string states = set_id("State", "stand", "m\\stand.anim");
    const std::string actions =
        set_id("Action", "equip", "m\\throw.anim") + set_id("Action", "unequip", "m\\plain throw.anim");
    load(clips, default_group(states, actions));
    const int marker = anim_marker_name_add("release movement");
    ASSERT_GE(anim_marker_add(lib("m\\throw.anim"), marker, RELEASE_FRAME), 0);
    anim_marker_names_resolve();
  }
  void steps(human* h, int n) {
    for (int i = 0; i < n; ++i) {
      frame();
      human_update_turn_in_place(h);
    }
  }
};

TEST_F(human_look_test, a_character_beyond_the_screen_size_limit_never_glances) {
  struct size_case {
    float size;
    bool glances;
    bool far;
  };
  for (const size_case& c : {size_case{40.0f, false, true}, size_case{30.5f, false, true}, size_case{30.0f, true, true},
                             size_case{25.0f, true, true}, size_case{10.0f, true, false}}) {
    human* h = make_npc(0x7101 + static_cast<int>(c.size * 2.0f));
    g_screen_size = c.size;
    for (int i = 0; i < 60; ++i) {
      advance_ms(33);
      human_update_look(h);
    }
    EXPECT_EQ(h->look.glance_runs > 0, c.glances) << c.size;
    EXPECT_EQ((h->look.flags & HUMAN_LOOK_FAR) != 0, c.far) << c.size;
    EXPECT_TRUE(h->look.flags & HUMAN_LOOK_POSE_SET_UP);
    if (!c.glances) {
      EXPECT_FLOAT_EQ(h->look.glance_direction.z, 1.0f);
      EXPECT_FLOAT_EQ(h->look.glance_target.z, 1.0f);
    }
  }
}

TEST_F(human_look_test, the_stored_yaw_rate_is_clamped_to_six_pi_and_the_body_is_turned_by_the_whole_yaw) {
  human* h = make_npc();
  const float dt = frame_time_step();
  human_apply_body_yaw(h, 1.0f);  // 30 rad/s at 30 frames per second
  EXPECT_NEAR(h->look.body_yaw_rate, HUMAN_LOOK_YAW_RATE_LIMIT, 1e-4f);
  EXPECT_NEAR(std::atan2(h->orientation.forward.x, h->orientation.forward.z), 1.0f, 1e-4f);
  EXPECT_NEAR(vector3_length(h->orientation.forward), 1.0f, 1e-5f);
  human_apply_body_yaw(h, -3.0f * dt);
  EXPECT_NEAR(h->look.body_yaw_rate, -3.0f, 1e-4f);
  human_apply_body_yaw(h, -2.0f);
  EXPECT_NEAR(h->look.body_yaw_rate, -HUMAN_LOOK_YAW_RATE_LIMIT, 1e-4f);
}

TEST_F(human_look_test, a_heading_request_stays_pending_until_its_action_reaches_release_movement) {
  load_request_set();
  human* thrower = animated(make_npc());
  const vector3 side{1.0f, 0.0f, 0.0f};
  // Without the marker the request stays pending as long as the action plays.
  ASSERT_GE(anim_play_action(c_, anim_action_from_name("unequip"), HUMAN_GROUP_HELD_ACTION, 0, 1.0f, 1.0f), 0);
  thrower->heading_request = human_heading_request{HUMAN_GROUP_HELD_ACTION, side, 2, 0.0f};
  thrower->human_flags[1] |= HUMAN_F1_THROW_TURN;
  steps(thrower, 20);
  EXPECT_EQ(thrower->heading_request.action_group, HUMAN_GROUP_HELD_ACTION);
  EXPECT_EQ(thrower->look.active_request_group, -1);
  EXPECT_TRUE(thrower->human_flags[1] & HUMAN_F1_THROW_TURN);
  anim_stop_action(HUMAN_GROUP_HELD_ACTION, c_, 0);
  frame();
  // With it, the request is taken over in the frame the marker passes.
  ASSERT_GE(anim_play_action(c_, anim_action_from_name("equip"), HUMAN_GROUP_HELD_ACTION, 0, 1.0f, 1.0f), 0);
  thrower->heading_request = human_heading_request{HUMAN_GROUP_HELD_ACTION, side, 2, 0.0f};
  int taken_at = -1;
  for (int i = 0; i < 30 && taken_at < 0; ++i) {
    steps(thrower, 1);
    if (thrower->heading_request.action_group == -1) taken_at = anim_controller_get_frame(HUMAN_GROUP_HELD_ACTION, c_);
  }
  ASSERT_GE(taken_at, RELEASE_FRAME);
  EXPECT_LE(taken_at, RELEASE_FRAME + 2);
  EXPECT_EQ(thrower->look.active_request_group, HUMAN_GROUP_HELD_ACTION);
  EXPECT_FLOAT_EQ(thrower->look.active_request_direction.x, 1.0f);
  EXPECT_EQ(thrower->heading_request.kind, 2);
  EXPECT_FALSE(thrower->human_flags[1] & HUMAN_F1_THROW_TURN);
  // A request whose action does not play is dropped, nothing taken over.
  thrower->look.active_request_group = -1;
  thrower->heading_request = human_heading_request{HUMAN_GROUP_LANDING, side, 2, 0.0f};
  human_update_turn_in_place(thrower);
  EXPECT_EQ(thrower->heading_request.action_group, -1);
  EXPECT_EQ(thrower->look.active_request_group, -1);
}

// A human whose look bones are a chain of a small rig.
class human_look_pose_test : public human_look_test {
 protected:
  void SetUp() override {
    human_look_test::SetUp();
    anim_lib_init();
    static const char* const bone_names[BONES] = {"root",   "pelvis", "spine", "spine1",
                                                  "spine2", "neck",   "head",  "r-eye"};
    rig_.bone_count = rig_.base_bone_count = BONES;
    for (int i = 0; i < BONES; ++i) {
      rig_.bones[i].name = bone_names[i];
      rig_.bones[i].parent = i - 1;
      rig_.bones[i].from_parent = {0.0f, i == 0 ? 1.0f : 0.1f, 0.0f};
      rig_.bones[i].bind = {0.0f, -1.0f - 0.1f * static_cast<float>(i), 0.0f};
    }
    player_ = anim_player_alloc(&rig_, -1);
    ASSERT_TRUE(anim_player_alloc_bones(player_));
    pose();
  }
  void TearDown() override {
    anim_lib_init();
    human_look_test::TearDown();
  }
  void pose() {
    matrix43 local[ANIM_POSE_MAX_BONES];
    ASSERT_EQ(anim_player_compute_pose(player_, local, nullptr, 0), BONES);
    anim_player_build_matrices(player_, local, nullptr, 0);
  }
  void frame(human* h) {
    advance_ms(33);
    human_update_look(h);
    anim_look_controller* look = human_look_controller_for_job(h);
    ASSERT_NE(look, nullptr);
    matrix43* model = nullptr;
    anim_player_get_model_matrices(player_, &model);
    anim_look_controller_run_dt(look, model, frame_time_step());
    pose();
  }
  bool head_modified() const {
    const anim_player_record* r = anim_player_resolve(player_);
    return r && (r->bone_states[6].flags & ANIM_BONE_MODIFIED) != 0;
  }
  anim_rig rig_;
  int player_ = -1;
};

TEST_F(human_look_pose_test, a_look_target_to_the_side_turns_the_head_and_only_past_the_limit_the_body) {
  human* h = make_npc();
  h->look.flags |= HUMAN_LOOK_ACTIVE;
  human_look_bind_player(h, player_);
  ASSERT_EQ(h->look.bones[4].bone, 6);
  const vector3 eye = human_posture_point(h);
  // 60 degrees to the right: the head turns, the body stays.
  human_set_look_target(eye + vector3{std::sin(1.05f), 0.0f, std::cos(1.05f)} * 10.0f, h, false, 0.0f);
  for (int i = 0; i < 30; ++i) frame(h);
  EXPECT_TRUE(head_modified());
  EXPECT_GT(h->look.controller.joints[4].yaw, 0.1f);
  EXPECT_FLOAT_EQ(h->orientation.forward.z, 1.0f);
  EXPECT_FLOAT_EQ(h->orientation.forward.x, 0.0f);
  // 150 degrees: past the body-turn limit, the body turns towards it.
  human_set_look_target(eye + vector3{std::sin(2.6f), 0.0f, std::cos(2.6f)} * 10.0f, h, false, 0.0f);
  frame(h);
  EXPECT_TRUE(h->look.turned);
  EXPECT_GT(h->orientation.forward.x, 0.0f);
  EXPECT_GT(h->look.body_yaw_rate, 0.0f);
  // The body eases round over several frames rather than snapping to the target in one.
  EXPECT_LT(std::atan2(h->orientation.forward.x, h->orientation.forward.z), 1.0f);
  // It stops once the target lies within the body-turn limit of a quarter turn.
  for (int i = 0; i < 30; ++i) frame(h);
  const float facing = std::atan2(h->orientation.forward.x, h->orientation.forward.z);
  EXPECT_GE(facing, 2.6f - 1.5707964f - 0.01f);
  EXPECT_LE(facing, 2.6f);
}

}  // namespace
