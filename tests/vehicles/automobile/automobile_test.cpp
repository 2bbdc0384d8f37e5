// The automobile's physics vehicle: wheel discovery and measures, building on the demo car, the
// car that has no wheels, the spawn speed, the handling switch, the wreck, tearing down, and the
// console's drive.
#include <cmath>
#include <string>

#include "app/console_on_play.h"
#include "base/console.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_world.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "tests/vehicles/automobile/demo_car_figures.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"

namespace {

// Only z varies between the cases; x and y stay the same, so the wheels differ in how far forward
// they sit and in nothing else here.
vehicle_mesh_part wheel_def(float z) {
  vehicle_mesh_part def;
  def.position = {0.0f, 0.35f, z};
  return def;
}

// ---- wheel discovery ----

TEST(automobile_wheels, measures_levels_and_wheelbase_of_the_discovered_wheels) {
  // Each row adds its wheels in order and then asks for the wheelbase, which comes out as the mean
  // z of axle 0 minus the mean z of axle 1. In the second row that is (1.0 + 1.0005) / 2 - (-1.0)
  // = 2.00025. With axles 0 and 2 there is no axle 1 to measure to, and the result is 1.0 instead
  // of the 3.0 between the wheels.
  struct wheel {
    int axle;
    float z;
    float half_height;
  };
  // The frontmost and rearmost lists hold one flag per wheel, in the order the wheels are added.
  // Several wheels may carry the same flag when they lie level.
  struct case_row {
    const char* what;
    std::vector<wheel> wheels;
    float wheelbase;
    std::vector<int> frontmost, rearmost;
    float radius0;
  };
  const case_row cases[] = {
      {"axles 0 and 2 only: no wheelbase", {{0, 1.5f, 0.3f}, {2, -1.5f, 0.3f}}, 1.0f, {1, 0}, {0, 1}, 0.3f},
      {"level within 0.001 are both frontmost",
       {{0, 1.0f, 0.3f}, {0, 1.0005f, 0.3f}, {1, -1.0f, 0.3f}},
       2.00025f,
       {1, 1, 0},
       {0, 0, 1},
       0.3f},
      {"an axle's first wheel sets its radius",
       {{0, 1.2f, 0.3f}, {0, 1.2f, 0.5f}, {1, -1.2f, 0.4f}},
       2.4f,
       {1, 1, 0},
       {0, 0, 1},
       0.3f},
      {"beyond 0.001 the nearer is not frontmost",
       {{0, 1.0f, 0.3f}, {0, 1.01f, 0.3f}, {1, -1.0f, 0.3f}},
       2.005f,
       {0, 1, 0},
       {0, 0, 1},
       0.3f},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.what);
    automobile_physics p;
    std::vector<vehicle_mesh_part> defs;
    // The parts keep pointers to the elements of defs, so the storage is reserved up front. A
    // reallocation during the loop would leave the earlier pointers dangling.
    defs.reserve(c.wheels.size());
    std::vector<vehicle_part> parts(c.wheels.size());
    std::vector<vector3> positions;
    for (size_t i = 0; i < c.wheels.size(); ++i) {
      defs.push_back(wheel_def(c.wheels[i].z));
      parts[i].def = &defs[i];
      positions.push_back(defs[i].position);
      const float h = c.wheels[i].half_height;
      // The box is 0.2 wide in x and 2h across in y and z, so it yields a width of 0.2 and a
      // radius of h. In the third row axle 0 gets 0.3 first and then 0.5, and its radius stays
      // 0.3.
      ASSERT_TRUE(
          automobile_physics_add_wheel(&p, &parts[i], c.wheels[i].axle, c.wheels[i].z, {-0.1f, -h, -h}, {0.1f, h, h}));
    }
    // The positions are indexed like the wheels, so they must be in the order in which the wheels
    // were added.
    EXPECT_NEAR(automobile_physics_wheelbase(p, positions.data()), c.wheelbase, 1e-4f);
    for (size_t i = 0; i < c.wheels.size(); ++i) {
      EXPECT_EQ(p.frontmost[i], c.frontmost[i]) << i;
      EXPECT_EQ(p.rearmost[i], c.rearmost[i]) << i;
    }
    EXPECT_FLOAT_EQ(p.axle_wheel_radius[0], c.radius0);
    EXPECT_FLOAT_EQ(p.axle_wheel_width[0], 0.2f);
  }
}

// The axle check comes first, on an empty vehicle, so that refusal can't be due to the wheel
// count. Valid axles are 0 to 3. The later refusal uses the valid axle 0, so there it is the full
// wheel table that decides, and the count must stay at 16.
TEST(automobile_wheels, a_seventeenth_wheel_or_a_fifth_axle_is_refused) {
  automobile_physics p;
  vehicle_mesh_part def = wheel_def(0.0f);
  vehicle_part part;
  part.def = &def;
  EXPECT_FALSE(automobile_physics_add_wheel(&p, &part, 4, 0.0f, {}, {}));
  for (int i = 0; i < AUTOMOBILE_MAX_WHEELS; ++i)
    ASSERT_TRUE(automobile_physics_add_wheel(&p, &part, i % 4, 0.0f, {}, {}));
  EXPECT_FALSE(automobile_physics_add_wheel(&p, &part, 0, 0.0f, {}, {}));
  EXPECT_EQ(p.wheel_count, 16u);
}

// ---- the demo car ----

TEST_F(automobile_test, the_demo_car_is_built_on_four_wheels_and_settles_on_them) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  const automobile_physics& p = a->physics;
  ASSERT_EQ(p.wheel_count, 4u);
  EXPECT_EQ(p.axle_wheel_counts[0], 2);
  EXPECT_EQ(p.axle_wheel_counts[1], 2);
  EXPECT_NEAR(p.wheelbase, 2.7f, 1e-4f);
  EXPECT_NEAR(p.axle_wheel_radius[0], 0.35f, 1e-3f);
  EXPECT_NEAR(p.axle_wheel_width[1], 0.24f, 1e-3f);
  for (uint32_t w = 0; w < 4; ++w) {
    // Axle 0 is the front one, and both its wheels are level, so the pair shares the frontmost
    // flag while the other axle's pair shares the rearmost.
    const bool front = p.wheel_axles[w] == 0;
    EXPECT_EQ(p.frontmost[w], front ? 1 : 0) << w;
    EXPECT_EQ(p.rearmost[w], front ? 0 : 1) << w;
  }
  hk_custom_vehicle_instance* i = p.instance;
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->control_flags & AUTOMOBILE_AI_HANDLING) << "nobody drives it";
  EXPECT_EQ(i->handbrake, 1);
  EXPECT_NEAR(a->ai_drive.wheelbase, 2.7f, 1e-4f);
  // Both limits come from the same steering angle and wheelbase, one through the sine and one
  // through the tangent. For an angle between 0 and 90 degrees the tangent is the larger, so
  // min_turn_curvature is the tighter curve of the two.
  EXPECT_NEAR(a->ai_drive.max_curvature, std::sin(a->info->max_steering_angle) / 2.7f, 1e-5f);
  EXPECT_NEAR(a->ai_drive.min_turn_curvature, std::tan(a->info->max_steering_angle) / 2.7f, 1e-5f);
  EXPECT_EQ(a->ai_drive.turn_curvature, a->ai_drive.min_turn_curvature) << "the turn round drives the tightest curve";
  EXPECT_EQ(i->data().wheels_per_axle[0], 2);
  frame(90);  // dropped from 0.6 m: it bounces, settles and sleeps
  for (int w = 0; w < 4; ++w) EXPECT_NE(i->wheel(w).contact_body, KIT_NO_OBJECT) << w;
  // At rest each wheel sits where the model has it: the chassis's origin on the ground.
  EXPECT_NEAR(a->position.y, 0.0f, 0.05f);
  EXPECT_GT(a->orientation.up.y, 0.999f);
  EXPECT_LT(a->speed, 0.05f);
  EXPECT_EQ(a->get_extra_body(), ground_);
}

TEST_F(automobile_test, a_model_without_wheels_is_refused_and_the_automobile_destroyed) {
  std::string text = vehicle_content_text("vehicles/demo_car.txt");
  // Every wheel part turned into a bumper.
  for (size_t at = text.find("kind Front Wheel"); at != std::string::npos; at = text.find("kind Front Wheel"))
    text.replace(at, 16, "kind Bumper");
  for (size_t at = text.find("kind Rear Wheel"); at != std::string::npos; at = text.find("kind Rear Wheel"))
    text.replace(at, 15, "kind Bumper");
  ASSERT_TRUE(load_mesh("wheelless", text));
  std::string row = vehicle_fixture_row("wheelless_car");
  row.replace(row.find("testcar.cmesh"), 13, "wheelless.cmesh");
  load_tables(row);
  // The container is set after load_tables has supplied the row and before the vehicle is made and
  // streamed in from it.
  vehicle_table_records()[vehicle_info_index_by_name("wheelless_car")].stream_container = container();
  vehicle* v = make("automobile", "wheelless_car");
  ASSERT_NE(v, nullptr) << message();
  // The handle is kept because the pointer must not be used once the pending delete has run; the
  // final check looks the vehicle up by handle instead.
  const object_handle handle = v->handle;
  stream_in(v);
  EXPECT_EQ(message(), "Car wheelless.ccar_pc has no wheels, cannot create");
  // Destruction takes two steps: the failed stream-in only marks the vehicle, so it can still be
  // asked here, and the pending delete then removes it.
  EXPECT_TRUE(v->is_being_destroyed());
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_EQ(vehicle_from_handle(handle), nullptr) << "destroyed";
}

TEST_F(automobile_test, a_car_spawned_with_a_speed_moves_off_along_its_forward_axis) {
  automobile* a = automobile_from_object(make("automobile", "test_car", {0.0f, 0.6f, 0.0f}));
  ASSERT_NE(a, nullptr);
  // The speed has to be set between making the car and streaming it in, since streaming in builds
  // the body that receives it.
  a->ai_drive.initial_speed = 10.0f;
  stream_in(a);
  ASSERT_EQ(a->physics_built, 1) << message();
  const vector3 v = physkit_body_get_linear_velocity(a->body);
  // The forward component and the whole length are both 10, which together rule out any sideways
  // or vertical velocity.
  EXPECT_NEAR(vector3_dot(v, a->orientation.forward), 10.0f, 1e-4f);
  EXPECT_NEAR(vector3_length(v), 10.0f, 1e-4f);
}

TEST_F(automobile_test, the_handling_switch_swaps_the_row_values_and_keeps_the_built_inertia) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  // This is a reference to the car's own row, changed after the physics was built. The new figures
  // can therefore reach the vehicle's parts only through the handling switch.
  vehicle_info& row = *a->info;
  row.ai_yaw_unit_inertia = 2.0f;
  row.ai_static_load_friction = 0.3f;
  row.ai_max_speed_steering = 7.0f;
  row.ai_min_time_to_block = 0.25f;
  row.normal_spin_damping_ai = 0.9f;
  row.aienforcedmaxspeed = 40.0f;
  row.aitorque = 300.0f;
  row.axles[0].ai_wheel_friction = row.axles[1].ai_wheel_friction = 0.7f;
  row.collision_mass_scalar = 3.0f;
  hk_custom_vehicle_instance* i = a->physics.instance;
  // The yaw inertia in use is the row's unit value times this figure from the mesh, so AI handling
  // gives 2.0 x mesh_yaw. The switch must scale by the mesh's figure again instead of storing the
  // bare row value.
  const float mesh_yaw = a->model.mesh->chassis_inertia.up.y;
  // AI handling results when it is asked for or when the player's is not allowed, which is why
  // {false, false} expects AI.
  struct step {
    bool ai, allow_player, expect_ai;
  };
  // Player first (the car was switched to AI when built), AI, AI again, and no player allowed.
  const step steps[] = {{false, true, false}, {true, true, true}, {true, true, true}, {false, false, true}};
  for (const step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.ai << s.allow_player);
    automobile_set_ai_handling(a, s.ai, s.allow_player);
    const bool ai = s.expect_ai;
    EXPECT_EQ((i->control_flags & AUTOMOBILE_AI_HANDLING) != 0, ai);
    EXPECT_FLOAT_EQ(i->data().chassis_unit_inertia_yaw, (ai ? 2.0f : row.yaw_unit_inertia) * mesh_yaw);
    EXPECT_FLOAT_EQ(i->data().friction_equalizer, ai ? 0.3f : row.static_load_friction);
    // The qualified call names the base class's steering() accessor, which gives the steering part
    // to cast.
    EXPECT_FLOAT_EQ(static_cast<hk_custom_vehicle_steering*>(i->kit_vehicle_instance::steering())->full_angle_speed,
                    ai ? 7.0f : row.max_speed_steering);
    EXPECT_FLOAT_EQ(static_cast<hk_custom_vehicle_brakes*>(i->brakes())->min_time_to_block,
                    ai ? 0.25f : row.min_time_to_block);
    EXPECT_FLOAT_EQ(static_cast<kit_vehicle_default_velocity_damper*>(i->velocity_damper())->normal_spin_damping,
                    ai ? 0.9f : row.normal_spin_damping);
    EXPECT_EQ(kit_body_quality_type(a->body), ai ? 3 : 4);
    // The row's collision_mass_scalar of 3 becomes the divisor under player handling only. AI
    // handling goes back to a neutral 1 and turns the scaling off.
    EXPECT_FLOAT_EQ(a->impulse_divisor, ai ? 1.0f : 3.0f);
    EXPECT_EQ(a->scale_impulses, ai ? 0 : 1);
    EXPECT_FLOAT_EQ(i->max_speed, ai ? 40.0f : row.enforcedmaxspeed);
    // The reverse limit has no AI variant here, so it must equal the row's value after each step.
    EXPECT_FLOAT_EQ(i->max_reverse_speed, row.enforcedmaxrspeed);
    EXPECT_FLOAT_EQ(static_cast<hk_custom_vehicle_engine*>(i->engine())->max_torque, ai ? 300.0f : row.torque);
    EXPECT_FLOAT_EQ(i->data().wheels[0].friction, ai ? 0.7f : row.axles[0].wheel_friction);
    // The instance holds its own copy of the yaw friction figure, which must match the data again
    // after each switch.
    EXPECT_FLOAT_EQ(i->yaw_friction_inertia, i->data().yaw_friction_value);
  }
  // Switching to AI twice does nothing the second time: a value changed in between stays.
  i->max_speed = 12.0f;
  // The last step left the car in AI handling. If this call applied the row again, the 12 would be
  // overwritten by aienforcedmaxspeed, 40.
  automobile_set_ai_handling(a, true, true);
  EXPECT_FLOAT_EQ(i->max_speed, 12.0f);
}

TEST_F(automobile_test, a_wreck_collapses_its_suspension_and_loses_mass_and_downforce) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  hk_custom_vehicle_instance* i = a->physics.instance;
  // The wreck is made from a complete, working vehicle. The same suspension, damper and downforce
  // parts stay in place and have their values changed, so they can still be read afterwards.
  automobile_make_wreck(a);
  auto* suspension = static_cast<hk_custom_vehicle_suspension*>(i->suspension());
  for (int w = 0; w < 4; ++w) {
    EXPECT_FLOAT_EQ(suspension->lines[w].length, 0.01f);
    EXPECT_FLOAT_EQ(suspension->springs[w].strength, 0.001f);
  }
  auto* damper = static_cast<kit_vehicle_default_velocity_damper*>(i->velocity_damper());
  EXPECT_FLOAT_EQ(damper->normal_spin_damping, 0.5f);
  EXPECT_FLOAT_EQ(damper->collision_spin_damping, 0.5f);
  EXPECT_EQ(i->extra_downforce->enabled, 0);
  EXPECT_NE(static_cast<kit_vehicle_ray_wheel_collide*>(i->wheel_collide())->filter_info, 10u);
  EXPECT_FLOAT_EQ(physkit_body_get_mass(a->body), a->info->mass * 0.6f);
}

// ---- tearing down ----

TEST_F(automobile_test, streaming_a_driven_car_out_and_in_leaves_no_phantom_action_or_listener_behind) {
  kit_world* world = physics_world_get();
  ASSERT_NE(world, nullptr);
  // The baselines are taken before the car exists, so that each teardown can be compared with a
  // world that never held it.
  const int phantoms = kit_world_phantom_count(world), actions = kit_world_action_count(world);
  const int listeners = kit_body_listener_count(ground_);
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(kit_world_phantom_count(world), phantoms + 4) << "one phantom a wheel";
  EXPECT_EQ(kit_world_action_count(world), actions + 2) << "the vehicle and its downforce";
  // The drive lasts 1000 ms and the 20 frames that follow take about 0.67 s, so the first
  // stream-out hits a car that is still being driven.
  ASSERT_TRUE(automobile_drive_for(a, 1.0f, 0.0f, 0.3f, 1000, 0));
  frame(20);
  EXPECT_GT(kit_body_listener_count(ground_), listeners) << "the wheels listen to the ground they touch";
  // A second round shows that a car which was streamed back in tears down just as completely as a
  // freshly made one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    stream_out(a);
    // Removals are queued, so both queues are flushed before anything is counted. Without this the
    // counts could still include the old car's objects.
    physics_phantom_remove_flush();
    physics_entity_remove_flush();
    EXPECT_EQ(a->physics_built, 0);
    EXPECT_EQ(kit_world_phantom_count(world), phantoms);
    EXPECT_EQ(kit_world_action_count(world), actions);
    EXPECT_EQ(kit_body_listener_count(ground_), listeners);
    stream_in(a);
    physics_phantom_add_flush();
    ASSERT_EQ(a->physics_built, 1) << message();
    frame(5);
  }
}

// ---- driving ----

TEST_F(automobile_test, the_demo_drive_script_moves_the_car_forward_and_brings_it_to_rest) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  frame(30);
  const vector3 start = a->position;
  ASSERT_TRUE(automobile_drive_console_register());
  ASSERT_TRUE(console_on_play_register());
  // The demo's script names the demo car's row; this world's car is its copy "test_car".
  ASSERT_EQ(run_demo_car_script("demo_drive_console.txt"), 2);
  // The drive's message is looked for only after this call, which runs what the script set up for
  // the start of play.
  console_on_play_run(AUTOMOBILE_TEST_FRAME);
  EXPECT_NE(message().find("vehicle_drive: test_car"), std::string::npos) << message();
  // The car is at rest again by the end of the 300 frames (10 s), so its peak speed has to be
  // gathered along the way.
  float top = 0.0f;
  for (int f = 0; f < 300; ++f) {
    frame();
    top = std::fmax(top, a->speed);
  }
  const vector3 moved = a->position - start;
  EXPECT_GT(vector3_dot(moved, a->orientation.forward), 20.0f);
  EXPECT_GT(top, 10.0f);
  EXPECT_LT(top, 27.0f);
  EXPECT_LT(a->speed, 0.1f) << "at rest";
  EXPECT_GT(a->orientation.up.y, 0.99f) << "on its wheels";
  for (int w = 0; w < 4; ++w) EXPECT_NE(a->physics.instance->wheel(w).contact_body, KIT_NO_OBJECT) << w;
  EXPECT_EQ(a->physics.instance->handbrake, 1) << "released";
  const automobile_drive_report& report = automobile_drive_report_get();
  EXPECT_TRUE(report.driven);
  EXPECT_STREQ(report.name, "test_car");
  EXPECT_GT(report.farthest, 20.0f);
}

TEST_F(automobile_test, the_drive_report_follows_the_driven_car_alone_when_another_shares_its_row) {
  automobile* driven = car();
  // The second car uses the same row and so the same name. A report that found its car by name
  // could mix up the two.
  automobile* parked = car({30.0f, 0.6f, 0.0f});
  ASSERT_NE(driven, nullptr);
  ASSERT_NE(parked, nullptr);
  frame(30);
  ASSERT_TRUE(automobile_drive_for(driven, 1.0f, 0.0f, 0.0f, 2000, 0));
  // The 90 frames are 3 s, one more than the drive lasts, so the report must still hold its
  // figures after the drive has ended.
  frame(90);
  const automobile_drive_report& report = automobile_drive_report_get();
  ASSERT_TRUE(report.driven);
  EXPECT_EQ(report.car, driven->handle);
  EXPECT_GT(report.farthest, 5.0f);
  // A straight drive: its path is about as long as it got from its start, the parked car adds nothing.
  EXPECT_LT(report.distance, report.farthest * 1.05f + 0.5f);
}

TEST_F(automobile_test, the_drive_command_refuses_bad_arguments_and_unknown_cars) {
  ASSERT_TRUE(automobile_drive_console_register());
  // The lines have, in turn, a first value of 2, a last value of 0, a missing value and a negative
  // third value. Each must end in the usage text and not in a drive.
  for (const char* line : {"vehicle_drive test_car 2 0 0 3", "vehicle_drive test_car 1 0 0 0",
                           "vehicle_drive test_car 1 0 0", "vehicle_drive test_car 1 0 -2 1"}) {
    console_execute(line);
    EXPECT_NE(message().find("Usage: vehicle_drive"), std::string::npos) << line << ": " << message();
  }
  // These arguments are well formed, so the refusal has to come from the search for the car, with
  // its own message.
  console_execute("vehicle_drive no_such_car 1 0 0 1");
  EXPECT_NE(message().find("no automobile"), std::string::npos) << message();
}

}  // namespace

namespace {

TEST_F(automobile_test, full_throttle_on_the_flat_tops_out_near_25_m_s_under_the_limiter) {
  // The run needs a long stretch of ground: 600 frames are 20 s, which at the upper bound of 27
  // m/s would be 540 m. That is why the car starts far back at z = -280.
  automobile* a = car({0.0f, 0.6f, -280.0f});
  ASSERT_NE(a, nullptr);
  frame(30);
  ASSERT_TRUE(automobile_drive_for(a, 1.0f, 0.0f, 0.0f, 20000, 0));
  float top = 0.0f;
  float after_4s = 0.0f;
  int top_gear = 0;
  for (int f = 0; f < 600; ++f) {
    frame();
    top = std::fmax(top, a->speed);
    top_gear = std::max(top_gear, a->physics.instance->transmission_output().current_gear);
    // Frames count from 0, so frame 119 completes the 120th step, which is 4 s at 30 frames a
    // second.
    if (f == 119) after_4s = a->speed;
  }
  // The 2 percent tolerance allows about 0.37 m/s either way, roughly 18.37 to 19.11.
  EXPECT_NEAR(after_4s, DEMO_CAR_SPEED_AFTER_4S, 0.02f * DEMO_CAR_SPEED_AFTER_4S)
      << "the figure the game's drive keeps to";
  EXPECT_GT(top, 22.0f);
  EXPECT_LT(top, 27.0f) << "the limiter at 56 mph (25 m/s) fades the drive out by 60 mph";
  // Gears count from 0, so 2 is the third forward gear and takes two up-shifts to reach.
  EXPECT_GE(top_gear, 2);
}

}  // namespace
