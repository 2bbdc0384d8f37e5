// The automobile's drive-train parts on the demo car: the engine's RPM and torque with its limiter,
// the gear update, the braking override, steering with counter-steer and the extra downforce.
#include <cmath>

#include "platform/physics/kit_body.h"
#include "tests/vehicles/automobile/automobile_fixture.h"

namespace {

constexpr float MPH = 2.2369363f;  // mph per m/s

// Puts a settled demo car under each test and keeps pointers to its drive-train parts. The tests
// mostly set the body's velocity or a part's fields and then call that part directly, with no
// frame in between, so the wheel contacts from settling stay valid. The pointers belong to the
// built vehicle and would dangle if the car were streamed out. Each test has its own fixture
// object and car, so changed tuning values don't carry over.
class drive_train_test : public automobile_test {
 protected:
  void SetUp() override {
    automobile_test::SetUp();
    a_ = car();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the pointers
    // below without checking them.
    ASSERT_NE(a_, nullptr);
    frame(30);  // on its wheels
    i_ = a_->physics.instance;
    engine_ = static_cast<hk_custom_vehicle_engine*>(i_->engine());
    transmission_ = static_cast<hk_custom_vehicle_transmission*>(i_->transmission());
    steering_ = static_cast<hk_custom_vehicle_steering*>(i_->kit_vehicle_instance::steering());
  }
  // The chassis moving along its forward axis at `speed` m/s.
  void moving(float speed) { physkit_body_set_linear_velocity(a_->body, a_->orientation.forward * speed); }

  automobile* a_ = nullptr;
  hk_custom_vehicle_instance* i_ = nullptr;
  hk_custom_vehicle_engine* engine_ = nullptr;
  hk_custom_vehicle_transmission* transmission_ = nullptr;
  hk_custom_vehicle_steering* steering_ = nullptr;
};

// ---- engine ----

TEST(drive_train_engine, the_rpm_rises_and_falls_at_limited_rates_and_slows_near_its_target) {
  // Beyond 750 from the target the full rate applies; closer in, it shrinks with the gap. From
  // 2000 to 2500 it is 6000 x 500 / 750 = 4000 a second, or 40 in 0.01 s. The small dt of those
  // rows keeps a step from covering much of the gap.
  struct rpm_case {
    float current, target, dt, expect;
  };
  const rpm_case cases[] = {
      {2000.0f, 8000.0f, 0.1f, 2600.0f},           // rises at most 6000 a second
      {8000.0f, 2000.0f, 0.1f, 7700.0f},           // falls at most 3000 a second
      {2000.0f, 2500.0f, 0.01f, 2040.0f},          // within 750: 6000 x 500 / 750
      {2000.0f, 1700.0f, 0.01f, 1988.0f},          // falling within 750: 3000 x 300 / 750
      {2000.0f, 2000.0f + 1e-3f, 0.01f, 2000.0f},  // at the target
  };
  for (const rpm_case& c : cases)
    EXPECT_NEAR(hk_custom_vehicle_engine::approach_rpm(c.current, c.target, c.dt), c.expect, 0.01f)
        << c.current << " -> " << c.target;
}

TEST_F(drive_train_test, a_pedal_at_or_below_0_2_follows_the_speed_share_above_it_the_pedal) {
  kit_vehicle_filtered_input input;
  // The target lies between min_rpm and clutch_slip_rpm. A share of 0 gives the lower end and a
  // share of 1 the upper, whether the share comes from the pedal or from the speed.
  const float min = engine_->min_rpm, span = engine_->clutch_slip_rpm - engine_->min_rpm;
  struct pedal_case {
    float pedal, speed;
    float expect;
  };
  // The limit is in mph while the body's velocity is in m/s, so the rows divide by MPH. A pedal of
  // 0.1 at the full limit still gives the whole span, because the speed share counts there and not
  // the pedal.
  const float limit = i_->max_speed;
  const pedal_case cases[] = {
      {0.0f, 0.0f, min},
      {0.1f, 0.0f, min},
      {0.2f, limit / 2.0f / MPH, min + span * 0.5f},
      {0.1f, limit / MPH, min + span},
      {0.6f, 0.0f, min + 0.6f * span},
  };
  for (const pedal_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pedal << " at " << c.speed);
    moving(c.speed);
    input.accelerator = c.pedal;
    EXPECT_NEAR(engine_->target_rpm(*i_, input), c.expect, 1.0f);
  }
}

// The fade runs over 6 mph, from limit - 2 to limit + 4. At limit + 1 there are 3 of the 6 left,
// so full throttle gives what half throttle gives below the fade; at limit - 3 nothing is taken
// off yet.
TEST_F(drive_train_test, the_limiter_fades_the_drive_from_2_mph_below_the_limit_to_none_4_above) {
  kit_vehicle_filtered_input full, half;
  full.accelerator = 1.0f;
  half.accelerator = 0.5f;
  // The transmission's RPM is held fixed, so the torques compared below differ by pedal and
  // limiter and not by engine speed.
  i_->transmission_rpm = 3000.0f;
  const float limit = i_->max_speed;
  struct limit_case {
    float mph;
    const kit_vehicle_filtered_input* same_as;  // null: no drive at all (engine braking)
  };
  const limit_case cases[] = {
      {limit - 3.0f, &full}, {limit + 1.0f, &half}, {limit + 4.0f, nullptr}, {limit + 10.0f, nullptr}};
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.mph - limit);
    moving(c.mph / MPH);
    // torque() takes the RPM through a pointer and may change it, so the two calls each start from
    // a copy of their own.
    float rpm = 3000.0f, rpm_slow = 3000.0f;
    const float t = engine_->torque(*i_, full, &rpm);
    if (c.same_as) {
      // The reference is taken at 1 m/s, about 2.2 mph, far below where the limiter starts.
      moving(1.0f);
      EXPECT_NEAR(t, engine_->torque(*i_, *c.same_as, &rpm_slow), 0.01f);
    } else {
      EXPECT_LE(t, 0.0f) << "engine braking only";
    }
  }
}

TEST_F(drive_train_test, a_stopped_engine_gives_nothing_and_a_disabled_input_no_torque) {
  kit_vehicle_filtered_input input;
  input.accelerator = 1.0f;
  kit_vehicle_engine_output out;
  // The output starts with a non-zero RPM, so the zero afterwards shows that compute() resets it
  // for a stopped engine.
  out.rpm = 3000.0f;
  i_->control_flags &= ~AUTOMOBILE_ENGINE_RUNNING;
  engine_->compute(*i_, input, 0.1f, &out);
  EXPECT_EQ(out.rpm, 0.0f);
  EXPECT_EQ(out.torque, 0.0f);
  // The engine is set running again, so the zero torque below can only come from the disabled
  // input.
  i_->control_flags |= AUTOMOBILE_ENGINE_RUNNING | AUTOMOBILE_INPUT_DISABLED;
  float rpm = 3000.0f;
  EXPECT_EQ(engine_->torque(*i_, input, &rpm), 0.0f);
}

// ---- transmission ----

TEST_F(drive_train_test, up_shifts_wait_for_grip_ground_landing_and_forward_gears_and_down_shifts_do_not) {
  kit_vehicle_filtered_input input;
  const float dt = 0.1f;
  // Sets up a steady state in the given gear. It also resets the transmission's own target gear
  // and lockout, which would otherwise carry over from the previous step; the wheels are left
  // alone.
  auto gear_out = [&](int gear, float rpm, bool reversing) {
    kit_vehicle_transmission_output out;
    out.current_gear = out.target_gear = gear;
    out.transmission_rpm = rpm;
    out.reversing = reversing;
    transmission_->target_gear = static_cast<int8_t>(gear);
    transmission_->shift_lockout = 0.0f;
    return out;
  };
  // On the ground with grip, above the first up-shift RPM: up a gear, the clutch delayed.
  kit_vehicle_transmission_output out = gear_out(0, 5500.0f, false);
  a_->upshift_pending = 0;
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(transmission_->target_gear, 1);
  EXPECT_TRUE(out.delayed);
  EXPECT_FLOAT_EQ(out.clutch_countdown, transmission_->clutch_delay_pre_shift + transmission_->clutch_delay_time);
  EXPECT_EQ(a_->upshift_pending, 1);
  // A spinning wheel, reverse, a shift in progress: no up-shift.
  i_->wheel(2).forward_slip_velocity = 3.0f;
  out = gear_out(0, 5500.0f, false);
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(transmission_->target_gear, 0) << "slipping";
  i_->wheel(2).forward_slip_velocity = 0.0f;
  out = gear_out(0, 5500.0f, true);
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(transmission_->target_gear, 0) << "reversing";
  out = gear_out(0, 5500.0f, false);
  out.delayed = true;
  out.clutch_countdown = 1.0f;
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(transmission_->target_gear, 0) << "shifting";
  // No wheel on the ground: none, and none for 0.3 s after landing.
  kit_object_id touched[4];
  // No frame runs here to find the contacts again, so they are saved and put back by hand.
  for (int w = 0; w < 4; ++w) {
    touched[w] = i_->wheel(w).contact_body;
    i_->wheel(w).contact_body = KIT_NO_OBJECT;
  }
  out = gear_out(0, 5500.0f, false);
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(transmission_->target_gear, 0) << "airborne";
  EXPECT_FLOAT_EQ(transmission_->shift_lockout, 0.3f);
  for (int w = 0; w < 4; ++w) i_->wheel(w).contact_body = touched[w];
  int steps = 0;
  // The lockout of 0.3 falls by 0.1 a step, so the shift comes on the third or fourth update,
  // depending on rounding. gear_out is not called before this loop because it would clear the
  // lockout under test.
  for (; steps < 10 && transmission_->target_gear == 0; ++steps)
    transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_GE(steps, 3) << "landed: up again once 0.3 s have passed";
  EXPECT_LE(steps, 4);
  // Down-shifts are immediate, also in the middle of a shift.
  out = gear_out(2, transmission_->downshift_rpms[1] - 10.0f, false);
  // This is the same unfinished shift that blocked the up-shift earlier. Here the current gear
  // changes at once along with the target.
  out.delayed = true;
  out.clutch_countdown = 1.0f;
  transmission_->update_current_gear(*i_, input, dt, &out);
  EXPECT_EQ(out.current_gear, 1);
  EXPECT_EQ(transmission_->target_gear, 1);
}

// ---- brakes ----

TEST(drive_train_brakes, the_override_stops_the_rolling_within_the_pedal_share_of_the_wheel_maximum) {
  // At 0.1 m/s the formula gives 0.35 x 30 x 350 x 0.1 x 0.5 = 183.75, below the limit. At 5 m/s
  // it would give 9187.5, so the result is held at 1500 times the pedal. The sign is opposite to
  // the rolling.
  struct brake_case {
    float pedal, v;
    float expect;
  };
  // Radius 0.35, step 1/30, mass 1400 over 4 wheels: t = -0.35 x b x 30 x 350 x v x 0.5.
  const brake_case cases[] = {
      {1.0f, 0.0f, 0.0f},      // a car at rest gets nothing from the override
      {0.0f, 5.0f, 0.0f},      // no pedal
      {1.0f, 0.0005f, 0.0f},   // below 0.001 m/s
      {1.0f, 0.1f, -183.75f},  // within the wheel's maximum
      {1.0f, 5.0f, -1500.0f},  // clamped to - pedal x maximum
      {0.5f, -5.0f, 750.0f},   // backwards, the other way
  };
  for (const brake_case& c : cases)
    EXPECT_NEAR(drive_train_brake_torque(c.pedal, c.v, 0.35f, 1.0f / 30.0f, 1400.0f, 4, 1500.0f), c.expect, 0.01f)
        << c.pedal << " at " << c.v;
}

// ---- steering ----

TEST_F(drive_train_test, other_axles_counter_steer_fully_at_low_speed_and_not_at_high_and_reverse_fades_the_front) {
  steering_->countersteer_min_speed = 5.0f;
  steering_->countersteer_max_speed = 15.0f;
  // This lies well above the speeds in the table, so the speed scaling of the steering angle stays
  // out of the result.
  steering_->full_angle_speed = 100.0f;
  for (int w = 0; w < 4; ++w) steering_->wheel_steers[w] = true;
  kit_vehicle_filtered_input input;
  input.steering = 0.5f;
  struct counter_case {
    // k is the share left at that speed in either direction: 1 up to 5 m/s, 0 from 15 on and
    // linear between, so 10 m/s gives (15 - 10) / 10 = 0.5. Forwards it scales the rear wheels'
    // opposite angle; in reverse it scales the front wheels' angle and the rear keeps its full
    // one.
    float speed, k;
  };
  const counter_case cases[] = {{3.0f, 1.0f},  {5.0f, 1.0f},  {10.0f, 0.5f}, {15.0f, 0.0f},
                                {20.0f, 0.0f}, {-3.0f, 1.0f}, {-10.0f, 0.5f}};
  for (const counter_case& c : cases) {
    SCOPED_TRACE(c.speed);
    moving(c.speed);
    kit_vehicle_steering_output out;
    out.main_angle = 0.2f;
    steering_->compute(*i_, input, 1.0f / 30.0f, &out);
    // With a zero main angle each expected wheel angle would be zero too, and the comparison would
    // prove nothing.
    ASSERT_NE(out.main_angle, 0.0f);
    for (int w = 0; w < 4; ++w) {
      const bool front = a_->physics.wheel_axles[w] == 0;
      const float expect = c.speed > 0.0f ? (front ? out.main_angle : -out.main_angle * c.k)
                                          : (front ? out.main_angle * c.k : -out.main_angle);
      EXPECT_NEAR(out.wheel_angle[w], expect, 1e-5f) << w;
    }
  }
}

TEST_F(drive_train_test, the_steering_wheel_turns_with_limited_speed_toward_the_speed_scaled_target) {
  kit_vehicle_filtered_input input;
  input.steering = 1.0f;
  // The turning and return speeds are both 1 rad/s, and the damping angles are tiny, so the speed
  // limit decides the step.
  steering_->wheel_max_speed = steering_->wheel_max_return_speed = 1.0f;
  steering_->wheel_damp_angle = steering_->wheel_return_damp_angle = 0.01f;
  moving(0.0f);
  EXPECT_FLOAT_EQ(steering_->compute_main_angle(*i_, input, 0.1f), steering_->max_steering_angle);
  moving(steering_->full_angle_speed * 2.0f);
  // At twice full_angle_speed a quarter of the maximum angle is left, which fits the square of the
  // speed ratio: (1 / 2)^2 = 0.25.
  EXPECT_NEAR(steering_->compute_main_angle(*i_, input, 0.1f), steering_->max_steering_angle * 0.25f, 1e-4f);
  moving(0.0f);
  // The steering wheel starts without any velocity of its own, so one step of 0.1 s at 1 rad/s can
  // turn it by at most 0.1 rad.
  i_->steering_wheel_velocity = 0.0f;
  kit_vehicle_steering_output out;
  steering_->compute(*i_, input, 0.1f, &out);
  EXPECT_GT(out.main_angle, 0.0f);
  EXPECT_LE(out.main_angle, 0.1f + 1e-4f) << "at most 1 rad/s";
}

// ---- downforce ----

TEST_F(drive_train_test, the_extra_downforce_presses_only_while_every_wheel_touches) {
  hk_custom_vehicle_extra_downforce* down = i_->extra_downforce;
  ASSERT_NE(down, nullptr);
  down->extra_gravity = -20.0f;
  const float dt = 0.1f;
  physkit_body_set_linear_velocity(a_->body, vector3{});
  down->apply(physics_world_get(), dt);
  // The force acts as an added acceleration: -20 x 0.1 s changes the vertical velocity by -2 m/s
  // in one call.
  EXPECT_NEAR(physkit_body_get_linear_velocity(a_->body).y, -2.0f, 1e-3f);
  physkit_body_set_linear_velocity(a_->body, vector3{});
  const kit_object_id touched = i_->wheel(3).contact_body;
  // One wheel without contact is enough to stop the downforce for the whole car.
  i_->wheel(3).contact_body = KIT_NO_OBJECT;
  down->apply(physics_world_get(), dt);
  EXPECT_NEAR(physkit_body_get_linear_velocity(a_->body).y, 0.0f, 1e-5f);
  // With the contact restored each wheel touches again, so the unchanged velocity below is due to
  // the disabled flag alone.
  i_->wheel(3).contact_body = touched;
  down->set_enabled(false);
  down->apply(physics_world_get(), dt);
  EXPECT_NEAR(physkit_body_get_linear_velocity(a_->body).y, 0.0f, 1e-5f);
}

}  // namespace
