// The automobile's driving input under a driven clock: automatic reverse and its delays, the
// autobrake, a tank at rest, the shift cut, soft steering in reverse; the queries; and the steps
// around the physics step (speed cap, doors, overturn fire, horn, landing friction, contact bits).
#include <cmath>
#include <cstring>

#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "services/audio_services.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_state.h"

namespace {

// The tests write the chassis velocity straight to the body and then call the input functions or
// the pre and post steps themselves. Unless a test calls frame(), the physics world does not step
// in between, so the speed the code sees is the one just set and the expected numbers can be
// exact. The clock also stands still until advance_ms() or frame() moves it, which lets a test
// stop just short of a delay and then just past it.
class automobile_input_test : public automobile_test {
 protected:
  void SetUp() override {
    automobile_test::SetUp();
    a_ = car();
    ASSERT_NE(a_, nullptr);
    // One second of frames lets the car settle from its starting height of 0.6 onto its wheels;
    // the checks on wheel contact need that.
    frame(30);
    i_ = a_->physics.instance;
    // The autobrake speed and both delays are fixed here because the tests below calculate with
    // them: 3 m/s in the brake formula, and 1000 ms before a change of direction.
    i_->autobrake_speed = 3.0f;
    i_->forward_to_reverse_delay = 1000;
    i_->reverse_to_forward_delay = 1000;
  }
  void TearDown() override {
    // The hooks are not part of the fixture, so one set by a test would stay in place for the next
    // if it were not reset here.
    automobile_input_hooks_reset();
    automobile_test::TearDown();
  }
  // The chassis moving along its forward axis at `speed` m/s.
  void moving(float speed) { physkit_body_set_linear_velocity(a_->body, a_->orientation.forward * speed); }
  // The clock counts in microseconds, as the 33333 of a 1/30 s frame shows, so 1001 ms is passed
  // on as 1001000.
  static void advance_ms(int ms) { game_clock_advance(ms * 1000, ms * 1000); }

  automobile* a_ = nullptr;
  hk_custom_vehicle_instance* i_ = nullptr;
};

// The stages build on each other: the delay timers left by one request decide what the next one
// does, so they cannot be reordered or run alone.
TEST_F(automobile_input_test, drive_input_reverses_after_its_delays_and_autobrakes_without_input) {
  // At rest with no timers: -1 reverses at once.
  moving(0.0f);
  automobile_set_drive_input(a_, -1.0f);
  EXPECT_TRUE(automobile_reverse_engaged(a_));
  // Reverse is a state of its own with a positive throttle: an input of -1 gives throttle 1, never
  // -1.
  EXPECT_FLOAT_EQ(i_->throttle, 1.0f);
  EXPECT_FLOAT_EQ(i_->brake, 0.0f);
  // Rolling forward then stopped: -1 brakes until the forward-to-reverse delay has passed.
  automobile_set_drive_input(a_, 1.0f);
  EXPECT_FALSE(automobile_reverse_engaged(a_));
  moving(10.0f);
  automobile_set_drive_input(a_, -1.0f);
  EXPECT_FLOAT_EQ(i_->brake, 1.0f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.0f);
  moving(0.0f);
  automobile_set_drive_input(a_, -1.0f);
  // The car is at rest as in the first stage, but the clock has not moved since it was rolling
  // forward, so the delay still holds it on the brakes.
  EXPECT_FALSE(automobile_reverse_engaged(a_));
  EXPECT_FLOAT_EQ(i_->brake, 1.0f);
  // One millisecond past the 1000 ms forward-to-reverse delay.
  advance_ms(1001);
  automobile_set_drive_input(a_, -1.0f);
  EXPECT_TRUE(automobile_reverse_engaged(a_));
  EXPECT_FLOAT_EQ(i_->throttle, 1.0f);
  // Rolling backwards: a forward request brakes; then forward waits out its own delay.
  moving(-10.0f);
  automobile_set_drive_input(a_, 1.0f);
  EXPECT_FLOAT_EQ(i_->brake, 1.0f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.0f);
  moving(0.0f);
  automobile_set_drive_input(a_, 0.5f);
  // While forward is waiting, the brake takes the size of the request: 0.5 asked, 0.5 braked.
  EXPECT_FLOAT_EQ(i_->brake, 0.5f);
  // No input at 1 m/s: (3 - 0.95) / 3 x 0.7, with quick blocking.
  moving(1.0f);
  automobile_set_drive_input(a_, 0.0f);
  // The 3 is the autobrake speed from SetUp: 2.05 / 3 = 0.683, and x 0.7 gives the 0.478 that the
  // next line pins down as a plain number.
  EXPECT_NEAR(i_->brake, (3.0f - 0.95f) / 3.0f * 0.7f, 1e-3f);
  EXPECT_NEAR(i_->brake, 0.478f, 1e-3f);
  EXPECT_FLOAT_EQ(static_cast<hk_custom_vehicle_brakes*>(i_->brakes())->min_time_to_block, 1.0f);
  // Letting go of the input drops both waits, which brings back the state without timers that the
  // test began in.
  EXPECT_FALSE(timestamp_valid(i_->reverse_allowed_time));
  EXPECT_FALSE(timestamp_valid(i_->forward_allowed_time));
}

TEST_F(automobile_input_test, a_tank_without_input_holds_its_brakes_and_blocks_quickly_only_at_rest) {
  i_->control_flags |= AUTOMOBILE_TANK;
  auto* brakes = static_cast<hk_custom_vehicle_brakes*>(i_->brakes());
  // Both source values are set to 3, so whichever one applies can be told from the 1 of quick
  // blocking.
  brakes->row_min_time_to_block = brakes->ai_min_time_to_block = 3.0f;
  struct tank_case {
    float speed;
    float min_time_to_block;
  };
  // The speeds come in both signs because rest is judged by size, not direction: 0.05 m/s either
  // way still counts as rest, 2 m/s does not.
  for (const tank_case c : {tank_case{0.0f, 1.0f}, tank_case{0.05f, 1.0f}, tank_case{-0.05f, 1.0f},
                            tank_case{2.0f, 3.0f}, tank_case{-2.0f, 3.0f}}) {
    moving(c.speed);
    // Cleared for each case, so that the 1 checked below comes from this call and not from the
    // case before.
    i_->handbrake = 0;
    automobile_set_drive_input(a_, 0.0f);
    EXPECT_EQ(i_->handbrake, 1) << c.speed;
    // The tank's brake does not depend on speed: it is 0.7 at rest and at 2 m/s, where the car
    // without the flag had 0.478 at 1 m/s.
    EXPECT_FLOAT_EQ(i_->brake, 0.7f) << c.speed;
    EXPECT_FLOAT_EQ(i_->throttle, 0.0f) << c.speed;
    EXPECT_FLOAT_EQ(brakes->min_time_to_block, c.min_time_to_block) << c.speed;
  }
}

TEST_F(automobile_input_test, a_gear_change_cuts_the_throttle_and_input_lock_and_disable_hold) {
  kit_vehicle_transmission_output& t = i_->transmission_output();
  // A target gear that differs from the current one stands for a gear change in progress. The
  // throttle is then capped at 0.5, not scaled: 0.8 becomes 0.5, while 0.3 passes unchanged.
  t.current_gear = 0;
  t.target_gear = 1;
  automobile_raw_set_throttle(a_, 0.8f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.5f);
  automobile_raw_set_throttle(a_, 0.3f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.3f);
  // Rolling forward, so a forward request is throttle and not brake; it has to meet the same cap
  // as the raw setter.
  moving(10.0f);
  automobile_set_drive_input(a_, 0.8f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.5f);
  // Equal gears end the change, so the 1.7 below is held by the clamp to 1 and not by the cap of
  // 0.5.
  t.target_gear = 0;
  automobile_raw_set_throttle(a_, 1.7f);
  EXPECT_FLOAT_EQ(i_->throttle, 1.0f) << "clamped";
  // The input lock keeps every setter out; input disabled writes 0.
  timestamp_set(i_->input_lock_time, 500);
  automobile_raw_set_brake(a_, 0.4f);
  EXPECT_FLOAT_EQ(i_->brake, 0.0f);
  // Past the 500 ms lock, so the zeros below come from the disabled flag alone.
  advance_ms(501);
  i_->control_flags |= AUTOMOBILE_INPUT_DISABLED;
  automobile_raw_set_brake(a_, 0.4f);
  automobile_raw_set_handbrake(a_, true);
  automobile_raw_set_throttle(a_, 1.0f);
  EXPECT_FLOAT_EQ(i_->brake, 0.0f);
  EXPECT_EQ(i_->handbrake, 0);
  // The throttle was last set to 1 by the clamp check, so a 0 here means the disabled setter wrote
  // it and did not merely ignore the call.
  EXPECT_FLOAT_EQ(i_->throttle, 0.0f);
}

TEST_F(automobile_input_test, steering_is_negated_and_softened_while_reversing_fast) {
  // AI handling is off for these cases, because the end of the test shows that the softening is
  // skipped when it is on.
  automobile_set_ai_handling(a_, false, true);
  struct steer_case {
    float speed, input, expect;
  };
  // The expected values fit a factor that falls in a straight line from 1 at 10 m/s backwards to
  // 0.5 at 30: at 20 it is 0.75, and at 45 it stays 0.5. The last row drives forward, where only
  // the clamp applies: 2 becomes 1 and is then negated.
  const steer_case cases[] = {
      {0.0f, 0.6f, -0.6f},   {-10.0f, 0.6f, -0.6f}, {-20.0f, 1.0f, -0.75f},
      {-30.0f, 1.0f, -0.5f}, {-45.0f, -1.0f, 0.5f}, {5.0f, 2.0f, -1.0f},
  };
  for (const steer_case& c : cases) {
    moving(c.speed);
    automobile_set_steering_input(a_, c.input);
    EXPECT_NEAR(i_->steering, c.expect, 1e-4f) << c.speed << " " << c.input;
  }
  // The AI's steering is taken as it is, however fast it reverses.
  automobile_set_ai_handling(a_, true, true);
  moving(-30.0f);
  automobile_set_steering_input(a_, 1.0f);
  EXPECT_FLOAT_EQ(i_->steering, -1.0f);
}

TEST_F(automobile_input_test, queries_give_speeds_steering_and_wheels_and_nothing_without_physics) {
  moving(20.0f);
  // The result is a whole number with the fraction cut off, so 44.7 reads as 44 and not 45.
  EXPECT_EQ(automobile_get_speed_mph(a_), 44);  // 20 / 1609.3 x 3600 = 44.7
  EXPECT_NEAR(automobile_speed_mps(a_->handle), 20.0f, 1e-3f);
  EXPECT_NEAR(automobile_chassis_speed_squared(a_), 400.0f, 0.1f);
  EXPECT_TRUE(automobile_any_wheel_on_ground(a_));
  EXPECT_TRUE(automobile_has_handbrake_wheels(a_));
  // A negative reverse limit means the forward limit serves both ways, hence 30.
  automobile_set_speed_limits(a_, 30.0f, -1.0f);
  EXPECT_FLOAT_EQ(i_->max_reverse_speed, 30.0f);
  automobile_set_speed_limits(a_, 30.0f, 10.0f);
  EXPECT_FLOAT_EQ(i_->max_reverse_speed, 10.0f);
  // Only the flag is cleared; the body and the instance stay. The queries must therefore go by the
  // flag to answer 0.
  a_->physics_built = 0;
  EXPECT_EQ(automobile_get_speed_mph(a_), 0);
  EXPECT_FLOAT_EQ(automobile_speed_mps(a_->handle), 0.0f);
  EXPECT_FALSE(automobile_any_wheel_on_ground(a_));
  automobile_raw_set_brake(a_, 1.0f);
  a_->physics_built = 1;
  EXPECT_FLOAT_EQ(automobile_brake_input(a_->handle), i_->brake);
  EXPECT_FLOAT_EQ(automobile_brake_input(OBJECT_HANDLE_NONE), 0.0f);
}

TEST_F(automobile_input_test, a_car_nobody_drives_parks_with_its_brakes_on) {
  a_->start_engine(false);
  // Both are zeroed so that the parked values below can only come from the call.
  i_->handbrake = 0;
  i_->brake = 0.0f;
  automobile_update_default_input(a_);
  EXPECT_EQ(i_->handbrake, 1);
  EXPECT_FLOAT_EQ(i_->brake, 1.0f);
  EXPECT_FLOAT_EQ(i_->throttle, 0.0f);
  EXPECT_FALSE(a_->veh_flags & VEH_F_ENGINE_RUNNING) << "parked";
  // A stuck throttle drives on full with the horn.
  a_->veh_flags |= VEH_F_STUCK_THROTTLE;
  // Still nobody at the wheel: the flag wins over parking, so the handbrake set a moment ago is
  // let go and the throttle goes from 0 to 1.
  automobile_update_default_input(a_);
  EXPECT_FLOAT_EQ(i_->throttle, 1.0f);
  EXPECT_EQ(i_->handbrake, 0);
  EXPECT_TRUE(a_->veh_flags & VEH_F_HORN);
}

// ---- the steps ----

struct recorded {
  int door_calls = 0;
  bool doors_on = false;
  int horn_plays = 0, horn_releases = 0;
};
// The lambdas capture nothing and count here instead. The counts outlive a test, so a test that
// reads them resets them first.
recorded g_recorded;

TEST_F(automobile_input_test, the_speed_cap_and_the_doors_follow_the_chassis_speed) {
  g_recorded = recorded{};
  automobile_input_hooks& hooks = automobile_input_hooks_get();
  hooks.set_door_bodies_collide = [](automobile*, bool on) {
    ++g_recorded.door_calls;
    g_recorded.doors_on = on;
  };
  // 60 m/s is above the cap in both rounds, and the bonus is added to it: 40.2336 m/s first, then
  // 45.2336.
  for (const float bonus : {0.0f, 5.0f}) {
    i_->speed_cap_bonus = bonus;
    moving(60.0f);
    automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);
    const vector3 v = physkit_body_get_linear_velocity(a_->body);
    EXPECT_NEAR(std::sqrt(vector3_dot(v, v)), 40.2336f + bonus, 1e-3f) << bonus;
  }
  // The step ran twice at high speed but the hook was called once: the doors are switched when the
  // state changes, not on each frame.
  EXPECT_EQ(g_recorded.door_calls, 1) << "switched once at 6 mph";
  EXPECT_TRUE(g_recorded.doors_on);
  EXPECT_TRUE(a_->veh_flags & VEH_F_ROLLING_FAST);
  moving(2.0f);  // 4.5 mph
  automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_EQ(g_recorded.door_calls, 2);
  EXPECT_FALSE(g_recorded.doors_on);
  EXPECT_FALSE(a_->veh_flags & VEH_F_ROLLING_FAST);
}

TEST_F(automobile_input_test, a_swinging_door_collides_with_its_own_filter_from_6_mph_and_on_layer_53_below) {
  vehicle_part* door = nullptr;
  for (uint32_t i = 0; i < a_->model.part_count; ++i)
    if (std::strcmp(a_->model.parts[i].def->name, "Door_L") == 0) door = &a_->model.parts[i];
  ASSERT_NE(door, nullptr);
  // The door needs a body of its own before there is a filter to read; this test sets no door hook
  // and looks at that body directly.
  vehicle_part_make_dynamic(door, a_);
  ASSERT_NE(door->body, BODY_NONE);
  const uint32_t own_layer = collision_filter_layer(door->collision_filter);
  // If the door's own layer were 53 as well, the table below could not tell the two states apart.
  ASSERT_NE(own_layer, 53u);
  // Slow, fast and slow again, so the filter is seen changing in both directions; 1 and 2 m/s are
  // about 2.2 and 4.5 mph, both under the 6 mph limit.
  struct case_row {
    float speed;
    uint32_t layer;
  } const cases[] = {{1.0f, 53}, {60.0f, own_layer}, {2.0f, 53}};
  for (const case_row& c : cases) {
    moving(c.speed);
    automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);
    EXPECT_EQ(collision_filter_layer(physkit_body_get_filter_info(door->body)), c.layer) << c.speed;
  }
}

TEST_F(automobile_input_test, the_horn_plays_once_for_5000_ms_and_is_released) {
  g_recorded = recorded{};
  // The play count doubles as the returned sound number: the first play gives 1, which differs
  // from the -1 that horn_sound holds after the release.
  audio_services_get().horn_play = [](int, const vector3&, const vector3&) { return ++g_recorded.horn_plays; };
  audio_services_get().horn_release = [](int, int32_t ms) {
    EXPECT_EQ(ms, 100);
    ++g_recorded.horn_releases;
  };
  automobile_honk_horn(a_->handle);
  // A second honk while the horn is sounding starts no new sound.
  automobile_honk_horn(a_->handle);
  EXPECT_EQ(g_recorded.horn_plays, 1);
  EXPECT_TRUE(a_->veh_flags & VEH_F_HORN);
  EXPECT_TRUE(a_->veh_flags & VEH_F_HORN_PLAYING);
  // 4990 ms and then 20 more straddle the 5000 ms limit. The horn ends in the pre-physics step, so
  // each advance is followed by one.
  advance_ms(4990);
  automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_EQ(g_recorded.horn_releases, 0);
  advance_ms(20);
  automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_EQ(g_recorded.horn_releases, 1);
  EXPECT_FALSE(a_->veh_flags & VEH_F_HORN);
  EXPECT_EQ(a_->horn_sound, -1);
}

TEST_F(automobile_input_test, an_upside_down_car_at_rest_catches_fire_after_5000_ms) {
  matrix33 flipped;
  // Right and up are both negated, which is a half turn about the forward axis. Negating up alone
  // would give a mirror image and not a rotation.
  flipped.right = {-1.0f, 0.0f, 0.0f};
  flipped.up = {0.0f, -1.0f, 0.0f};
  flipped.forward = {0.0f, 0.0f, 1.0f};
  a_->set_transform(a_->position, flipped, false);
  moving(0.0f);
  physkit_body_activate(a_->body);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  // The first step only starts the timer; the fire comes from a later step that finds it run out,
  // at 4990 + 20 = 5010 ms here.
  ASSERT_TRUE(timestamp_valid(a_->overturned_time));
  advance_ms(4990);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_FALSE(a_->veh_flags & VEH_F_ON_FIRE);
  advance_ms(20);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_TRUE(a_->veh_flags & VEH_F_ON_FIRE);
  // A car on its wheels never starts the timer.
  automobile* b = car({10.0f, 0.6f, 0.0f});
  ASSERT_NE(b, nullptr);
  automobile_post_physics(b, AUTOMOBILE_TEST_FRAME);
  EXPECT_FALSE(timestamp_valid(b->overturned_time));
}

// These functions depend on their arguments alone, so no car or world is built. The ramp takes the
// starting friction, the elapsed time and the ramp time in ms: 0.2 + 0.8 x 500 / 1000 = 0.6.
TEST(automobile_landing, the_landing_ramp_and_tilt_friction) {
  // A ramp time of 0 (the tweak's start value) ends the ramp at once.
  EXPECT_FLOAT_EQ(automobile_landing_ramp(0.2f, 0, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(automobile_landing_ramp(0.2f, 50, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(automobile_landing_ramp(0.2f, 0, 1000.0f), 0.2f);
  EXPECT_FLOAT_EQ(automobile_landing_ramp(0.2f, 500, 1000.0f), 0.6f);
  EXPECT_FLOAT_EQ(automobile_landing_ramp(0.2f, 1000, 1000.0f), 1.0f);
  EXPECT_FLOAT_EQ(automobile_tilt_friction(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(automobile_tilt_friction(0.342f), 0.1f);
  // 0.55 lies midway between 0.1 and 1, and 0.421 midway between 0.342 and 0.5, which fits a
  // straight rise that reaches full friction at 0.5.
  EXPECT_NEAR(automobile_tilt_friction(0.421f), 0.55f, 1e-3f);
}

TEST_F(automobile_input_test, the_contact_bits_follow_the_wheels_that_touch) {
  physkit_body_activate(a_->body);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_TRUE(a_->veh_flags & VEH_F_EVERY_WHEEL_TOUCHES);
  EXPECT_TRUE(a_->veh_flags & VEH_F_MOST_WHEELS_TOUCH);
  EXPECT_FLOAT_EQ(kit_body_friction(a_->body), 0.03f);
  // Lifted clear of the ground: no wheel touches after the next step.
  a_->set_transform(a_->position + vector3{0.0f, 20.0f, 0.0f}, a_->orientation, false);
  // The physics step works on the body, so it is lifted along with the object. This comes second
  // because it takes the position the line above has just changed.
  physkit_body_set_transform(a_->body, a_->position, a_->orientation);
  // A whole frame and not just the post step: the wheels' contacts have to be found anew in the
  // physics step. One frame of falling is nothing against the 20 m lift.
  frame();
  EXPECT_FALSE(a_->veh_flags & VEH_F_EVERY_WHEEL_TOUCHES);
  EXPECT_FALSE(a_->veh_flags & VEH_F_MOST_WHEELS_TOUCH);
  EXPECT_TRUE(timestamp_valid(a_->airborne_time));
}

// The demo car with a player in the driver's seat (not the local player: nobody is run over).
class automobile_player_driver_test : public automobile_input_test {
 protected:
  void SetUp() override {
    automobile_input_test::SetUp();
    object* p = create("player", {30.0f, 0.0f, 30.0f}, zone_);
    ASSERT_NE(p, nullptr);
    // Skipping in SetUp also keeps the test body from running, so no test goes on without a
    // driver.
    if (p->type != OBJECT_TYPE_HUMAN || p->subtype != OBJECT_SUBTYPE_PLAYER)
      GTEST_SKIP() << "the world's player class is a stand-in here";
    // Only the handle makes the player the driver; the object itself stays where it was created,
    // 30 m off in x and z.
    a_->driver_handle = p->handle;
  }
  // The chassis sliding sideways at `speed` m/s.
  void sliding(float speed) { physkit_body_set_linear_velocity(a_->body, a_->orientation.right * speed); }
};

TEST_F(automobile_player_driver_test, a_handbrake_powerslide_fades_in_about_0_83_s_once_the_slide_slows) {
  // Pulled with the throttle on while sliding: full powerslide, the row's friction and power.
  i_->throttle = 1.0f;
  i_->handbrake = 1;
  sliding(5.0f);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_FLOAT_EQ(a_->powerslide_level, 1.0f);
  EXPECT_FLOAT_EQ(a_->powerslide_friction_factor, a_->info->powerslide_friction);
  EXPECT_FLOAT_EQ(i_->power_multiplier, a_->info->powerslide_power);
  // Held while still sliding fast: no fade.
  sliding(5.0f);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_FLOAT_EQ(a_->powerslide_level, 1.0f);
  // Below 3.5 m/s sideways it fades at 1.2 a second: 25 frames of 1/30 s (0.83 s) end it.
  int frames = 0;
  // Each frame takes 1.2 / 30 = 0.04 off the level, so 1 / 0.04 = 25 frames empty it. The limit of
  // 100 ends the loop if the fade never does.
  while (a_->powerslide_level > 0.0f && frames < 100) {
    sliding(3.0f);
    automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
    ++frames;
  }
  EXPECT_EQ(frames, 25);
  // With the level at 0 both factors are back at 1 and no longer change the friction or the power.
  EXPECT_FLOAT_EQ(a_->powerslide_friction_factor, 1.0f);
  EXPECT_FLOAT_EQ(i_->power_multiplier, 1.0f);
  // The handbrake still held does not start another one: only a fresh pull does.
  sliding(5.0f);
  automobile_post_physics(a_, AUTOMOBILE_TEST_FRAME);
  EXPECT_FLOAT_EQ(a_->powerslide_level, 0.0f);
}

TEST_F(automobile_player_driver_test, air_control_rolls_an_airborne_fast_car_toward_the_stick) {
  automobile_pre_physics(a_, AUTOMOBILE_TEST_FRAME);  // the frame time air control steps by
  const float max_velocity = a_->info->airsteerrollmaxvel;
  // A row with zeros here would make the expected roll 0 in all four cases, and the test would
  // pass without any air control.
  ASSERT_GT(max_velocity, 0.0f);
  ASSERT_GT(a_->info->airsteerrollmaxangle, 0.0f);
  // 6.5 / 30 = 0.217 of the top roll rate in one frame, so in the first case the step is the
  // smaller of the two and is what the car gets.
  const float step = 6.5f * AUTOMOBILE_TEST_FRAME * max_velocity;
  // Each row after the first changes one condition of it, so an unchanged roll has a single cause.
  // The speed limit of 45 (m/s)^2 is about 6.7 m/s: 10 passes, 6 does not.
  struct {
    bool airborne;
    float speed, steer;
    float roll_rate;  // expected about -forward
  } cases[] = {
      {true, 10.0f, 1.0f, std::fmin(step, max_velocity)},  // level: the target, by at most a step
      {true, 10.0f, 0.1f, 0.0f},                           // inside the dead zone: unchanged
      {false, 10.0f, 1.0f, 0.0f},                          // on the ground: unchanged
      {true, 6.0f, 1.0f, 0.0f},                            // 36 < 45 (m/s)^2: unchanged
  };
  for (const auto& c : cases) {
    // Starting from no spin, what is read back is the change made by this one call.
    physkit_body_set_angular_velocity(a_->body, vector3{});
    a_->airborne_time = timestamp{};
    // A valid airborne time is what marks the car as in the air; the line above leaves it invalid
    // for the case on the ground.
    if (c.airborne) timestamp_set(a_->airborne_time, 0);
    // The speed is written to the object's own velocity field and not to the body, because that is
    // the value air control has to go by here.
    a_->linear_velocity = a_->orientation.forward * c.speed;
    automobile_steer_signed_square(a_, c.steer, 0.0f);
    const vector3 w = physkit_body_get_angular_velocity(a_->body);
    EXPECT_NEAR(vector3_dot(w, a_->orientation.forward * -1.0f), c.roll_rate, 1e-4f) << c.airborne << " " << c.steer;
    EXPECT_NEAR(vector3_dot(w, a_->orientation.right), 0.0f, 1e-4f);
  }
}

}  // namespace
