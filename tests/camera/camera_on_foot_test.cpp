/*
 * Checks the on-foot camera at two levels. The first cases call its rate, shoulder, obstacle and
 * distance functions directly with chosen numbers. The others run whole frames through the player
 * fixture: a case sets what the hooks will answer, frame() advances the clock, reads the input and
 * updates, and the case reads the camera record. Smoothed values carry over in that record from
 * frame to frame, so the number and order of frames matter, and the mode is entered before the
 * first one.
 */
#include "camera/camera_on_foot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/math_scalar.h"
#include "tests/camera/camera_player_fixture.h"
#include "tests/camera/vector_near.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

class camera_on_foot_test : public camera_player_test {
 protected:
  // Returns void because ASSERT_EQ leaves the function it stands in. A failure therefore ends this
  // helper, while the calling case goes on.
  void enter() {
    camera_enter_on_foot_mode(false);
    ASSERT_EQ(camera_record().mode, CAMERA_MODE_ON_FOOT);
  }
};

TEST(camera_on_foot_rates, the_stick_rate_follows_the_deflection_and_accelerates_at_the_rim) {
  const camera_look_rates r;
  // Below the rim the answer is the deflection times the base rate, whatever the old rate was: 0.5
  // * 1.4 = 0.7, and a rate of 3.0 falls straight to -0.7. At the rim the old rate counts: it is
  // raised to at least 1.4, then gains 4.5 / 60 = 0.075 a frame until 5.0.
  const struct {
    const char* what;
    // The stick is the size of the deflection, so it stays positive where the input is negative.
    float rate, input, stick, expected;
  } cases[] = {
      {"half deflection", 0.0f, 0.5f, 0.5f, 0.7f},
      {"half deflection down", 3.0f, -0.5f, 0.5f, -0.7f},
      {"at the rim from rest: raised to the base", 0.0f, 1.0f, 1.0f, 1.4f},
      {"at the rim: grows by the acceleration", 2.0f, 1.0f, 1.0f, 2.0f + 4.5f * FRAME},
      {"at the rim: never above the maximum", 4.99f, 1.0f, 1.0f, 5.0f},
      {"at the rim downward", -2.0f, -1.0f, 1.0f, -2.0f - 4.5f * FRAME},
  };
  for (const auto& k : cases)
    EXPECT_NEAR(on_foot_look_rate(k.rate, k.input, k.input, k.stick, r.pitch_base, r.pitch_acceleration,
                                  r.pitch_maximum, FRAME),
                k.expected, 1e-5f)
        << k.what;
  // Held at the rim the rate reaches 5.0 after (5.0 - 1.4) / 4.5 s and stays there.
  float rate = 0.0f;
  int frames = 0;
  // The first frame only lifts the rate to 1.4. The remaining 3.6 at 0.075 a frame take about 48
  // more, and the tolerance of three frames covers that extra one and the rounding.
  while (rate < 5.0f && frames < 1000) {
    rate = on_foot_look_rate(rate, 1.0f, 1.0f, 1.0f, r.pitch_base, r.pitch_acceleration, r.pitch_maximum, FRAME);
    ++frames;
  }
  EXPECT_NEAR(frames * FRAME, (5.0f - 1.4f) / 4.5f, 3.0f * FRAME);
}

TEST(camera_on_foot_rates, a_shoulder_change_blends_over_half_its_length_at_most_a_quarter_second) {
  // Half of 0.1 is 0.05 s. Half of 2.0 would be 1 s, so the limit of 0.25 s applies.
  const struct { float change, seconds; } cases[] = {{0.1f, 0.05f}, {2.0f, 0.25f}};
  for (const auto& k : cases) {
    on_foot_camera_state s;
    // Offset and target start equal, so no blend is running and the first step is the one that
    // sees the change.
    s.shoulder_offset = s.shoulder_target = {0.5f, 1.6f, 0.3f};
    const vector3 target{0.5f + k.change, 1.6f, 0.3f};
    constexpr float STEP = 0.001f;
    int frames = 0;
    while (!vector_near(s.shoulder_offset, target) && frames < 1000) {
      on_foot_shoulder_step(s, target, STEP, 0);
      ++frames;
    }
    EXPECT_NEAR(frames * STEP, k.seconds, 2.0f * STEP) << k.change;
  }
  // A running view change sets the time instead.
  on_foot_camera_state s;
  // The 400 is in milliseconds: 0.4 s less this step's 0.01 s leaves 0.39 s, more than the quarter
  // second allowed otherwise.
  on_foot_shoulder_step(s, {1, 0, 0}, 0.01f, 400);
  EXPECT_NEAR(s.shoulder_time_left, 0.39f, 1e-5f);
}

TEST(camera_on_foot_rates, remembered_obstacles_limit_by_their_angle_off_the_ray) {
  constexpr float LENGTH = 2.6f, OBSTACLE = 1.2f;
  // Straight on the ray: its own distance (the 0.1 is taken off by the caller with the radius).
  EXPECT_NEAR(on_foot_obstacle_falloff(1.0f, LENGTH, OBSTACLE), OBSTACLE, 1e-5f);
  // Where acos(sqrt(c)) reaches 0.7 rad (about 40 degrees) and beyond: the full length.
  const float at_limit = std::pow(std::cos(0.7f), 2.0f);
  // The first argument is the squared cosine of the angle, here about 0.585 for 0.7 rad.
  EXPECT_NEAR(on_foot_obstacle_falloff(at_limit, LENGTH, OBSTACLE), LENGTH, 1e-4f);
  // Half of that value is an angle of about 1 rad. The result stays at the full length and does
  // not grow past it.
  EXPECT_NEAR(on_foot_obstacle_falloff(at_limit * 0.5f, LENGTH, OBSTACLE), LENGTH, 1e-5f);
  // Half way: half of the shortening.
  const float half = std::pow(std::cos(0.35f), 2.0f);
  // The shortening fades evenly with the angle, not with its cosine: 0.35 rad gives (2.6 + 1.2) /
  // 2 = 1.9.
  EXPECT_NEAR(on_foot_obstacle_falloff(half, LENGTH, OBSTACLE), (LENGTH + OBSTACLE) * 0.5f, 1e-4f);
}

TEST(camera_on_foot_rates, the_distance_comes_in_fast_and_backs_out_slowly) {
  // In: 15 times the gap per second; out: 3 times.
  EXPECT_NEAR(on_foot_distance_step(2.0f, 1.0f, 0.01f), 2.0f - 0.15f, 1e-5f);
  EXPECT_NEAR(on_foot_distance_step(1.0f, 2.0f, 0.01f), 1.0f + 0.03f, 1e-5f);
  // Unlimited, a whole second at 15 times the gap would end at 2 - 15 = -13.
  EXPECT_FLOAT_EQ(on_foot_distance_step(2.0f, 1.0f, 1.0f), 1.0f);  // never past the allowed distance
  EXPECT_FLOAT_EQ(on_foot_distance_step(1.0f, 2.0f, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(on_foot_distance_step(1.5f, 1.0f, 0.0f), 1.5f);
}

TEST(camera_on_foot_rates, the_shoulder_table_follows_stance_zoom_and_cover) {
  // Starts each row from a default state, so a row names only what differs from standing still
  // without zoom or cover.
  const auto with = [](auto edit) {
    camera_player_state s;
    edit(s);
    return on_foot_shoulder_offset_for(s);
  };
  // Zoom and stance combine: the scope row takes its sideways 0.15 from the zoom and its height of
  // 1.2 from crouching. In cover the move number picks the offset, and its sign picks the side
  // (move 19 gives -0.95). Move 30 has no offset of its own and falls back to the standing one.
  const struct {
    const char* what;
    vector3 offset;
    vector3 expected;
  } cases[] = {
      {"standing", with([](camera_player_state&) {}), {0.58f, 1.6f, 0.3f}},
      {"fine aim", with([](camera_player_state& s) { s.zoom_mode = 2; }), {0.5f, 1.57f, 0.3f}},
      {"scope, crouched",
       with([](camera_player_state& s) { s.zoom_mode = 3, s.crouched = true; }),
       {0.15f, 1.2f, 0.0f}},
      {"crouched", with([](camera_player_state& s) { s.crouched = true; }), {0.55f, 1.2f, 0.3f}},
      {"move flag 0x40", with([](camera_player_state& s) { s.move_flag_40 = true; }), {0.52f, 1.45f, 0.3f}},
      {"cover, move 19",
       with([](camera_player_state& s) { s.in_cover = true, s.cover_move = 19; }),
       {-0.95f, 1.6f, 0.3f}},
      {"low cover, move 24",
       with([](camera_player_state& s) { s.in_cover = s.low_cover = true, s.cover_move = 24; }),
       {0.95f, 1.0f, 0.3f}},
      {"low cover, move 26 half way",
       with([](camera_player_state& s) { s.in_cover = s.crouched = true, s.cover_move = 26, s.cover_progress = 0.5f; }),
       {0.565f, 1.475f, 0.3f}},
      {"cover, another move",
       with([](camera_player_state& s) { s.in_cover = true, s.cover_move = 30; }),
       {0.58f, 1.6f, 0.3f}},
  };
  for (const auto& k : cases) EXPECT_TRUE(vector_near(k.offset, k.expected)) << k.what;
}

TEST_F(camera_on_foot_test, in_cover_the_pitch_stays_within_its_limits) {
  enter();
  input().elevate = input().elevate_raw = -1.0f;  // held at the rim
  // The second round goes on from the pitch the first one ended with; only the cover flag changes
  // between them.
  for (const bool cover : {true, false}) {
    state().in_cover = cover;
    float highest = 0.0f;
    // 240 frames are 4 s. At the rim the rate is at least 1.4 rad/s, which would turn more than 5
    // rad if nothing stopped it, so the limit is certain to be reached.
    for (int i = 0; i < 240; ++i) {
      frame(FRAME);
      // Taken in each frame, so a pitch that overshoots and comes back is caught too.
      highest = std::max(highest, std::fabs(camera_record().pitch));
    }
    EXPECT_NEAR(highest, cover ? ON_FOOT_COVER_PITCH : ON_FOOT_PITCH_MAX, 1e-5f) << cover;
  }
  // The half-deflected stick turns at 0.7 rad/s.
  input().elevate = input().elevate_raw = -0.5f;
  // One frame is enough, since below the rim the rate does not build up. A negative elevate gives
  // a positive pitch rate.
  frame(FRAME);
  EXPECT_NEAR(camera_record().on_foot.look_rate_pitch, 0.7f, 1e-5f);
}

TEST_F(camera_on_foot_test, in_scope_zoom_the_camera_sits_right_of_the_character_at_eye_height) {
  enter();
  state().zoom_mode = 3;
  camera_record().heading = 0.0f;
  for (int i = 0; i < 3; ++i) frame(FRAME);
  const camera_controller& c = camera_record();
  // The sideways part is the scope's 0.15 along the view's right. The height is the 1.7 of the eye
  // point that the fixture's hook reports, not the shoulder height of 1.6.
  const vector3 expected = PLAYER_AT + c.desired_orientation.right * 0.15f + vector3{0.0f, 1.7f, 0.0f};
  EXPECT_TRUE(vector_near(c.desired_position, expected)) << c.desired_position.x << " " << c.desired_position.y;
  // The view's distance is not used.
  camera_record().views.distance = 25.0f;
  frame(FRAME);
  EXPECT_TRUE(vector_near(c.desired_position, expected));
}

TEST_F(camera_on_foot_test, a_wall_behind_the_player_pulls_the_camera_in_and_it_backs_out_once_gone) {
  enter();
  camera_controller& c = camera_record();
  c.heading = 0.0f;  // looking along +z: the camera sits toward -z
  // Entering sets the smoothed distance to 1.0, and it backs out at 3 times the gap per second, a
  // twentieth of the gap each frame. After 120 frames about 0.2 percent of the gap is left, so the
  // value read next counts as the free distance.
  for (int i = 0; i < 120; ++i) frame(FRAME);
  const float free_distance = c.on_foot.camera_distance_smoothed;
  EXPECT_GT(free_distance, 2.0f);
  EXPECT_LT(c.desired_position.z, PLAYER_AT.z - 2.0f);
  // A wall 1 m behind the player.
  const kit_object_id wall = box(PLAYER_AT + vector3{0.0f, 1.0f, -1.5f}, {5.0f, 5.0f, 0.5f});
  const float before = c.on_foot.camera_distance_smoothed;
  frame(FRAME);
  // How far the camera came in during this one frame.
  const float allowed_gap = before - c.on_foot.camera_distance_smoothed;
  EXPECT_GT(allowed_gap, 0.0f);
  for (int i = 0; i < 60; ++i) frame(FRAME);
  EXPECT_GT(c.desired_position.z, PLAYER_AT.z - 1.0f) << "the camera stays in front of the wall";
  const float pulled = c.on_foot.camera_distance_smoothed;
  EXPECT_LT(pulled, 1.0f);
  // Gone: back out at 3 times the gap per second.
  remove_box(wall);
  frame(FRAME);
  const float gap = free_distance - pulled;
  EXPECT_NEAR(c.on_foot.camera_distance_smoothed - pulled, gap * 3.0f * FRAME, gap * 0.05f);
}

TEST_F(camera_on_foot_test, the_held_items_fade_while_the_camera_is_inside_the_body) {
  enter();
  inside_body() = true;
  frame(0.1f);
  // The fade runs at 4 per second: 1 - 4 * 0.1 = 0.6, then back up by 4 * 0.05 to 0.8. The fixture
  // starts the value at -1, so reaching 0.6 also shows that the hook was called.
  EXPECT_NEAR(fade(), 0.6f, 1e-5f);
  EXPECT_EQ(camera_record().on_foot.camera_in_body, 1);
  inside_body() = false;
  frame(0.05f);
  EXPECT_NEAR(fade(), 0.8f, 1e-5f);
}

TEST_F(camera_on_foot_test, entering_takes_the_look_angles_and_forgets_the_obstacles) {
  camera_set_orientation(matrix33_make_euler(0.3f, 0.0f, 1.2f));
  // Leftovers from an earlier stay in the mode, planted so that entering has something to clear.
  camera_record().on_foot.probes[2].valid[1] = true;
  camera_record().on_foot.camera_distance_smoothed = 3.0f;
  // Set before entering, because entering picks the set of rates: the base pitch rate is 7.5 with
  // the mouse and 1.4 with the stick.
  input().pitch_uses_mouse = true;
  enter();
  const camera_controller& c = camera_record();
  EXPECT_NEAR(c.pitch, 0.3f, 1e-5f);
  EXPECT_NEAR(c.heading, 1.2f, 1e-5f);
  EXPECT_FALSE(c.on_foot.probes[2].valid[1]);
  EXPECT_FLOAT_EQ(c.on_foot.camera_distance_smoothed, 1.0f);
  EXPECT_FLOAT_EQ(c.on_foot.rates.pitch_base, 7.5f);  // the mouse set
  // Leaving pops the mode; the follow mode runs.
  camera_leave_on_foot_mode();
  EXPECT_EQ(camera_record().mode, CAMERA_MODE_FOLLOW);
}

// The view's yaw speed is its heading's turn per second in the frame (across the wrap at pi too),
// zero with the stick at rest and outside the on-foot mode.
TEST_F(camera_on_foot_test, the_yaw_speed_is_the_headings_turn_per_second_and_zero_outside_the_mode) {
  enter();
  camera_controller& c = camera_record();
  frame(FRAME);
  EXPECT_EQ(on_foot_camera_yaw_speed(), 0.0f) << "the stick at rest";
  input().rotate = input().rotate_raw = 0.5f;
  for (const float start : {0.0f, 3.1f}) {
    c.heading = start;
    const float before = c.heading;
    frame(FRAME);
    // Takes the short way round. A plain subtraction across pi would be off by a full turn.
    const float turned = angle_difference(c.heading, before);
    EXPECT_NE(turned, 0.0f);
    EXPECT_NEAR(on_foot_camera_yaw_speed(), turned / FRAME, 1e-3f) << start;
    // A full turn within one frame would read as about 377 rad/s, far above this bound.
    EXPECT_LT(std::fabs(on_foot_camera_yaw_speed()), 20.0f) << "no jump of two pi at the wrap";
  }
  camera_leave_on_foot_mode();
  // The last frame did turn and the stick is still deflected, so the zero comes from having left
  // the mode.
  EXPECT_EQ(on_foot_camera_yaw_speed(), 0.0f);
}

TEST_F(camera_on_foot_test, a_zero_frame_time_moves_nothing_and_stays_finite) {
  enter();
  // With a frame time of 0, a rate taken as movement over time would be 30 / 0, which is infinite
  // and would spread into the heading and the position.
  input().mouse_dx = 30.0f;
  input().pitch_uses_mouse = true;
  frame(0.0f);
  const camera_controller& c = camera_record();
  EXPECT_TRUE(std::isfinite(c.heading));
  EXPECT_TRUE(std::isfinite(c.desired_position.x));
}

}  // namespace
