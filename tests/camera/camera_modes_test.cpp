/*
 * Drives the camera's mode stack and several of its modes through the one shared camera record,
 * which is cleared before and after each case. The stack cases write their entries straight into
 * the record, so an enter callback can run only from the push or pop under test. The mode cases
 * enter through a mode's own call, run camera_update and read the pose, field of view or current
 * mode back. The two turret step cases need no mode: they pass a value in and take the next one
 * back.
 */
#include "camera/camera_modes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/message.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "tests/camera/vector_near.h"

namespace {

class camera_modes_test : public ::testing::Test {
 protected:
  void SetUp() override { camera_record_clear(); }
  void TearDown() override { camera_record_clear(); }

  // Puts the stack as given (bottom first) without running any callback.
  static void stack(std::vector<int> modes) {
    camera_controller& c = camera_record();
    c.mode_stack_depth = 0;
    // The depth doubles as the write index, which is why it is zeroed first. The list has to fit
    // mode_stack; the longest one used here has 8 entries.
    for (int m : modes) c.mode_stack[c.mode_stack_depth++] = m;
    // The running mode mirrors the top entry, or is 0 with an empty stack. The cases check the
    // same rule after each push and pop.
    c.mode = modes.empty() ? 0 : modes.back();
  }
  static std::vector<int> stack() {
    const camera_controller& c = camera_record();
    return {c.mode_stack, c.mode_stack + c.mode_stack_depth};
  }
};

// Mode 1's enter sets the field of view to 45: it shows whether an enter ran.
TEST_F(camera_modes_test, push_and_pop_follow_the_stack_rules) {
  enum op { PUSH, POP };
  const struct {
    const char* what;
    std::vector<int> before;
    op action;
    int mode;
    std::vector<int> after;
    // About mode 1 only. Popping the last entry does run an enter, but mode 0's, so that row says
    // false.
    bool entered;
  } cases[] = {
      {"pushing the running mode", {5, 1}, PUSH, 1, {5, 1}, false},
      {"pushing a middle mode", {1, 5, 9}, PUSH, 1, {5, 9, 1}, true},
      {"pushing a new mode", {5}, PUSH, 1, {5, 1}, true},
      {"popping the last entry", {1}, POP, 1, {}, false},
      {"popping to mode 1", {1, 5}, POP, 5, {1}, true},
      {"popping a middle mode", {1, 5, 9}, POP, 5, {1, 9}, false},
      {"popping an absent mode", {1, 5}, POP, 9, {1, 5}, false},
      {"popping with an empty stack", {}, POP, 4, {}, false},
  };
  for (const auto& k : cases) {
    // SetUp clears once for the whole table, so without this a field of view of 45 would carry
    // over into the next row.
    camera_record_clear();
    stack(k.before);
    camera_controller& c = camera_record();
    c.flags = CAMERA_FLAG_BLEND;
    // Differs from 45, so finding 45 afterwards can only mean that mode 1's enter ran.
    c.desired_fov = 70.0f;
    if (k.action == PUSH)
      EXPECT_TRUE(camera_mode_push(k.mode)) << k.what;
    else
      camera_mode_pop(k.mode);
    EXPECT_EQ(stack(), k.after) << k.what;
    EXPECT_EQ(c.mode, k.after.empty() ? 0 : k.after.back()) << k.what;
    EXPECT_EQ(c.desired_fov == 45.0f, k.entered) << k.what;
    // A pop drops the blend flag whenever the stack had entries, even for an absent mode: {1, 5}
    // popping 9 keeps its stack but loses the flag. A push drops it unless the mode is already on
    // top. back() needs an entry, so a PUSH row must not start empty.
    const bool blend_cleared = k.action == POP ? !k.before.empty() : k.before.back() != k.mode;
    EXPECT_EQ((c.flags & CAMERA_FLAG_BLEND) == 0, blend_cleared) << k.what;
  }
}

TEST_F(camera_modes_test, popping_the_last_entry_runs_the_follow_modes_enter) {
  // The follow mode's enter puts the elevation back to its record's and drops the look input.
  follow_camera_settings_reset();
  stack({5});
  // Both values are planted after the stack is set, so they would survive if the pop only
  // shortened the stack.
  camera_record().follow.elevation = 9.0f;
  camera_record().follow.yaw_speed = 3.0f;
  camera_mode_pop(5);
  EXPECT_EQ(camera_record().mode, 0);
  EXPECT_EQ(camera_record().mode_stack_depth, 0);
  EXPECT_FLOAT_EQ(camera_record().follow.elevation, follow_camera_record(FOLLOW_SETTINGS_DEFAULT)->elevation);
  EXPECT_FLOAT_EQ(camera_record().follow.yaw_speed, 0.0f);
}

TEST_F(camera_modes_test, a_ninth_push_is_refused_with_a_message) {
  stack({0, 1, 2, 3, 4, 5, 6, 7});
  // Empties the message text first, so the search below cannot match something left from earlier.
  msg_clear();
  EXPECT_FALSE(camera_mode_push(8));
  EXPECT_NE(std::strstr(thread_scratch_text(), "stack is full"), nullptr) << thread_scratch_text();
  EXPECT_EQ(camera_record().mode_stack_depth, 8);
  EXPECT_TRUE(camera_mode_push(3));  // already in: moves to the top
  // Moving an entry leaves the depth at 8, which makes index 7 the top.
  EXPECT_EQ(camera_record().mode_stack[7], 3);
  EXPECT_FALSE(camera_mode_push(13));
  EXPECT_FALSE(camera_mode_push(-1));
}

TEST_F(camera_modes_test, the_animated_mode_follows_its_track_and_pops_itself_without_one) {
  camera_track_frame frame;
  // Radians here, degrees in the record: 1 * 180 / pi = 57.29578.
  frame.fov_radians = 1.0f;
  frame.position = {1, 2, 3};
  camera_animated_begin();
  camera_controller& c = camera_record();
  // The record holds a pointer to the local frame, so the frame has to live through each update
  // that reads it.
  c.anim_source = &frame;
  c.anim_offset_translation = {10, 0, 0};
  camera_update(0.1f);
  EXPECT_EQ(c.mode, CAMERA_MODE_ANIMATED);
  EXPECT_NEAR(c.fov, 57.2957763671875f, 1e-4f);
  EXPECT_TRUE(vector_near(c.position, vector3{11, 2, 3}));
  c.anim_source = nullptr;
  camera_update(0.1f);
  EXPECT_EQ(c.mode, 0);
  EXPECT_FALSE(camera_mode_is_active(CAMERA_MODE_ANIMATED));
}

TEST_F(camera_modes_test, the_turret_distance_grows_by_five_times_itself_a_second) {
  // At 240 frames a second the growth is close to its limit, 5 e^(5 t): 50 m at ln(10) / 5 s.
  constexpr float FRAME = 1.0f / 240.0f;
  float distance = camera_turret_distance_step(-1.0f, 5.0f, FRAME);
  EXPECT_FLOAT_EQ(distance, 5.0f);  // unset: starts at the aim distance
  int frames = 0;
  // Each step multiplies the distance by 1 + 5 / 240, so going from 5 to 50 takes about 112
  // frames, or 0.467 s against 0.4605 s in the limit. The cap of 1000 ends the loop if the
  // distance stops growing.
  while (distance < 50.0f && frames < 1000) {
    distance = camera_turret_distance_step(distance, 50.0f, FRAME);
    ++frames;
  }
  EXPECT_FLOAT_EQ(distance, 50.0f);
  EXPECT_NEAR(frames * FRAME, 0.46f, 0.01f);
  // Shrinking is limited the same way, and a frame time of 0 moves nothing.
  EXPECT_FLOAT_EQ(camera_turret_distance_step(50.0f, 5.0f, 0.1f), 25.0f);
  EXPECT_FLOAT_EQ(camera_turret_distance_step(50.0f, 5.0f, 0.0f), 50.0f);
}

TEST_F(camera_modes_test, the_turret_clearance_drops_fast_and_rises_slowly) {
  // The fraction is the goal and the rate limits the way to it. Row one: 1.0 - 5 * 0.1 = 0.5,
  // still above 0.2. Row two would also reach 0.5 but stops at 0.8.
  const struct {
    float clearance, fraction, frame_time, after;
  } cases[] = {
      {1.0f, 0.2f, 0.1f, 0.5f},   // down at 5 per second
      {1.0f, 0.8f, 0.1f, 0.8f},   // not below the fraction
      {0.2f, 1.0f, 0.1f, 0.3f},   // up at 1 per second
      {0.95f, 1.0f, 0.1f, 1.0f},  // not above the fraction
  };
  for (const auto& k : cases)
    EXPECT_NEAR(camera_turret_clearance_step(k.clearance, k.fraction, k.frame_time), k.after, 1e-5f) << k.clearance;
}

TEST_F(camera_modes_test, entering_and_leaving_the_turret_mode_blends) {
  camera_turret_enter(false);
  camera_controller& c = camera_record();
  EXPECT_EQ(c.mode, CAMERA_MODE_TURRET);
  // The unset value, which the distance step answers by starting at the aim distance.
  EXPECT_FLOAT_EQ(c.turret_distance, -1.0f);
  EXPECT_NE(c.flags & CAMERA_FLAG_BLEND, 0u);
  // No turret operated: the update leaves the mode.
  camera_update(0.1f);
  EXPECT_FALSE(camera_mode_is_active(CAMERA_MODE_TURRET));
  EXPECT_EQ(c.mode, 0);
}

TEST_F(camera_modes_test, the_external_hold_places_the_camera_and_keeps_it) {
  camera_external_hold({44, 38, -24}, 195.0f, 30.0f, 80.0f);
  camera_controller& c = camera_record();
  // Several updates, because a hold that lasted for one frame only would pass a single one.
  for (int i = 0; i < 3; ++i) camera_update(1.0f / 30.0f);
  EXPECT_EQ(c.mode, CAMERA_MODE_EXTERNAL);
  EXPECT_TRUE(vector_near(c.position, vector3{44, 38, -24}));
  EXPECT_FLOAT_EQ(c.fov, 80.0f);
  // Minus the sine of 30 degrees: a positive pitch argument looks down.
  EXPECT_NEAR(c.orientation.forward.y, -0.5f, 1e-5f);
  EXPECT_TRUE(matrix33_is_rotation(c.orientation));
}

}  // namespace
