// The flyer in a physics world: stream-in, its uncapped climb, holding, gotos, moves and stops,
// the gear, the flight model's upside-down and half-turn cases, crashes and the wreck.
#include <cmath>
#include <sstream>
#include <string>

#include "app/statistics.h"
#include "base/console.h"
#include "platform/physics/kit_body.h"
#include "tests/vehicles/flyer/flyer_fixture.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_update.h"

namespace {

// Flies a single flyer in a live physics world through stream-in, commands, crashes and
// destruction, and checks the fields it leaves on the object and its body. Most tests build the
// flyer at HIGH, 20 m over a ground whose top is y = 0, and run one frame first, because that
// frame brings the lift and the hold that later commands replace. Whole flights go through
// frame(), while tests of a single rule call flyer_physics_step or flyer_update directly, so that
// no world step blurs the result. Loops that build several flyers at one spot destroy each before
// making the next.
constexpr vector3 HIGH{0.0f, 20.0f, 0.0f};

bool engine_running(const flyer* f) { return (f->veh_flags & VEH_F_ENGINE_RUNNING) != 0; }
bool gear_up(const flyer* f) { return (f->flyer_flags & FLYER_GEAR_RETRACTED) != 0; }

TEST_F(flyer_test, streams_in_flying_high_and_landed_low) {
  struct stream_case {
    float height;
    bool running, landed;
  };
  // The two heights fall on either side of the choice made at stream-in: 20 m gives a running
  // engine with the gear up, 2 m a landed flyer with the engine off and the gear down.
  for (const stream_case& c : {stream_case{20.0f, true, false}, stream_case{2.0f, false, true}}) {
    flyer* f = make_flyer(vector3{0.0f, c.height, 0.0f});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(engine_running(f), c.running) << c.height;
    EXPECT_EQ((f->flyer_flags & FLYER_LANDED) != 0, c.landed) << c.height;
    EXPECT_EQ(gear_up(f), !c.landed) << c.height;
    // The ground's top is at y = 0, so the height above ground equals the y the flyer was made at.
    EXPECT_NEAR(f->ai_drive.height, c.height, 0.05f);
    frame();
    // A flyer streamed in high has its thrusters, lift and a hold on the next frame.
    EXPECT_EQ(f->lift_factor, c.running ? 1.0f : 0.0f) << c.height;
    EXPECT_EQ(f->goto_active, c.running ? 1 : 0) << c.height;
    // Neither case leaves a spool timer: the high flyer has full lift without spinning up, and the
    // low one has not been started.
    EXPECT_FALSE(timestamp_valid(f->spool_time)) << c.height;
    object_destroy(f, w_, false);
  }
}

TEST_F(flyer_test, climbs_faster_than_the_fifteen_metres_a_second_other_vehicles_are_held_to) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  physkit_body_set_linear_velocity(f->body, vector3{0.0f, 22.0f, 0.0f});
  // Called directly without a world step, so a speed limit in the pre-physics work would show at
  // once as 15. The bound of 21 leaves 1 m/s of the 22 for whatever else the step does.
  vehicle_pre_physics(f, FLYER_TEST_FRAME);
  EXPECT_GT(velocity(f).y, 21.0f);
}

TEST_F(flyer_test, urgency_is_the_tweak_held_to_its_range) {
  // Pairs of tweak and expected urgency: 0 is raised to 0.01, 0.5 passes unchanged and 3 is cut to
  // 1.
  const float cases[][2] = {{0.0f, 0.01f}, {0.5f, 0.5f}, {3.0f, 1.0f}};
  for (const auto& c : cases) {
    // Set before the flyer is made, since urgency is checked with no frame run in between. The
    // fixture's TearDown puts the tweaks back.
    g_vehicle_tweaks.flyer_default_urgency = c[0];
    flyer* f = make_flyer(HIGH);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->urgency, c[1]) << c[0];
    object_destroy(f, w_, false);
  }
}

TEST_F(flyer_test, holds_where_its_engine_started) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  // Read after the first frame, which is when the hold's target exists. The flyer is then compared
  // with that point 4 s, or 120 frames, later.
  const vector3 hold = f->goto_target;
  frame(frames_of(4.0f));
  EXPECT_LT(vector3_distance(f->centre_of_mass, hold), 0.1f);
  EXPECT_LT(vector3_length(velocity(f)), 0.1f);
  // An up.y of 0.99 allows a tilt of about 8 degrees.
  EXPECT_GT(f->orientation.up.y, 0.99f);
}

TEST_F(flyer_test, arrives_and_settles_at_its_goto) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  // Goto targets are places for the centre of mass, not for the object's position, so the offset
  // starts from there. This one is about 27 m away.
  const vector3 target = f->centre_of_mass + vector3{25.0f, 3.0f, -10.0f};
  // With true the flyer brakes and stays at the target; the next test passes false and flies
  // through it.
  flyer_set_goto(f, target, true);
  frame(frames_of(12.0f));
  EXPECT_LT(vector3_distance(f->centre_of_mass, target), 0.1f);
  EXPECT_LT(vector3_length(velocity(f)), 0.2f);
}

TEST_F(flyer_test, passes_through_a_goto_without_arrive_at_its_speed_limit) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  flyer_set_max_speed(f, 8.0f);
  const vector3 target = f->centre_of_mass + vector3{0.0f, 0.0f, 40.0f};
  flyer_set_goto(f, target, false);
  // Starts far above any real distance, so the first frame always records a speed.
  float closest = 1e9f, speed_there = 0.0f;
  for (int i = 0; i < frames_of(10.0f); ++i) {
    frame();
    // At 8 m/s the flyer covers about 0.27 m a frame, so the nearest sample can miss the true
    // closest point by about 0.13 m; the 0.5 m bound allows for that.
    const float d = vector3_distance(f->centre_of_mass, target);
    if (d < closest) {
      closest = d;
      speed_there = vector3_length(velocity(f));
    }
  }
  EXPECT_LT(closest, 0.5f);
  // The band is 7.2 to 8.4 m/s. A flyer that slowed down to arrive would fall below it.
  EXPECT_GT(speed_there, 0.9f * 8.0f);
  EXPECT_LT(speed_there, 1.05f * 8.0f);
}

TEST_F(flyer_test, a_move_too_short_to_have_a_direction_holds) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  // A second of holding first, so that the start point is not taken while the flyer still settles.
  frame(frames_of(1.0f));
  const vector3 start = f->centre_of_mass;
  // About 0.07 m long. The move still counts as active but its direction is stored as zero, and
  // the flyer treats that as a hold instead of drifting along a meaningless direction.
  flyer_set_move(f, vector3{0.05f, 0.0f, 0.05f});
  EXPECT_EQ(f->move_active, 1);
  EXPECT_TRUE(vector3_is_zero(f->move_direction));
  frame(frames_of(2.0f));
  EXPECT_LT(vector3_distance(f->centre_of_mass, start), 0.1f);
  // A real direction is followed.
  flyer_set_move(f, vector3{3.0f, 0.0f, 0.0f});
  frame(frames_of(2.0f));
  EXPECT_GT(f->centre_of_mass.x - start.x, 5.0f);
  EXPECT_NEAR(f->centre_of_mass.z, start.z, 0.2f);
}

TEST_F(flyer_test, a_stop_holds_until_still_then_clears_every_command) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  flyer_set_goto(f, f->centre_of_mass + vector3{60.0f, 0.0f, 0.0f}, false);
  frame(frames_of(2.0f));
  // Makes sure there is real speed to brake; from rest the stop could clear at once and the checks
  // below would prove nothing.
  ASSERT_GT(vector3_length(velocity(f)), 5.0f);
  flyer_request_stop(f);
  frame();
  EXPECT_EQ(f->stop_requested, 1);
  EXPECT_EQ(f->goto_active, 1) << "it holds the centre of mass it had";
  // Bounded at 300 frames, so a stop that does not finish fails on the next line instead of
  // hanging.
  for (int i = 0; i < frames_of(10.0f) && f->stop_requested; ++i) frame();
  EXPECT_EQ(f->stop_requested, 0);
  // The commands are 0 or 1, so a sum of 0 means that all three are clear.
  EXPECT_EQ(f->goto_active + f->move_active + f->arrive, 0);
  EXPECT_LT(vector3_length_squared(velocity(f)), 0.01f);
}

TEST_F(flyer_test, the_gear_comes_up_above_half_the_wash_ray_and_down_below_it) {
  flyer* f = make_flyer(vector3{0.0f, 2.0f, 0.0f});
  ASSERT_NE(f, nullptr);
  frame(frames_of(1.0f));
  EXPECT_FALSE(gear_up(f));
  // Started from the ground the engine has to spool up, unlike a flyer streamed in high. The 2.6 s
  // below cover that, and full lift is asserted because both flights depend on it.
  f->start_engine(false);
  frame(frames_of(2.6f));
  ASSERT_EQ(f->lift_factor, 1.0f);
  // The point on the ground under the flyer, so the 10 and 4 added below are heights above ground,
  // one on each side of the height where the gear changes.
  const vector3 ground_point{f->centre_of_mass.x, 0.0f, f->centre_of_mass.z};
  flyer_set_goto(f, ground_point + vector3{0.0f, 10.0f, 0.0f}, true);
  frame(frames_of(6.0f));
  EXPECT_TRUE(gear_up(f));
  EXPECT_TRUE(f->flyer_flags & FLYER_GEAR_APPLIED) << "the gear's shapes stop colliding";
  flyer_set_goto(f, ground_point + vector3{0.0f, 4.0f, 0.0f}, true);
  frame(frames_of(6.0f));
  EXPECT_FALSE(gear_up(f));
  EXPECT_FALSE(f->flyer_flags & FLYER_GEAR_APPLIED);
}

TEST_F(flyer_test, upside_down_it_gets_no_thrust) {
  struct tilt_case {
    const char* what;
    matrix33 rotation;
    bool climbs;
  };
  matrix33 flipped;
  // Half a turn about z points the up axis straight down and leaves forward as it was.
  matrix33_rotation_z(flipped, 3.14159265f);
  const tilt_case cases[] = {{"upright", matrix33{}, true}, {"upside down", flipped, false}};
  for (const tilt_case& c : cases) {
    flyer* f = make_flyer(HIGH);
    ASSERT_NE(f, nullptr);
    frame();
    // Both cases start from rest at the same place, so the rotation is the one difference between
    // them.
    physkit_body_set_rotation(f->body, c.rotation);
    physkit_body_set_linear_velocity(f->body, vector3{});
    physkit_body_set_angular_velocity(f->body, vector3{});
    flyer_set_goto(f, f->centre_of_mass + vector3{0.0f, 10.0f, 0.0f}, true);
    // The world is not stepped, so gravity has not yet moved the body and any vertical speed comes
    // from the flyer's own step.
    flyer_physics_step(f, 1.0f / 60.0f);
    // The commanded climb and the lift are both taken back upside down: what is left is gravity.
    const float vy = velocity(f).y;
    if (c.climbs)
      EXPECT_GT(vy, 0.1f) << c.what;
    else
      EXPECT_NEAR(vy, 0.0f, 1e-4f) << c.what;
    object_destroy(f, w_, false);
  }
}

TEST_F(flyer_test, half_a_turn_away_it_turns_the_positive_way) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  physkit_body_set_rotation(f->body, matrix33{});
  physkit_body_set_angular_velocity(f->body, vector3{});
  // Exactly opposite the identity's forward, +z, so both ways round are equally long and the sign
  // has to come from a fixed choice.
  flyer_set_facing(f, vector3{0.0f, 0.0f, -1.0f});
  flyer_physics_step(f, 1.0f / 60.0f);
  EXPECT_GT(f->last_yaw_acceleration, 0.0f);
  // And a facing to the left turns it left (negative about up).
  physkit_body_set_angular_velocity(f->body, vector3{});
  // About 79 degrees to the left of +z, well clear of the half-turn case. The spin is zeroed first
  // so the earlier turn cannot affect the sign.
  flyer_set_facing(f, vector3{-1.0f, 0.0f, 0.2f});
  flyer_physics_step(f, 1.0f / 60.0f);
  EXPECT_LT(f->last_yaw_acceleration, 0.0f);
}

TEST_F(flyer_test, crash_timers_destroy_a_flipped_or_wingless_flyer) {
  struct crash_case {
    const char* what;
    bool flip, wing;
    int32_t ms;
  };
  const crash_case cases[] = {{"flipped", true, false, 1000}, {"a wing lost", false, true, 20000}};
  for (const crash_case& c : cases) {
    flyer* f = make_flyer(HIGH);
    ASSERT_NE(f, nullptr);
    frame();
    if (c.flip) {
      matrix33 flipped;
      matrix33_rotation_z(flipped, 3.14159265f);
      physkit_body_set_rotation(f->body, flipped);
      // Copies the body's new rotation to the object, since no world step or post-physics pass
      // runs before flyer_update.
      vehicle_sync_from_body(f);
    }
    if (c.wing)
      for (uint32_t i = 0; i < f->model.part_count; ++i)
        if (vehicle_part_def_is(f->model.parts[i].def, VEHICLE_PART_WING)) {
          f->model.parts[i].flags |= VEHICLE_PART_DETACHED;
          break;
        }
    flyer_update(f, FLYER_TEST_FRAME);
    ASSERT_TRUE(timestamp_valid(f->crash_time)) << c.what;
    EXPECT_NEAR(timestamp_time_left(f->crash_time), c.ms, 40) << c.what;
    // Jumps the clock without flying the frames between. For the flipped case that is 900 ms, 100
    // short of the timer, and the 200 ms below take it 100 past.
    game_clock_advance(int64_t(c.ms - 100) * 1000, int64_t(c.ms - 100) * 1000);
    flyer_update(f, FLYER_TEST_FRAME);
    EXPECT_FALSE(f->is_dead()) << c.what;
    game_clock_advance(200000, 200000);
    flyer_update(f, FLYER_TEST_FRAME);
    EXPECT_TRUE(f->is_dead()) << c.what;
    // The wreck: no control action, no engine, damped.
    EXPECT_EQ(f->control_action, nullptr) << c.what;
    EXPECT_FALSE(engine_running(f)) << c.what;
    EXPECT_FLOAT_EQ(kit_body_linear_damping(f->body), 0.2f) << c.what;
    EXPECT_FLOAT_EQ(kit_body_angular_damping(f->body), 0.2f) << c.what;
    object_destroy(f, w_, false);
  }
}

TEST_F(flyer_test, the_spare_thruster_slot_is_stopped_but_never_made) {
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  EXPECT_EQ(f->thruster_effects[FLYER_THRUSTER_EFFECTS - 1], OBJECT_HANDLE_NONE);
  // A value planted by hand, to show that the stop clears the whole array and not just the slots
  // the thrusters fill.
  f->thruster_effects[FLYER_THRUSTER_EFFECTS - 1] = 0x12345;
  flyer_thrusters_stop(f);
  for (object_handle h : f->thruster_effects) EXPECT_EQ(h, OBJECT_HANDLE_NONE);
}

TEST_F(flyer_test, the_demo_script_flies_across_the_site_and_back) {
  ASSERT_TRUE(flyer_console_register());
  const vector3 home{70.0f, 30.0f, -90.0f};
  flyer* f = make_flyer(home);
  ASSERT_NE(f, nullptr);
  frame();
  std::istringstream in(vehicle_content_text("demo/demo_flyer.txt"));
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    const size_t at = line.find("on_play flyer_goto demo_flyer");
    if (at != 0) continue;
    // The matched prefix is 29 characters long, so this keeps the script's own arguments and
    // changes only the flyer's name. Both lines run before any frame, yet the flyer reaches the
    // first place by 7.5 s and is home by 16 s.
    line = "flyer_goto test_flyer" + line.substr(29);
    ASSERT_TRUE(console_execute(line.c_str())) << line << ": " << message();
    ++lines;
  }
  EXPECT_EQ(lines, 2);
  frame(frames_of(7.5f));
  EXPECT_LT(vector3_distance(f->centre_of_mass, f->goto_target), 0.2f);
  EXPECT_LT(vector3_distance_xz(f->position, vector3{45.0f, 0.0f, -60.0f}), 1.0f);
  frame(frames_of(8.5f));
  EXPECT_LT(vector3_distance_xz(f->position, home), 1.0f);
  EXPECT_GT(f->orientation.up.y, 0.95f);
}

TEST_F(flyer_test, its_engine_loop_hears_its_forward_speed_engine_pitch_and_strain) {
  // The engine sounds behind the vehicle's engine start, as the game installs them.
  vehicle_object_hooks& hooks = vehicle_object_hooks_get();
  // Copies the hooks before they are changed and puts them back on every way out, including a
  // failed ASSERT, which returns early.
  struct restore {
    vehicle_object_hooks saved = vehicle_object_hooks_get();
    ~restore() { vehicle_object_hooks_get() = saved; }
  } const restore_hooks;
  hooks.engine_sounds_start = vehicle_engine_sounds_start;
  hooks.engine_sounds_stop = vehicle_engine_sounds_stop;
  hooks.engine_sound_playing = vehicle_engine_sound_playing;
  vehicle_audio_record_clear();
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  ASSERT_NE(f->engine_sound, -1) << "streamed in high, its engine loop plays";
  flyer_set_max_speed(f, 12.0f);
  // 80 m ahead at a limit of 12 m/s is more than the 3 s below can cover, so the flyer is still
  // under way at the end.
  flyer_set_goto(f, f->centre_of_mass + f->orientation.forward * 80.0f, false);
  bool strained = false;
  float top_rpm = 0.0f;
  for (int i = 0; i < frames_of(3.0f); ++i) {
    frame();
    // Strain lasts only while the pitch lags its target, so it is gathered frame by frame instead
    // of read at the end.
    strained = strained || vehicle_audio_record_get().engine_load == 1.0f;
    top_rpm = std::fmax(top_rpm, vehicle_audio_record_get().engine_rpm);
  }
  EXPECT_TRUE(strained) << "the pitch lagged its target by more than 500 while it sped up";
  EXPECT_GT(top_rpm, FLYER_IDLE_RPM + 500.0f);
  // One more update with no physics after it, so the record matches the flyer's present fields and
  // velocity.
  vehicle_engine_sound_update(f, FLYER_TEST_FRAME);
  const vehicle_audio_record& r = vehicle_audio_record_get();
  EXPECT_EQ(r.engine_rpm, f->engine_rpm);
  EXPECT_EQ(r.engine_load, f->engine_strain);
  EXPECT_NEAR(r.engine_speed, vector3_dot(velocity(f), f->orientation.forward), 1e-4f);
  EXPECT_GT(r.engine_speed, 6.0f) << "it flies nose first";
  // Destroyed here, while the sound hooks are still installed, so that its loop is stopped through
  // them.
  object_destroy(f, w_, false);
}

TEST_F(flyer_test, the_players_kill_counts_once) {
  stats_reset(true, false);
  flyer* f = make_flyer(HIGH);
  ASSERT_NE(f, nullptr);
  frame();
  const int32_t before = stat_get_value(64);
  // Noted before the explosion, which is where the kill is counted.
  flyer_note_player_damage(f);
  vehicle_explode(f, nullptr, false, nullptr, true);
  EXPECT_TRUE(f->is_dead());
  // With statistics tracking disabled the count must stay as it was.
  EXPECT_EQ(stat_get_value(64), before + (stats_tracking_disabled() ? 0 : 1));
}

}  // namespace
