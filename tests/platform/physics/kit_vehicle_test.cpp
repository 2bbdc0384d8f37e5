// The kit's raycast vehicle: a four-wheel test car (two axles, front wheels steer, rear wheels
// driven) on a kit floor and on a height field, built in memory.

#include "platform/physics/kit_vehicle.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/kit_action.h"
#include "platform/physics/kit_phantom.h"
#include "tests/platform/physics/kit_fixture.h"

// Named around the file-local namespace: the test binary compiles files in batches.
namespace kit_vehicle_tests {
namespace {

// Half extents of the chassis, used both for its box shape and for its inertia in car().
constexpr float HALF_X = 0.9f, HALF_Y = 0.35f, HALF_Z = 2.0f;
constexpr float MASS = 1200.0f;
constexpr float RADIUS = 0.35f;
// The travel is the farthest the wheel centre can hang below the hardpoint. Each cast is longer
// than that by the wheel radius, 0.3 + 0.35 = 0.65, so that it reaches the bottom of a fully
// hanging wheel.
constexpr float TRAVEL = 0.3f;
constexpr float STATIC_LENGTH = 0.2f;
constexpr float HARDPOINT_Y = -0.2f;
// The chassis height at which every suspension sits at its static length on a surface at y = 0.
constexpr float REST_Y = -HARDPOINT_Y + STATIC_LENGTH + RADIUS;

float dot(const kit_vec3& a, const kit_vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length_of(const kit_vec3& a, const kit_vec3& b) { return length({a.x - b.x, a.y - b.y, a.z - b.z}); }

// The game's orientation rows, as a game matrix holds them.
struct game_vector {
  float x, y, z;
};
struct game_matrix {
  game_vector right, up, forward;
};

// Owns the vehicles a test makes, while the tests work with plain pointers from car(). Such a
// pointer stays good until drop() or the end of the test.
class vehicle_test : public kit_test {
 protected:
  void TearDown() override {
    // A vehicle being destroyed takes itself out of its world and stops listening to the bodies
    // under its wheels, so this has to happen before the base fixture tears down.
    vehicles_.clear();
    kit_test::TearDown();
  }

  kit_object_id floor(kit_world* w, float friction = 1.0f) {
    // The box is 0.5 in half height, centred at y = -0.5 and without a convex radius, which puts
    // its top exactly at y = 0, the level the rest height is measured from.
    kit_body_info info = body_info(box({50.0f, 0.5f, 50.0f}, 0.0f), {0.0f, -0.5f, 0.0f}, KIT_MOTION_FIXED);
    info.friction = friction;
    return add(w, info);
  }

  // A flat or gently rolling field centred on the origin, its surface at about y = 0, 40 cells a
  // side. Long drives run on a flat one (Bullet's rays into a big box lose precision).
  kit_object_id field(kit_world* w, float bumps, float spacing = 2.0f) {
    const int side = 41;
    // The samples are kept in a member so that they outlive this call. x runs fastest: sample (i,
    // j) is at j * 41 + i, and a second field made in the same test writes over them.
    heights_.assign(size_t(side) * side, 0.0f);
    for (int j = 0; j < side; ++j) {
      for (int i = 0; i < side; ++i) heights_[size_t(j) * side + i] = bumps * std::sin(0.7f * i) * std::cos(0.5f * j);
    }
    kit_height_field_info info;
    info.width = side;
    info.depth = side;
    info.heights = heights_.data();
    info.scale = {spacing, 1.0f, spacing};
    // The field starts at its own first corner, so the body is shifted back by half of the 40
    // cells to centre it. The spacing of 10 used for long drives gives a field 400 across that
    // reaches 200 each way.
    const float half = 20.0f * spacing;
    kit_body_info body = body_info(keep(kit_shape_create_height_field(info)), {-half, 0.0f, -half}, KIT_MOTION_FIXED);
    body.friction = 1.0f;
    return add(w, body);
  }

  // The test car at a position, initialised and in the world; `tune` runs before init.
  template <class F>
  kit_vehicle_instance* car(kit_world* w, kit_vec3 position, F&& tune) {
    kit_body_info info = body_info(box({HALF_X, HALF_Y, HALF_Z}, 0.05f), position);
    info.mass = MASS;
    // The moments are those of a solid box given by half extents, mass / 3 times the sum of two
    // squares: 400 * (0.1225 + 4) = 1649 about x, 1924 about y and 373 about z.
    info.inertia = kit_matrix3{};
    info.inertia.column[0] = {MASS / 3.0f * (HALF_Y * HALF_Y + HALF_Z * HALF_Z), 0.0f, 0.0f};
    info.inertia.column[1] = {0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Z * HALF_Z), 0.0f};
    info.inertia.column[2] = {0.0f, 0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Y * HALF_Y)};
    info.friction = 0.3f;
    info.solver_deactivation = KIT_DEACTIVATION_OFF;
    kit_object_id chassis = add(w, info);
    auto v = std::make_unique<kit_vehicle_instance>(chassis);
    kit_vehicle_data& d = v->data();
    d.wheel_count = 4;
    d.axle_count = 2;
    // These casts hold because a new vehicle comes with the default stages. The settings are
    // written to those objects, so a tune function that puts in another stage has to copy them
    // across or do without them.
    auto* suspension = static_cast<kit_vehicle_default_suspension*>(v->suspension());
    auto* steering = static_cast<kit_vehicle_default_steering*>(v->steering());
    auto* transmission = static_cast<kit_vehicle_default_transmission*>(v->transmission());
    auto* brakes = static_cast<kit_vehicle_default_brakes*>(v->brakes());
    for (int i = 0; i < 4; ++i) {
      // Wheels 0 and 1 are the front axle and steer, 2 and 3 the rear axle, which is driven and
      // held by the handbrake. Even wheels are on the +x side. The rear torque ratios of 0.5 add
      // up to the whole torque.
      const bool front = i < 2;
      d.wheels[i].radius = RADIUS;
      d.wheels[i].axle = front ? 0 : 1;
      suspension->lines[i].hardpoint = {i % 2 ? -0.8f : 0.8f, HARDPOINT_Y, front ? 1.4f : -1.4f};
      suspension->lines[i].length = TRAVEL;
      suspension->springs[i].static_length = STATIC_LENGTH;
      suspension->springs[i].damping_compression = 5.0f;
      suspension->springs[i].damping_relaxation = 5.0f;
      steering->wheel_steers[i] = front;
      transmission->wheel_torque_ratio[i] = front ? 0.0f : 0.5f;
      brakes->wheels[i].handbrake = !front;
    }
    brakes->min_time_to_block = 0.5f;
    // Tuning comes after the standard settings, so it can override them, and before init, which
    // checks the data and works out what depends on it.
    tune(*v);
    // The function returns a value, and the ASSERT macros need a void one, so a failure here is
    // recorded and the vehicle is still returned.
    EXPECT_TRUE(v->init()) << kit_last_error();
    EXPECT_TRUE(kit_world_add_action(w, v.get())) << kit_last_error();
    // The vector holds owning pointers, so its growth doesn't move the vehicles and pointers given
    // out earlier remain good.
    vehicles_.push_back(std::move(v));
    return vehicles_.back().get();
  }
  kit_vehicle_instance* car(kit_world* w, kit_vec3 position) {
    return car(w, position, [](kit_vehicle_instance&) {});
  }

  // Drives a car for a number of steps with the pedal and steering, calling `watch` after each.
  template <class F>
  static void drive(kit_world* w, kit_vehicle_instance* v, int steps, float pedal, float steer, F&& watch) {
    // The inputs are set once before the first step. They stay in force after the function
    // returns, for any later run, and `watch` may change them on the way, as the braking test does
    // to let go of the pedal.
    v->device_status().y = pedal;
    v->device_status().x = steer;
    for (int i = 0; i < steps; ++i) {
      // The assertion leaves this function alone and not the test that called it, so the checks
      // after a failed drive still run.
      ASSERT_TRUE(kit_world_step(w, STEP)) << kit_last_error();
      watch();
    }
  }
  static void drive(kit_world* w, kit_vehicle_instance* v, int steps, float pedal, float steer) {
    drive(w, v, steps, pedal, steer, [] {});
  }

  // The vehicle must be one this fixture still owns: for any other, find gives the end of the
  // vector, which may not be erased.
  void drop(kit_vehicle_instance* v) { vehicles_.erase(find(v)); }

 private:
  std::vector<std::unique_ptr<kit_vehicle_instance>>::iterator find(kit_vehicle_instance* v) {
    for (auto it = vehicles_.begin(); it != vehicles_.end(); ++it)
      if (it->get() == v) return it;
    return vehicles_.end();
  }
  std::vector<std::unique_ptr<kit_vehicle_instance>> vehicles_;
  std::vector<float> heights_;
};

// ---- data and signs ----

TEST_F(vehicle_test, chassis_columns_follow_the_automobile_sign_convention) {
  kit_vehicle_data data;
  // The game's upright frame facing +z: its right row is up x forward.
  game_matrix game{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  kit_rotation rows = kit_rotation_from_matrix33(game);
  // With forward along z and up along y, forward x up is -x. So up and forward agree with the
  // game's rows while the right column points the opposite way.
  EXPECT_EQ(dot(data.chassis_up, rows.column[1]), 1.0f);
  EXPECT_EQ(dot(data.chassis_forward, rows.column[2]), 1.0f);
  EXPECT_EQ(dot(data.chassis_right, rows.column[0]), -1.0f) << "the kit's right is the game's left";

  kit_world* w = world();
  kit_vehicle_instance* v = car(w, {0.0f, 2.0f, 0.0f});
  EXPECT_EQ(dot(v->wheel(0).spin_axis, data.chassis_right), 1.0f);
  // A right column along the game's right row is refused.
  v->data().chassis_right = {1.0f, 0.0f, 0.0f};
  EXPECT_FALSE(v->reinit_data());
  // Looking for the rule in the message shows that the vehicle was refused over the handedness and
  // not for some other reason. The failed call also leaves it uninitialised, though it was ready
  // before.
  EXPECT_NE(std::string(kit_last_error()).find("forward x up"), std::string::npos);
  EXPECT_FALSE(v->initialised());
}

TEST_F(vehicle_test, init_refuses_bad_data) {
  kit_world* w = world();
  struct bad_case {
    const char* name;
    void (*spoil)(kit_vehicle_data&);
  };
  // The entries are lambdas without captures, so they fit a plain function pointer. With two axles
  // the valid indices are 0 and 1, which makes 2 the first wrong one. The counts 3 and 1 still add
  // up to four wheels, but the wheels themselves name two for each axle.
  const bad_case cases[] = {
      {"no wheels", [](kit_vehicle_data& d) { d.wheel_count = 0; }},
      {"17 wheels", [](kit_vehicle_data& d) { d.wheel_count = 17; }},
      {"axle out of range", [](kit_vehicle_data& d) { d.wheels[3].axle = 2; }},
      {"zero radius", [](kit_vehicle_data& d) { d.wheels[1].radius = 0.0f; }},
      {"zero unit inertia", [](kit_vehicle_data& d) { d.chassis_unit_inertia_yaw = 0.0f; }},
      {"axle counts disagree", [](kit_vehicle_data& d) { d.wheels_per_axle[0] = 3, d.wheels_per_axle[1] = 1; }},
      {"columns not unit",
       [](kit_vehicle_data& d) {
         d.chassis_up = {0.0f, 2.0f, 0.0f};
       }},
  };
  for (const bad_case& c : cases) {
    // Each case gets a new car that init has accepted, so the refusal comes from the one thing
    // spoiled and not from an earlier case.
    kit_vehicle_instance* v = car(w, {0.0f, 2.0f, 0.0f});
    c.spoil(v->data());
    EXPECT_FALSE(v->reinit_data()) << c.name;
    EXPECT_STRNE(kit_last_error(), "") << c.name;
  }
}

// ---- resting ----

TEST_F(vehicle_test, settles_at_static_length_on_a_floor_and_a_height_field) {
  for (bool height_field : {false, true}) {
    SCOPED_TRACE(height_field ? "height field" : "floor");
    kit_world* w = world();
    kit_object_id ground = height_field ? field(w, 0.0f) : floor(w);
    // Starting 0.3 above the rest height makes the car drop and settle, so the springs have to
    // find the static length instead of starting at it.
    kit_vehicle_instance* v = car(w, {0.0f, REST_Y + 0.3f, 0.0f});
    run(w, 240);
    for (int i = 0; i < 4; ++i) {
      const kit_vehicle_wheel_info& wheel = v->wheel(i);
      EXPECT_EQ(wheel.contact_body, ground) << i;
      EXPECT_NEAR(wheel.contact_normal.y, 1.0f, 1e-4f) << i;
      EXPECT_NEAR(wheel.suspension_length, STATIC_LENGTH, 0.01f) << i;
      const float fraction = v->collision_output(i).fraction;
      // The fraction is measured along the whole cast, wheel radius included. At rest it is (0.2 +
      // 0.35) / (0.3 + 0.35) = 0.55 / 0.65, about 0.846.
      EXPECT_NEAR(fraction, (STATIC_LENGTH + RADIUS) / (TRAVEL + RADIUS), 0.02f) << i;
      if (height_field) {
        EXPECT_NE(wheel.contact_shape_key, KIT_KEY_NONE) << i;
      }
    }
    EXPECT_NEAR(kit_body_position(v->chassis()).y, REST_Y, 0.01f);
  }
}

TEST_F(vehicle_test, a_wheel_over_a_drop_reports_no_body_and_full_length) {
  // Without gravity the car stays at its starting height for the one step, so what the casts see
  // follows from the layout alone: the ledge spans z = 0.8 to 2.0, under the front wheels at 1.4
  // and clear of the rear ones at -1.4.
  kit_world* w = world(weightless());
  // A ledge under the front axle only.
  kit_body_info ledge = body_info(box({2.0f, 0.5f, 0.6f}, 0.0f), {0.0f, -0.5f, 1.4f}, KIT_MOTION_FIXED);
  kit_object_id under = add(w, ledge);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
  run(w, 1);
  for (int i = 0; i < 4; ++i) {
    const kit_vehicle_wheel_info& wheel = v->wheel(i);
    if (i < 2) {
      EXPECT_EQ(wheel.contact_body, under) << i;
      continue;
    }

    EXPECT_EQ(wheel.contact_body, KIT_NO_OBJECT) << i;
    // The length and the fraction are compared exactly: a cast that hits nothing is expected to
    // give the limits themselves, not values near them.
    EXPECT_EQ(wheel.suspension_length, TRAVEL) << i;
    EXPECT_EQ(v->collision_output(i).fraction, 1.0f) << i;
    EXPECT_NEAR(v->collision_output(i).contact_point.y, wheel.ray_end.y, 1e-5f) << i;
  }
}

// ---- the stages ----

std::vector<std::string>* stage_log = nullptr;
void note(const char* stage) {
  if (stage_log) stage_log->push_back(stage);
}

// This and the stages below write their name and then call the default they derive from, so the
// car drives as usual while the order of the calls is recorded.
struct logging_driver_input : kit_vehicle_default_analog_driver_input {
  void compute_filtered_input(kit_vehicle_instance& v, float dt, kit_vehicle_filtered_input* out) override {
    note("driver input");
    kit_vehicle_default_analog_driver_input::compute_filtered_input(v, dt, out);
  }
};
struct logging_steering : kit_vehicle_default_steering {
  void compute(kit_vehicle_instance& v, const kit_vehicle_filtered_input& in, float dt,
               kit_vehicle_steering_output* out) override {
    note("steering");
    kit_vehicle_default_steering::compute(v, in, dt, out);
  }
};
struct logging_engine : kit_vehicle_default_engine {
  void compute(kit_vehicle_instance& v, const kit_vehicle_filtered_input& in, float dt,
               kit_vehicle_engine_output* out) override {
    note("engine");
    kit_vehicle_default_engine::compute(v, in, dt, out);
  }
};
struct logging_transmission : kit_vehicle_default_transmission {
  void compute(kit_vehicle_instance& v, const kit_vehicle_filtered_input& in, float dt,
               kit_vehicle_transmission_output* out) override {
    note("transmission");
    kit_vehicle_default_transmission::compute(v, in, dt, out);
  }
};
struct logging_brakes : kit_vehicle_default_brakes {
  void compute(kit_vehicle_instance& v, const kit_vehicle_filtered_input& in, float dt,
               kit_vehicle_brake_output* out) override {
    note("brakes");
    kit_vehicle_default_brakes::compute(v, in, dt, out);
  }
};
struct logging_collide : kit_vehicle_ray_wheel_collide {
  void collide(kit_vehicle_instance& v, kit_world* w, float dt, kit_vehicle_collision_output* out) override {
    note("wheel collide");
    kit_vehicle_ray_wheel_collide::collide(v, w, dt, out);
  }
};
struct logging_suspension : kit_vehicle_default_suspension {
  void compute(kit_vehicle_instance& v, const kit_vehicle_collision_output* c, float dt,
               kit_vehicle_suspension_output* out) override {
    note("suspension");
    kit_vehicle_default_suspension::compute(v, c, dt, out);
  }
};
struct logging_aerodynamics : kit_vehicle_default_aerodynamics {
  void compute(kit_vehicle_instance& v, float dt, kit_vehicle_aerodynamics_output* out) override {
    note("aerodynamics");
    kit_vehicle_default_aerodynamics::compute(v, dt, out);
  }
};
struct logging_damper : kit_vehicle_default_velocity_damper {
  void apply(kit_vehicle_instance& v, float dt, kit_vec3* spin) override {
    note("velocity damper");
    kit_vehicle_default_velocity_damper::apply(v, dt, spin);
  }
};
struct logging_listener_part : kit_vehicle_listener {
  void vehicle_stepped(kit_vehicle_instance&, float) override { note("listener"); }
};

// Keeps the tuned values of a default stage in its logging copy.
template <class Logging, class Default>
Logging* logging_copy(Default* stage) {
  // The assignment copies just the default part, with the values car() wrote, and leaves the copy
  // a logging stage. The caller's cast has to name the real type of the stage being copied. The
  // new object is handed to the vehicle through its setter.
  auto* copy = new Logging();
  static_cast<Default&>(*copy) = *stage;
  return copy;
}

TEST_F(vehicle_test, stages_run_once_per_step_in_pipeline_order_then_the_listeners) {
  kit_world* w = world();
  floor(w);
  logging_listener_part listener;
  // Steering, transmission, brakes and suspension are copied because car() has written settings to
  // them. The other five were left at their defaults, so new objects will do.
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f}, [](kit_vehicle_instance& v) {
    v.set_driver_input(new logging_driver_input());
    v.set_steering(logging_copy<logging_steering>(static_cast<kit_vehicle_default_steering*>(v.steering())));
    v.set_engine(new logging_engine());
    v.set_transmission(
        logging_copy<logging_transmission>(static_cast<kit_vehicle_default_transmission*>(v.transmission())));
    v.set_brakes(logging_copy<logging_brakes>(static_cast<kit_vehicle_default_brakes*>(v.brakes())));
    v.set_wheel_collide(new logging_collide());
    v.set_suspension(logging_copy<logging_suspension>(static_cast<kit_vehicle_default_suspension*>(v.suspension())));
    v.set_aerodynamics(new logging_aerodynamics());
    v.set_velocity_damper(new logging_damper());
  });
  ASSERT_TRUE(v->add_listener(&listener));
  // The second add must be refused, or the listener would be called twice in a step and the log
  // below would not match.
  EXPECT_FALSE(v->add_listener(&listener));
  std::vector<std::string> log;
  stage_log = &log;
  run(w, 3);
  stage_log = nullptr;
  const std::vector<std::string> one_step = {"driver input",    "steering",      "engine",     "transmission",
                                             "brakes",          "wheel collide", "suspension", "aerodynamics",
                                             "velocity damper", "listener"};
  std::vector<std::string> expected;
  // Three steps of ten names give 30 entries. Comparing the whole list catches a stage that is
  // skipped, repeated or out of place in any step.
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one_step.begin(), one_step.end());
  EXPECT_EQ(log, expected);
  // The car still stands on its wheels with the logging copies.
  EXPECT_NE(v->wheel(2).contact_body, KIT_NO_OBJECT);
  // The listener is a local object and the vehicle outlives it, so it has to be taken off before
  // the test returns.
  EXPECT_TRUE(v->remove_listener(&listener));
}

// Turns the steered wheels to a fixed angle whatever the input.
struct fixed_steering : kit_vehicle_steering {
  void compute(kit_vehicle_instance&, const kit_vehicle_filtered_input&, float,
               kit_vehicle_steering_output* out) override {
    out->main_angle = 0.25f;
    out->wheel_angle[0] = out->wheel_angle[1] = 0.25f;
  }
};

// Two equal cars in separate worlds take a single step, so every stage starts from the same state.
// After more steps the turned wheels would alter the motion, and with it the input of the other
// stages, and the exact comparisons would no longer hold.
TEST_F(vehicle_test, replacing_one_stage_changes_only_its_outputs) {
  kit_world* a = world();
  kit_world* b = world();
  floor(a);
  floor(b);
  kit_vehicle_instance* plain = car(a, {0.0f, REST_Y, 0.0f});
  kit_vehicle_instance* replaced =
      car(b, {0.0f, REST_Y, 0.0f}, [](kit_vehicle_instance& v) { v.set_steering(new fixed_steering()); });
  // Half throttle gives the engine and transmission something to work on, so that equal outputs
  // say more than two zeros would.
  for (kit_vehicle_instance* v : {plain, replaced}) v->device_status().y = 0.5f;
  run(a, 1);
  run(b, 1);
  EXPECT_EQ(plain->main_steering_angle(), 0.0f);
  EXPECT_EQ(replaced->main_steering_angle(), 0.25f);
  EXPECT_EQ(replaced->wheel(2).steering_rotation.w, plain->wheel(2).steering_rotation.w);
  EXPECT_NE(replaced->wheel(0).steering_rotation.w, plain->wheel(0).steering_rotation.w);
  EXPECT_EQ(std::memcmp(&plain->filtered_input(), &replaced->filtered_input(), sizeof(kit_vehicle_filtered_input)), 0);
  EXPECT_EQ(plain->engine_output().torque, replaced->engine_output().torque);
  EXPECT_EQ(plain->engine_output().rpm, replaced->engine_output().rpm);
  EXPECT_EQ(std::memcmp(plain->transmission_output().wheel_torque, replaced->transmission_output().wheel_torque,
                        sizeof(float) * 4),
            0);
  EXPECT_EQ(std::memcmp(&plain->brake_output(), &replaced->brake_output(), sizeof(kit_vehicle_brake_output)), 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plain->collision_output(i).fraction, replaced->collision_output(i).fraction) << i;
    EXPECT_EQ(plain->suspension_output().force[i], replaced->suspension_output().force[i]) << i;
  }
  // Putting the default back restores it.
  replaced->set_steering(nullptr);
  EXPECT_NE(dynamic_cast<kit_vehicle_default_steering*>(replaced->steering()), nullptr);
}

// ---- driving ----

TEST_F(vehicle_test, throttle_accelerates_and_shifts_up_brake_stops_and_blocks) {
  kit_world* w = world();
  field(w, 0.0f, 10.0f);
  // Without automatic reverse a pedal below 0 is always the brake.
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f}, [](kit_vehicle_instance& v) {
    static_cast<kit_vehicle_default_analog_driver_input*>(v.driver_input())->auto_reverse = false;
  });
  run(w, 30);
  const float start_z = kit_body_position(v->chassis()).z;
  int highest_gear = 0;
  float last_countdown = -1.0f;
  bool countdown_ran = false;
  float most_slip = 0.0f;  // of any wheel: a driven wheel spins ahead of the ground
  // Besides the largest slip and gear this watches for a delayed shift. -1 stands for no shift
  // under way, so the countdown counts as running once two steps in a row are delayed and the
  // later value is lower, for instance 0.2 and then 0.18.
  drive(w, v, 300, 1.0f, 0.0f, [&] {
    for (int i = 0; i < v->wheel_count(); ++i) most_slip = std::max(most_slip, v->wheel(i).forward_slip_velocity);
    const kit_vehicle_transmission_output& t = v->transmission_output();
    highest_gear = std::max(highest_gear, t.current_gear);
    if (t.delayed && last_countdown > 0.0f && t.clutch_countdown < last_countdown) countdown_ran = true;
    last_countdown = t.delayed ? t.clutch_countdown : -1.0f;
  });
  EXPECT_GT(v->forward_speed(), 10.0f);
  EXPECT_GT(kit_body_position(v->chassis()).z - start_z, 20.0f);
  EXPECT_GT(v->rpm(), 1000.0f);
  // A speed of 10 metres a second is about 22.4 miles an hour, so this follows from the speed
  // check above if the unit conversion is right.
  EXPECT_GT(v->mph(), 20.0f);
  EXPECT_GE(highest_gear, 1);
  EXPECT_TRUE(countdown_ran);
  EXPECT_GT(most_slip, 0.1f) << "pulling away, the driven wheels' treads run ahead of the ground";

  // Full brake: not blocked before the minimum time, blocked after it, sliding, then stopped.
  drive(w, v, 15, -1.0f, 0.0f);
  EXPECT_FALSE(v->brake_output().blocked[0]);
  EXPECT_GT(v->brake_output().torque[0], 0.0f);
  bool slid = false;
  drive(w, v, 30, -1.0f, 0.0f, [&] {
    // A blocked wheel's tread lags the ground under it.
    if (v->brake_output().blocked[0] && v->wheel(0).forward_slip_velocity < -1.0f) slid = true;
  });
  EXPECT_TRUE(v->brake_output().blocked[0]);
  EXPECT_TRUE(slid);
  EXPECT_EQ(v->wheel(0).spin_velocity, 0.0f);
  drive(w, v, 300, -1.0f, 0.0f, [&] {
    // Letting go of the pedal once the car has almost stopped ends the braking there. The 0 stays
    // in force because drive() doesn't write the pedal again.
    if (std::fabs(v->forward_speed()) < 0.05f) v->device_status().y = 0.0f;
  });
  EXPECT_LT(std::fabs(v->forward_speed()), 0.3f);
}

TEST_F(vehicle_test, steering_turns_towards_the_right_column_and_the_tyres_slip) {
  kit_world* w = world();
  field(w, 0.0f, 10.0f);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
  run(w, 30);
  drive(w, v, 90, 0.6f, 0.0f);
  // The heading is noted once the car is moving, since a standing car would not turn. A dot
  // product under 0.9 with the later heading means a turn of more than about 26 degrees.
  const kit_vec3 before = v->world_forward();
  float most_side_slip = 0.0f;
  drive(w, v, 120, 0.6f, 1.0f, [&] {
    for (int i = 0; i < 4; ++i) most_side_slip = std::max(most_side_slip, std::fabs(v->wheel(i).side_slip_velocity));
  });
  const kit_vec3 after = v->world_forward();
  EXPECT_LT(dot(before, after), 0.9f) << "the car turned";
  // The car set off along z, where its right column pointed to -x in the world as well as in the
  // chassis, so the fixed column can be compared with a world direction.
  EXPECT_GT(dot(after, v->data().chassis_right), 0.1f) << "towards the kit's right column, the game's left";
  EXPECT_GT(v->main_steering_angle(), 0.0f);
  EXPECT_GT(most_side_slip, 0.05f);
  // Handbrake on the rear wheels blocks them at once.
  v->device_status().handbrake = true;
  run(w, 1);
  EXPECT_TRUE(v->brake_output().blocked[2]);
  EXPECT_FALSE(v->brake_output().blocked[0]);
}

TEST_F(vehicle_test, the_chassis_keeps_its_velocity_limit) {
  kit_world* w = world();
  field(w, 0.0f, 10.0f);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
  ASSERT_TRUE(kit_body_set_max_velocities(v->chassis(), 5.0f, 200.0f));
  float fastest = 0.0f;
  // The speed is taken after every step, not just at the end, so a short burst over the limit
  // would show.
  drive(w, v, 300, 1.0f, 0.0f, [&] { fastest = std::max(fastest, length(kit_body_linear_velocity(v->chassis()))); });
  EXPECT_LE(fastest, 5.0f + 1e-3f);
  // Getting close to 5 shows that the limit was really what held the car back, and that it did not
  // pass by driving slowly.
  EXPECT_GT(fastest, 4.5f);
}

TEST_F(vehicle_test, default_curves_follow_their_formulas) {
  kit_vehicle_default_analog_driver_input input;
  input.slope_change_point = 0.5f;
  input.initial_slope = 0.5f;
  input.dead_zone = 0.1f;
  // Up to the change point the input is multiplied by 0.5, so 0.4 gives 0.2, and the dead zone
  // makes small input zero without shifting the rest. At 0.5 the curve stands at 0.25 and rises
  // from there in a straight line to 1, so 0.75 gives 0.25 + 0.25 * 1.5 = 0.625. Negative input
  // mirrors this, and -2 is held at -1.
  const float curve[][2] = {{0.05f, 0.0f}, {0.4f, 0.2f}, {0.75f, 0.625f}, {1.0f, 1.0f}, {-0.4f, -0.2f}, {-2.0f, -1.0f}};
  for (const auto& c : curve) EXPECT_NEAR(input.steering_curve(c[0]), c[1], 1e-6f) << c[0];

  kit_vehicle_default_engine engine;  // maximum torque 500, resistance 0.05 / 0.1 / 0.3
  // Resistance is a share of the maximum torque and is taken off the drive: 500 - 50 = 450 at the
  // best speed and 400 - 25 = 375 at the lowest. At the highest speed no drive is left and the
  // resistance alone gives -150, as it gives -50 at the best speed with the throttle closed.
  EXPECT_FLOAT_EQ(engine.torque_at(engine.opt_rpm, 1.0f), 450.0f);
  EXPECT_FLOAT_EQ(engine.torque_at(engine.min_rpm, 1.0f), 500.0f * 0.8f - 25.0f);
  EXPECT_FLOAT_EQ(engine.torque_at(engine.max_rpm, 1.0f), -150.0f);
  EXPECT_FLOAT_EQ(engine.torque_at(engine.opt_rpm, 0.0f), -50.0f);
}

// ---- run-time writes ----

TEST_F(vehicle_test, hardpoint_and_length_writes_change_the_next_cast) {
  kit_world* w = world();
  floor(w);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
  run(w, 60);
  const kit_vec3 hardpoint = v->wheel(0).hardpoint;
  const float fraction = v->collision_output(0).fraction;
  // Raising the hardpoint by 0.1 puts the ground that much farther along a cast of 0.65, so the
  // fraction should grow by about 0.15. The check asks for 0.05, which leaves room for the
  // movement of the chassis.
  v->suspension()->lines[0].hardpoint.y += 0.1f;
  run(w, 1);
  EXPECT_NEAR(v->wheel(0).hardpoint.y - hardpoint.y, 0.1f, 0.01f);
  EXPECT_GT(v->collision_output(0).fraction, fraction + 0.05f);

  const float length = v->wheel(1).suspension_length;
  // The cast shrinks to 0.05 + 0.35 = 0.4, while the ground is about 0.55 below the hardpoint, so
  // the wheel loses contact and its length must not exceed the new limit.
  v->suspension()->lines[1].length = 0.05f;
  run(w, 1);
  EXPECT_NEAR(length, STATIC_LENGTH, 0.02f);
  EXPECT_LE(v->wheel(1).suspension_length, 0.05f);
  const kit_vec3 end = v->wheel(1).ray_end, top = v->wheel(1).hardpoint;
  EXPECT_NEAR(length_of(end, top), 0.05f + RADIUS, 1e-4f);

  // Reset of the kept cast results.
  auto* collide = static_cast<kit_vehicle_ray_wheel_collide*>(v->wheel_collide());
  EXPECT_NE(collide->results[2].body, KIT_NO_OBJECT);
  collide->reset_results();
  EXPECT_EQ(collide->results[2].body, KIT_NO_OBJECT);
  EXPECT_EQ(collide->results[2].fraction, 1.0f);
}

TEST_F(vehicle_test, unit_inertias_change_the_yaw_friction_value_and_the_yaw_response) {
  float yaw_rate[2] = {};
  float value[2] = {};
  for (int k = 0; k < 2; ++k) {
    kit_world* w = world();
    field(w, 0.0f, 10.0f);
    kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
    run(w, 30);
    kit_body_set_linear_velocity(v->chassis(), {0.0f, 0.0f, 12.0f});
    const float before = v->data().yaw_friction_value;
    v->data().chassis_unit_inertia_yaw = k == 0 ? 1.0f : 6.0f;
    ASSERT_TRUE(v->reinit_data()) << kit_last_error();
    value[k] = v->data().yaw_friction_value;
    // One equality covers both passes: an inertia of 1 is what the car started with, so the value
    // must stay exactly as it was, while 6 has to change it.
    EXPECT_EQ(k == 0, value[k] == before);
    drive(w, v, 20, 0.0f, 1.0f);
    yaw_rate[k] = std::fabs(kit_body_angular_velocity(v->chassis()).y);
  }
  // The value is the inverse of the unit inertia times the mass, so 1200 gives 1 / 1200 and six
  // times the inertia gives 1 / 7200. The second car should then be slower to turn, by a fifth at
  // the least.
  EXPECT_FLOAT_EQ(value[0], 1.0f / MASS);
  EXPECT_FLOAT_EQ(value[1], 1.0f / (6.0f * MASS));
  EXPECT_GT(yaw_rate[0], yaw_rate[1] * 1.2f);
}

// A suspension that moves the chassis itself and reports large forces: the kit uses them as loads only.
struct integrating_suspension : kit_vehicle_default_suspension {
  void compute(kit_vehicle_instance& v, const kit_vehicle_collision_output* c, float dt,
               kit_vehicle_suspension_output* out) override {
    kit_vehicle_default_suspension::compute(v, c, dt, out);
    for (int i = 0; i < 4; ++i) out->force[i] *= 50.0f;
    out->chassis_integrated = true;
  }
};

TEST_F(vehicle_test, forces_of_an_integrating_suspension_are_not_applied_again) {
  kit_world* w = world();
  floor(w);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f}, [](kit_vehicle_instance& v) {
    auto* s = new integrating_suspension();
    // The assignment carries over the hardpoints, lengths and springs that car() set. A plain new
    // suspension would lack them, and the wheels would not stand where the test needs them.
    static_cast<kit_vehicle_default_suspension&>(*s) = *static_cast<kit_vehicle_default_suspension*>(v.suspension());
    v.set_suspension(s);
  });
  run(w, 5);
  // This makes sure that the reported force is huge, above 50 * 1200 = 60000, so that the calm
  // chassis below can't be explained by a small load.
  EXPECT_GT(v->suspension_output().force[0], 50.0f * MASS);
  // Fifty times the weight would throw the car up at once; it sinks onto its chassis instead.
  EXPECT_LT(kit_body_linear_velocity(v->chassis()).y, 0.5f);
  EXPECT_LT(kit_body_position(v->chassis()).y, REST_Y + 0.01f);
}

// ---- leaving the world ----

struct recording_body_listener : kit_body_listener {
  std::vector<std::string> heard;
  void body_removed(kit_world*, kit_object_id) override { heard.push_back("removed"); }
  void body_deleted(kit_object_id) override { heard.push_back("deleted"); }
};

TEST_F(vehicle_test, body_listeners_hear_removal_and_deletion) {
  kit_world* w = world();
  kit_object_id body = kit_body_create(body_info(sphere(0.5f), {0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(kit_world_add_body(w, body, true));
  recording_body_listener listener;
  ASSERT_TRUE(kit_body_add_listener(body, &listener));
  EXPECT_FALSE(kit_body_add_listener(body, &listener));
  EXPECT_EQ(kit_body_listener_count(body), 1);
  // The test still holds its own reference, so leaving the world brings just the first message.
  // The body is deleted when that reference goes, which gives the two messages a fixed order.
  ASSERT_TRUE(kit_world_remove_body(w, body));
  kit_object_remove_reference(body);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"removed", "deleted"}));
  EXPECT_FALSE(kit_body_remove_listener(body, &listener)) << "the id is stale";
}

TEST_F(vehicle_test, removing_the_chassis_or_the_ground_leaves_no_dangling_reference) {
  kit_world* w = world();
  floor(w);
  // A separate fixed slab under the car, with the floor below it.
  kit_body_info slab_info = body_info(box({3.0f, 0.1f, 3.0f}, 0.0f), {0.0f, 0.4f, 0.0f}, KIT_MOTION_FIXED);
  kit_object_id slab = add(w, slab_info);
  // The slab's top is at 0.4 + 0.1 = 0.5, so starting half a unit above the rest height sets the
  // wheels on the slab at once.
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y + 0.5f, 0.0f});
  run(w, 60);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(v->wheel(i).contact_body, slab) << i;
  // Each wheel in contact listens to the body under it separately, so one body carries four
  // listeners for one car.
  EXPECT_EQ(kit_body_listener_count(slab), 4);
  // The slab leaves the world and is deleted (the world held its last reference).
  ASSERT_TRUE(kit_world_remove_body(w, slab));
  EXPECT_FALSE(kit_object_is_valid(slab));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v->wheel(i).contact_body, KIT_NO_OBJECT) << i;
  run(w, 90);
  EXPECT_NE(v->wheel(0).contact_body, KIT_NO_OBJECT) << "the car came down on the floor";

  // The chassis leaves: the vehicle leaves the world with it and stops listening.
  const kit_object_id ground = v->wheel(0).contact_body;
  kit_object_id chassis = v->chassis();
  // The extra reference keeps the chassis alive through its removal, so the checks and the steps
  // that follow run with the body out of the world but not yet deleted.
  kit_object_add_reference(chassis);
  ASSERT_TRUE(kit_world_remove_body(w, chassis));
  EXPECT_EQ(kit_body_listener_count(ground), 0);
  EXPECT_EQ(v->wheel(0).contact_body, KIT_NO_OBJECT);
  EXPECT_FALSE(kit_world_remove_action(w, v)) << "no longer in the world";
  run(w, 5);
  kit_object_remove_reference(chassis);
  EXPECT_FALSE(kit_object_is_valid(chassis));
  // The fixture still owns the vehicle even though its chassis is gone, so this also tests
  // destroying one whose body no longer exists.
  drop(v);
}

TEST_F(vehicle_test, deleting_a_vehicle_in_the_world_takes_it_out) {
  kit_world* w = world();
  kit_object_id ground = floor(w);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f});
  run(w, 10);
  EXPECT_EQ(kit_body_listener_count(ground), 4);
  // The id is copied before the vehicle goes. Adding the phantom to the world lets it outlive its
  // vehicle, and taking it out again must then delete it, as no other reference is left.
  const kit_object_id phantom = v->wheel_collide()->phantom(0);
  ASSERT_NE(phantom, KIT_NO_OBJECT);
  ASSERT_TRUE(kit_world_add_phantom(w, phantom));
  drop(v);
  EXPECT_EQ(kit_body_listener_count(ground), 0);
  run(w, 2);  // no action left behind
  EXPECT_TRUE(kit_world_remove_phantom(w, phantom));
  EXPECT_FALSE(kit_object_is_valid(phantom));
}

// ---- casts and determinism ----

TEST_F(vehicle_test, sphere_casts_find_the_ground_like_rays) {
  kit_world* w = world();
  floor(w);
  kit_vehicle_instance* v = car(w, {0.0f, REST_Y, 0.0f}, [](kit_vehicle_instance& v) {
    static_cast<kit_vehicle_ray_wheel_collide*>(v.wheel_collide())->use_sphere_casts = true;
  });
  run(w, 120);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(v->wheel(i).contact_body, KIT_NO_OBJECT) << i;
    // The spheres have to find the same length as the rays, with twice the tolerance of the ray
    // test.
    EXPECT_NEAR(v->wheel(i).suspension_length, STATIC_LENGTH, 0.02f) << i;
  }
}

TEST_F(vehicle_test, two_runs_of_the_same_inputs_give_identical_transforms) {
  kit_transform end[2];
  for (int k = 0; k < 2; ++k) {
    // The two passes run in separate worlds that are both new, so a difference would have to come
    // from state that survives between worlds or from an order that isn't fixed.
    kit_world* w = world();
    field(w, 0.3f);
    // The bumps reach up to 0.3, so the car starts 0.6 above its rest height to be clear of them.
    // It then drives 180 steps at full throttle and 60 with the pedal reversed, steering from side
    // to side.
    kit_vehicle_instance* v = car(w, {0.0f, REST_Y + 0.6f, 0.0f});
    for (int step = 0; step < 240; ++step) {
      v->device_status().y = step < 180 ? 1.0f : -1.0f;
      v->device_status().x = std::sin(0.05f * float(step));
      ASSERT_TRUE(kit_world_step(w, STEP));
    }
    ASSERT_TRUE(kit_body_get_transform(v->chassis(), &end[k]));
  }
  // The transforms are compared byte for byte, so a difference in the last bit of one float fails
  // the test.
  EXPECT_EQ(std::memcmp(&end[0], &end[1], sizeof(kit_transform)), 0);
}

}  // namespace
}  // namespace kit_vehicle_tests
