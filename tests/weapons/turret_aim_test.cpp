// Turret aiming on a rig: the limits of the set points, the can-aim test against what the aim
// step reaches, the operator's aim error, the turning speeds, the pad's ramp, the return to rest and the turning sound.
#include "weapons/turret_aim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "camera/controls/control_presets.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "services/audio_services.h"
#include "tests/audio/named_sounds.h"
#include "tests/weapons/turret_fixture.h"
#include "weapons/weapon_tweaks.h"

namespace {

// One simulation step in seconds. At the 45 degrees per second of row "one" a step turns 45 *
// 0.017453 / 30 = 0.02618 rad, the figure the speed test expects.
constexpr float FRAME = 1.0f / 30.0f;
// Row "one" has a heading range of about 1 rad each way (57.29578 degrees), so the tests can state
// its limits directly in radians. Row "round" covers the full circle, where a heading has no end
// stop and has to wrap.
const std::string ROWS =
    turret_row("one",
               "<HFovPos>57.29578</HFovPos><HFovNeg>-57.29578</HFovNeg><VFovPos>45</VFovPos>"
               "<VFovNeg>-10</VFovNeg><HRotSpeed>45</HRotSpeed><VRotSpeed>45</VRotSpeed>"
               "<HRotMaxSpeedMul>3</HRotMaxSpeedMul><HRotMaxRampTime>0.3</HRotMaxRampTime>"
               "<Turning_loop_cue>turret_turn</Turning_loop_cue>") +
    turret_row("round",
               "<HFovPos>180</HFovPos><HFovNeg>-180</HFovNeg><VFovPos>30</VFovPos><VFovNeg>-30</VFovNeg>"
               "<HRotSpeed>90</HRotSpeed>");

// Loops started and not yet stopped. The two functions below stand in for the audio services, so a
// test can read 0 or 1 here instead of listening for a sound.
int g_loops = 0;
int start_loop(int, const vector3&) { return ++g_loops; }
void stop_loop(int) { --g_loops; }

class turret_aim_test : public turret_world_test {
 protected:
  named_sounds names_;  // the tables' sound names resolve
  void SetUp() override {
    turret_world_test::SetUp();
    load_rows(ROWS);
    game_clock_reset();
  }
  // A point 10 m from the top at the heading and elevation (radians) in the turret's frame.
  static vector3 point_at(turret* t, float yaw, float pitch) {
    // Zero yaw and pitch point along +z, positive yaw turns towards +x and positive pitch towards
    // +y. The offset is not rotated by the turret's orientation, so it matches the turret's frame
    // only while the turret stands unrotated. A yaw of 0.85 at pitch 0 gives about (7.51, 0, 6.60)
    // from the top.
    vector3 top;
    EXPECT_TRUE(turret_get_top_position(t, &top));
    return top + vector3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)} * 10.0f;
  }
};

}  // namespace

TEST_F(turret_aim_test, set_points_stay_within_the_limits_and_a_full_circle_wraps_through_pi) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig) << thread_scratch_text();
  // The heading is atan2(10, -1), about 1.67 rad, well past the 1 rad limit. The gun must settle
  // at 0.95, so the set point stops 0.05 rad short of the limit itself.
  t->aim_point = t->position + vector3{10.0f, 0.0f, -1.0f};  // beyond the right limit
  for (int i = 0; i < 120; ++i) turret_update_aim_over(t, FRAME);
  EXPECT_NEAR(t->rig->yaw, 0.95f, 1e-4f);
  EXPECT_FLOAT_EQ(t->rig->yaw_unwrapped, t->rig->yaw);

  turret* round = make("round", {5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(round && round->rig);
  // Both headings are set together because yaw is the wrapped angle and yaw_unwrapped the running
  // one. The target lies at -3.0, only 2 * pi - 6 = 0.28 rad away across pi but 6 rad away through
  // 0.
  round->rig->yaw = round->rig->yaw_unwrapped = 3.0f;
  round->aim_point = round->position + vector3{std::sin(-3.0f), 0.0f, std::cos(-3.0f)} * 10.0f;
  for (int i = 0; i < 30; ++i) turret_update_aim_over(round, FRAME);
  EXPECT_NEAR(std::fabs(round->rig->yaw), 3.0f, 0.05f);
  EXPECT_LT(round->rig->yaw, 0.0f);  // crossed pi, not back through 0
  // Going on from 3.0 across pi, the running angle ends at 2 * pi - 3 = 3.28 while the wrapped one
  // reads -3.0.
  EXPECT_NEAR(round->rig->yaw_unwrapped, 2.0f * PI - 3.0f, 0.05f);
}

// Checks two things for each direction: whether the can-aim test accepts it, and, if so, that
// repeated aim steps really bring the gun there. The pairs straddle the accepted range closely,
// for example 40 degrees up passes and 41 does not, although the row's limit is 45. A heading of
// 0.95 is refused even though the aim step can stand there, so the can-aim test is the stricter of
// the two.
TEST_F(turret_aim_test, can_aim_at_accepts_what_the_aim_step_reaches) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  struct {
    float yaw_deg, pitch_deg;
    bool accepted;
  } const cases[] = {
      {0.95f / 0.017453f, 0.0f, false},
      {0.85f / 0.017453f, 0.0f, true},
      {-0.85f / 0.017453f, 0.0f, true},
      {0.0f, 40.0f, true},
      {0.0f, 41.0f, false},
      {0.0f, -8.5f, true},
      {0.0f, -9.5f, false},
  };
  for (const auto& c : cases) {
    const float yaw = c.yaw_deg * 0.017453f, pitch = c.pitch_deg * 0.017453f;
    const vector3 point = point_at(t, yaw, pitch);
    EXPECT_EQ(turret_can_aim_at(t, point), c.accepted) << c.yaw_deg << " " << c.pitch_deg;
    if (!c.accepted) continue;
    // The aim step (from the base) reaches the accepted direction's angles.
    t->rig->yaw = t->rig->yaw_unwrapped = t->rig->pitch = 0.0f;
    // The can-aim test is given a point seen from the top, but the aim step measures from the
    // base. Moving the point by the offset between them keeps the direction the same; using it
    // unchanged would give slightly different angles.
    vector3 base, top;
    matrix33 o;
    turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &base, &o);
    ASSERT_TRUE(turret_get_top_position(t, &top));
    t->aim_point = base + (point - top);
    for (int i = 0; i < 200; ++i) turret_update_aim_over(t, FRAME);
    EXPECT_NEAR(t->rig->pitch, pitch, 0.02f) << c.pitch_deg;
    EXPECT_NEAR(t->rig->yaw, yaw, 0.02f) << c.yaw_deg;
  }
}

TEST_F(turret_aim_test, a_step_turns_at_the_row_speed_and_faster_for_large_errors) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  // An error of 0.3 turns by the plain step and 0.6 by 1.95 times that, about 0.051 rad. An error
  // of 0.01 is smaller than one step, so the gun must land on the target and not overshoot it.
  struct {
    float error, step;
  } const cases[] = {{0.3f, 0.02618f}, {0.6f, 0.02618f * 1.5f * 1.3f}, {0.01f, 0.01f}};
  for (const auto& c : cases) {
    t->rig->yaw = t->rig->yaw_unwrapped = t->rig->pitch = 0.0f;
    // Fast turning is a state kept in the flags between steps, so it is cleared to keep one case
    // from carrying it into the next.
    t->flags &= static_cast<uint8_t>(~TURRET_F_FAST_TURNING);
    vector3 base;
    matrix33 o;
    turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &base, &o);
    t->aim_point = base + vector3{std::sin(c.error), 0.0f, std::cos(c.error)} * 50.0f;
    turret_update_aim_over(t, FRAME);
    EXPECT_NEAR(t->rig->yaw, c.step, 1e-4f) << c.error;
  }
}

TEST_F(turret_aim_test, an_operators_aim_error_swings_the_gun_off_its_target_by_that_much) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  human* op = human_from_handle(create("npc", {0.0f, 0.0f, -1.0f}, zone_)->handle);
  ASSERT_NE(op, nullptr) << thread_scratch_text();
  t->operator_handle = op->handle;
  op->movement_state = HUMAN_ACTION_TURRET;
  vector3 base;
  matrix33 o;
  turret_rig_get_tag_transform(t, TURRET_TAG_BASE, &base, &o);
  // The target is straight ahead, so the angles the gun settles at are the errors themselves. The
  // zero pair shows that nothing else offsets the aim, and the others stay inside the row's
  // limits: -0.1 rad is about -5.7 degrees against -10.
  struct {
    float yaw, pitch;
  } const errors[] = {{0.0f, 0.0f}, {0.2f, -0.1f}, {-0.15f, 0.05f}};
  for (const auto& e : errors) {
    SCOPED_TRACE(testing::Message() << "aim error " << e.yaw << ", " << e.pitch);
    t->rig->yaw = t->rig->yaw_unwrapped = t->rig->pitch = 0.0f;
    op->aim_error_yaw = e.yaw;
    op->aim_error_pitch = e.pitch;
    t->aim_point = base + vector3{0.0f, 0.0f, 50.0f};  // straight ahead
    for (int i = 0; i < 60; ++i) turret_update_aim_over(t, FRAME);
    EXPECT_NEAR(t->rig->yaw, e.yaw, 1e-3f);
    EXPECT_NEAR(t->rig->pitch, e.pitch, 1e-3f);
  }
  // The operator was tied to the turret by setting the handle directly, so the link is undone the
  // same way before teardown.
  t->operator_handle = OBJECT_HANDLE_NONE;
}

TEST_F(turret_aim_test, a_pad_held_for_the_ramp_time_reaches_the_largest_multiplier) {
  if (control_camera_pitch_uses_mouse()) GTEST_SKIP() << "the bindings look with the mouse";
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  // Three steps of 0.1 s at full deflection add up to the row's ramp time of 0.3 s, which brings
  // the multiplier to the row's 3. The yaw motor then gets 45 * 0.017453 * 3, about 2.36 rad/s.
  for (int i = 0; i < 3; ++i) turret_apply_player_input_over(t, 1.0f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(t->yaw_speed_mul, 3.0f);
  EXPECT_FLOAT_EQ(t->rig->parts[1].velocity_motor.target, 45.0f * 0.017453f * 3.0f);
  // Half deflection drops the multiplier to 1 in a single step; it does not ramp back down.
  turret_apply_player_input_over(t, 0.5f, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(t->yaw_speed_mul, 1.0f);
}

TEST_F(turret_aim_test, after_the_operator_leaves_the_gun_returns_to_rest_slowly_and_for_ten_seconds_at_most) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  t->rig->yaw = t->rig->yaw_unwrapped = 0.5f;
  turret_detach_operator(t);
  ASSERT_TRUE(timestamp_valid(t->return_timer));
  float last = t->rig->yaw;
  int frames = 0;
  // 200 frames are about 6.7 s, less than the ten-second cap. A timer that ends inside this loop
  // therefore means the gun arrived, not that its time ran out. At 0.5 rad/s the way from 0.5 rad
  // takes about 1 s.
  for (; frames < 200 && timestamp_valid(t->return_timer); ++frames) {
    turret_update_aim_over(t, FRAME);
    EXPECT_LE(last - t->rig->yaw, 0.5f * FRAME + 1e-6f);
    last = t->rig->yaw;
    game_clock_advance(33333, 33333);
  }
  EXPECT_LT(frames, 200);
  EXPECT_LT(std::fabs(t->rig->yaw), 0.02f);

  // A return still running after 10 s ends where the turret is.
  t->rig->yaw = t->rig->yaw_unwrapped = 0.8f;
  turret_detach_operator(t);
  turret_update_aim_over(t, FRAME);
  // One step leaves most of the 0.8 rad still to go. The clock then jumps 10.001 s, so only the
  // time limit can end the return.
  game_clock_advance(10001000, 10001000);
  turret_update_aim_over(t, FRAME);
  EXPECT_FALSE(timestamp_valid(t->return_timer));
}

TEST_F(turret_aim_test, the_turning_sound_starts_at_the_tweak_speed_and_stops_below_three_quarters) {
  turret* t = make("one");
  ASSERT_TRUE(t && t->rig);
  g_loops = 0;
  audio_services_get().loop_play = start_loop;
  audio_services_get().loop_release = stop_loop;
  const float saved = g_weapon_tweaks.turret_turning_sound_min_delta;
  g_weapon_tweaks.turret_turning_sound_min_delta = 30.0f;
  const float threshold = 30.0f * 0.017453f * FRAME;
  // The order matters, since the sound has a gap between its start and stop speeds. A change of
  // 0.8 of the threshold keeps a loop running that is already on, though 0.99 was not enough to
  // start one; 0.74 is below three quarters and stops it.
  struct {
    float change;
    int loops;
  } const steps[] = {{threshold * 0.99f, 0}, {threshold, 1}, {threshold * 0.8f, 1}, {threshold * 0.74f, 0}};
  for (const auto& s : steps) {
    turret_update_turning_sound(t, s.change, FRAME);
    EXPECT_EQ(g_loops, s.loops) << s.change / threshold;
  }
  // The tweaks are global and outlive the test, so the old value is put back for the tests that
  // follow.
  g_weapon_tweaks.turret_turning_sound_min_delta = saved;
}
