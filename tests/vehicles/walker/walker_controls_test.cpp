// The walker's controls and locomotion pieces: the stick's direction, landings, resting poses, the
// jets' fuel, the footstep shake, the mount's approach, losing the ground and the thrust sound.
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "services/audio_services.h"
#include "tests/audio/named_sounds.h"
#include "tests/vehicles/vehicle_foley_recorder.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_controls.h"
#include "vehicles/walker/walker_locomotion.h"

namespace {

constexpr float DEGREES = 0.017453293f;

// A unit vector in the ground plane: 0 degrees is +z and 90 is +x, so for a walker facing +z
// positive angles lie to its right.
vector3 heading(float degrees) { return vector3{std::sin(degrees * DEGREES), 0.0f, std::cos(degrees * DEGREES)}; }

TEST(walker_direction, the_stick_angle_picks_the_state_and_the_way_it_walks) {
  // A walker facing +z: its right is +x.
  const matrix33 facing{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  struct row {
    float degrees;
    int state;
    vector3 along;
  };
  // The rows sit on both sides of each change: forward turns sideways between 40 and 50 degrees,
  // and sideways turns backward between 130 and 140. The negative angles mirror this to the left.
  const row rows[] = {
      {0.0f, WALKER_ANIM_WALK, {0.0f, 0.0f, 1.0f}},          {40.0f, WALKER_ANIM_WALK, {0.0f, 0.0f, 1.0f}},
      {50.0f, WALKER_ANIM_WALK_RIGHT, {1.0f, 0.0f, 0.0f}},   {-50.0f, WALKER_ANIM_WALK_LEFT, {-1.0f, 0.0f, 0.0f}},
      {130.0f, WALKER_ANIM_WALK_RIGHT, {1.0f, 0.0f, 0.0f}},  {140.0f, WALKER_ANIM_WALK_BACK, {0.0f, 0.0f, -1.0f}},
      {-170.0f, WALKER_ANIM_WALK_BACK, {0.0f, 0.0f, -1.0f}},
  };
  for (const row& r : rows) {
    vector3 along;
    // The stick is pushed only 0.7 of the way, yet the direction that comes back must have length
    // 1: only the angle may count here.
    EXPECT_EQ(walker_direction_state(facing, heading(r.degrees) * 0.7f, &along), r.state) << r.degrees;
    EXPECT_LT(vector3_distance(along, r.along), 1e-5f) << r.degrees;
  }
}

TEST(walker_landing, the_fall_speed_and_ground_speed_pick_the_landing) {
  struct row {
    float fall, ground;
    int jet_frame;
    int32_t since_ms;
    bool soft;
    int action;
    float weight;
  };
  // Most rows vary the first one. The weight of its stop is the fall speed over 12, so 10 m/s
  // gives 10 / 12 = 0.83. The same fall is soft at jet frame 20 but not at 31, and soft 500 ms
  // after the ground timer but not at 900. A soft landing has no action, shown as -1.
  const row rows[] = {
      {-10.0f, 6.0f, -1, 900, false, WALKER_ANIM_LAND_RUN_STOP, 10.0f / 12.0f},
      {-20.0f, 6.0f, -1, 900, false, WALKER_ANIM_LAND_NORMAL, 1.0f},
      {-10.0f, 5.0f, -1, 900, false, WALKER_ANIM_LAND_NORMAL, 1.0f},  // slow on the ground
      {-13.0f, 8.0f, -1, 900, false, WALKER_ANIM_LAND_RUN, 1.0f},     // full strength
      {-3.0f, 6.0f, -1, 900, true, -1, 1.0f},
      {-10.0f, 6.0f, 20, 900, true, -1, 1.0f},  // early in the jet's take-off
      {-10.0f, 6.0f, 31, 900, false, WALKER_ANIM_LAND_RUN_STOP, 10.0f / 12.0f},
      {-10.0f, 6.0f, -1, 500, true, -1, 1.0f},  // the ground timer ran out just now
  };
  for (const row& r : rows) {
    const walker_landing l = walker_landing_choice(r.fall, r.ground, r.jet_frame, r.since_ms);
    EXPECT_EQ(l.soft, r.soft) << r.fall << " " << r.jet_frame << " " << r.since_ms;
    EXPECT_EQ(l.action, r.action) << r.fall;
    EXPECT_NEAR(l.weight, r.weight, 1e-5f) << r.fall;
  }
}

TEST(walker_rest, the_mode_and_kind_pick_the_resting_pose) {
  struct row {
    int mode, kind, reason;
    bool some;
    int base, transition;
  };
  const row rows[] = {
      {0, WALKER_KIND_COMBAT, 0, false, -1, -1},
      {1, WALKER_KIND_MINI, 0, true, WALKER_ANIM_CROUCH_READY, WALKER_ANIM_TAKEOFF},
      {1, WALKER_KIND_COMBAT, 0, false, -1, -1},
      {2, WALKER_KIND_FLAMER, 0, false, -1, -1},
      {2, WALKER_KIND_COMBAT, 0, true, WALKER_ANIM_STAND, WALKER_ANIM_CROUCH_TO_STAND},
      {3, WALKER_KIND_MINI, 9, false, -1, -1},
      {4, WALKER_KIND_MINI, 9, true, WALKER_ANIM_CROUCH_READY, WALKER_ANIM_DIVE},
      {4, WALKER_KIND_MINI, 0, true, WALKER_ANIM_CROUCH, WALKER_ANIM_VEHICLE_EXIT},
      {4, WALKER_KIND_COMBAT, 0, true, WALKER_ANIM_CROUCH, WALKER_ANIM_STAND_TO_CROUCH},
      {5, WALKER_KIND_MINI, 0, false, -1, -1},
  };
  for (const row& r : rows) {
    // Both start at 0, which no row without a pose expects, so the -1 there proves that the call
    // writes its outputs even when it returns false.
    int base = 0, transition = 0;
    EXPECT_EQ(walker_rest_choice(r.mode, r.kind, r.reason, &base, &transition), r.some) << r.mode << " " << r.kind;
    EXPECT_EQ(base, r.base) << r.mode << " " << r.kind;
    EXPECT_EQ(transition, r.transition) << r.mode << " " << r.kind;
  }
}

TEST(walker_motion, fuel_shake_mount_approach_and_lost_ground) {
  // The jets' fuel fills from 0 to 2.7 in 0.54 s and no further.
  float fuel = 0.0f;
  // The fill rate is 2.7 / 0.54 = 5 a second, or 0.15 a step: 17 steps reach 2.55, and the
  // eighteenth reaches the maximum.
  for (int i = 0; i < 17; ++i) fuel = walker_fuel_recharged(fuel, 0.03f);
  EXPECT_LT(fuel, WALKER_FUEL_MAX);
  fuel = walker_fuel_recharged(fuel, 0.03f);
  EXPECT_NEAR(fuel, WALKER_FUEL_MAX, 1e-4f);
  // Compared exactly: another 0.15 on a full tank must be cut to the maximum itself, without
  // rounding left over.
  EXPECT_EQ(walker_fuel_recharged(fuel, 0.03f), WALKER_FUEL_MAX);

  // The footstep shake: 0.4 of the kind's strength standing, full up to 9 m/s, more beyond.
  EXPECT_NEAR(walker_footstep_shake(WALKER_KIND_COMBAT, 0.0f), 0.4f, 1e-6f);
  // The standing share is the same for each kind, so 0.24 means a flamer's strength of 0.6 against
  // the combat walker's 1.
  EXPECT_NEAR(walker_footstep_shake(WALKER_KIND_FLAMER, 0.0f), 0.24f, 1e-6f);
  EXPECT_NEAR(walker_footstep_shake(WALKER_KIND_MINI, 4.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(walker_footstep_shake(WALKER_KIND_COMBAT, 18.0f), 1.8f, 1e-5f);

  // Mounting: toward its place behind the vehicle's offset, at most 5 m/s on each axis.
  const matrix33 turned{{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};  // facing +x
  const vector3 car{10.0f, 0.0f, 0.0f};
  const vector3 offset{0.0f, -1.0f, 2.0f};
  // The offset turned by the vehicle is (2, -1, 0), and the place is the car's position less that:
  // (8, 1, 0). From the origin, getting there in 0.1 s would take 80 m/s along x and 10 along y,
  // so both are cut to 5.
  const vector3 v = walker_mount_velocity(vector3{}, &car, &turned, offset, 0.1f);
  EXPECT_NEAR(v.x, 5.0f, 1e-5f);
  EXPECT_NEAR(v.y, 5.0f, 1e-5f);
  EXPECT_NEAR(v.z, 0.0f, 1e-5f);
  // Only 0.05 m of height is missing, and 0.05 / 0.1 s = 0.5 m/s is under the cap, so the step
  // ends on the place without passing it.
  const vector3 near = walker_mount_velocity(vector3{8.0f, 0.95f, 0.0f}, &car, &turned, offset, 0.1f);
  EXPECT_NEAR(near.y, 0.5f, 1e-4f) << "close by, within a step";
  // Without a vehicle there is no place to go, so the velocity is zero.
  EXPECT_EQ(vector3_length(walker_mount_velocity(vector3{}, nullptr, nullptr, offset, 0.1f)), 0.0f);

  // Losing the ground without thrust: upward speed cut to 0.2 of itself, 20 x dt less.
  EXPECT_NEAR(walker_lost_ground_vertical(5.0f, 0.05f), 0.0f, 1e-5f);
  // A downward speed is not cut to 0.2, only lowered further: -2 - 20 x 0.05 = -3. The upward case
  // above gives 5 x 0.2 - 1 = 0.
  EXPECT_NEAR(walker_lost_ground_vertical(-2.0f, 0.05f), -3.0f, 1e-5f);
}

TEST(walker_thrust_sound, it_stops_250_ms_after_the_last_thrusting_step) {
  // With the stepped source, time moves by the advances below, so the check can be made just
  // before and just after the timer's end.
  clock_set_stepped_source();
  named_sounds names;
  vehicle_foley_recorder_install();
  vehicle_foley_record_clear();
  walker w;
  int foley = -1;
  ASSERT_EQ(audio_services_get().vehicle_foley_get_id("walker_thrust", &foley), 0);
  w.thrust_sound = audio_services_get().vehicle_foley_play(foley, nullptr);
  ASSERT_NE(w.thrust_sound, -1);
  timestamp_set(w.thrust_sound_timer, 250);  // the last thrusting step
  // The advance is in microseconds while the timer is in milliseconds: 240000 is 240 ms, 10 short
  // of the 250.
  game_clock_advance(240000, 240000);
  walker_thrust_sound_check(&w);
  EXPECT_TRUE(audio_services_get().vehicle_foley_playing(w.thrust_sound)) << "240 ms on";
  // The check sets thrust_sound to -1 when it stops the sound, so the handle is kept here to ask
  // about that sound afterwards.
  const int sound = w.thrust_sound;
  game_clock_advance(20000, 20000);
  walker_thrust_sound_check(&w);
  EXPECT_FALSE(audio_services_get().vehicle_foley_playing(sound)) << "260 ms on";
  EXPECT_EQ(w.thrust_sound, -1);
  EXPECT_FALSE(timestamp_valid(w.thrust_sound_timer));
}

}  // namespace
