// The rules of the utility weapons and pick-ups that need no world: the arc welder's priorities,
// search and drawing, the grinder's spin-up, the pick-up reach, the spin phase and the dropped
// items' clean-up.
#include <gtest/gtest.h>

#include <cmath>

#include "weapons/arc_welder.h"
#include "weapons/grinder.h"
#include "weapons/item_passes.h"
#include "weapons/item_touch.h"
#include "weapons/utility_weapons.h"

namespace {

// Attitude 0 ranks highest, and a priority of 0 means the character is not arced. Friendly fire
// brings in attitudes 3 and 4, at 3 and 1, below the others.
TEST(arc_welder_rules, characters_are_arced_by_attitude_and_allies_only_with_friendly_fire) {
  const struct {
    int attitude;
    bool friendly_fire;
    int32_t priority;
  } cases[] = {{0, false, 10}, {1, false, 9}, {2, false, 6}, {3, false, 0},
               {4, false, 0},  {0, true, 10}, {3, true, 3},  {4, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attitude " << c.attitude << " friendly fire " << c.friendly_fire);
    EXPECT_EQ(arc_character_priority(c.attitude, c.friendly_fire), c.priority);
  }
}

// Priority decides before distance: a vehicle at 9 m replaces a wall at 3 m. At equal priority the
// slack is added to the old distance, so against 3.0 + 0.15 = 3.15 an end at 3.1 replaces and one
// at 3.3 does not.
TEST(arc_welder_rules, a_search_lands_on_a_vehicle_over_a_wall_and_keeps_a_nearer_end_of_equal_priority) {
  const struct {
    int32_t old_priority, new_priority;
    bool forced;
    float new_distance, old_distance, slack;
    bool replaces;
  } cases[] = {
      {ARC_PRIORITY_SURFACE, ARC_PRIORITY_VEHICLE, false, 9.0f, 3.0f, 0.0f, true},   // vehicle over wall
      {ARC_PRIORITY_VEHICLE, ARC_PRIORITY_SURFACE, false, 1.0f, 9.0f, 0.2f, false},  // wall never over vehicle
      {ARC_PRIORITY_VEHICLE, ARC_PRIORITY_SURFACE, true, 1.0f, 9.0f, 0.0f, true},    // unless forced
      {ARC_PRIORITY_SURFACE, ARC_PRIORITY_SURFACE, false, 3.1f, 3.0f, 0.15f, true},  // within the slack
      {ARC_PRIORITY_SURFACE, ARC_PRIORITY_SURFACE, false, 3.3f, 3.0f, 0.15f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_priority << " -> " << c.new_priority << " forced " << c.forced);
    EXPECT_EQ(arc_search_replaces(c.old_priority, c.new_priority, c.forced, c.new_distance, c.old_distance, c.slack),
              c.replaces);
  }
}

// The chance is held between 0.7 and 1. At 30 fps it is already 0.9, above the 0.85 of a straight
// line from 20 to 40 fps.
TEST(arc_welder_rules, arcs_are_drawn_every_frame_at_40_fps_and_with_chance_07_at_20) {
  EXPECT_FLOAT_EQ(arc_welder_draw_chance(40.0f), 1.0f);
  EXPECT_FLOAT_EQ(arc_welder_draw_chance(60.0f), 1.0f);
  EXPECT_FLOAT_EQ(arc_welder_draw_chance(30.0f), 0.9f);
  EXPECT_FLOAT_EQ(arc_welder_draw_chance(20.0f), 0.7f);
  EXPECT_FLOAT_EQ(arc_welder_draw_chance(5.0f), 0.7f);
}

// Frames of `dt` held until the grinder fires; -1 when it never does within a second.
int frames_to_fire(float dt, float rate) {
  // Both start at zero, so the count covers a complete spin-up.
  float charge = 0.0f, glow = 0.0f;
  // The limit of one second ends the loop if the charge never gets there.
  for (int frame = 1; frame * dt <= 1.0f; ++frame)
    if (grinder_charge_step(&charge, &glow, true, dt, rate)) return frame;
  return -1;
}

// Both bounds are exclusive: exactly 5 m/s or an impulse sum of exactly 15 does not set the tank
// off.
TEST(carried_object_rules, a_tank_hitting_a_vehicle_goes_off_only_above_5_m_per_s_with_an_impulse_sum_above_15) {
  const struct {
    float vehicle_speed, impulse_sum;
    bool detonates;
  } cases[] = {{4.0f, 1000.0f, false}, {6.0f, 16.0f, true}, {6.0f, 15.0f, false}, {5.0f, 100.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vehicle_speed << " m/s, impulse " << c.impulse_sum);
    // The rule takes the speed squared, so the bound of 5 m/s is met at 25.
    EXPECT_EQ(weapon_carried_hit_detonates(c.impulse_sum, c.vehicle_speed * c.vehicle_speed), c.detonates);
  }
}

// The rate is charge per second and the grinder fires at a full charge of 1, so 3 per second needs
// a third of a second.
TEST(grinder_rules, fires_after_a_third_of_a_second_held_or_a_fifth_upgraded) {
  const struct {
    float rate;
    float seconds;
  } cases[] = {{GRINDER_SPIN_RATE, 1.0f / 3.0f}, {GRINDER_SPIN_RATE_UPGRADED, 1.0f / 5.0f}};
  for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "rate " << c.rate << " frame " << dt);
      const int frame = frames_to_fire(dt, c.rate);
      // Stops here on -1, which is no frame number.
      ASSERT_GT(frame, 0);
      // Firing can happen only on a frame, so the time may be off by one frame.
      EXPECT_NEAR(frame * dt, c.seconds, dt + 1e-4f);
    }
  }
}

TEST(grinder_rules, releasing_early_drops_the_charge_at_once_and_the_glow_fades) {
  float charge = 0.0f, glow = 0.0f;
  // 10 frames of 1/60 s at 3 per second give a charge of 0.5, half of what firing needs.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(grinder_charge_step(&charge, &glow, true, 1.0f / 60.0f, GRINDER_SPIN_RATE));
  EXPECT_NEAR(charge, 0.5f, 1e-4f);
  EXPECT_FALSE(grinder_charge_step(&charge, &glow, false, 1.0f / 60.0f, GRINDER_SPIN_RATE));
  EXPECT_EQ(charge, 0.0f);
  // The glow falls by 7 per second instead of dropping at once: 0.5 - 7/60 = 0.383 after one
  // frame.
  EXPECT_NEAR(glow, 0.5f - 7.0f / 60.0f, 1e-4f);
  // Pressing again starts from nothing: a full third of a second once more.
  EXPECT_EQ(frames_to_fire(1.0f / 60.0f, GRINDER_SPIN_RATE), 20);
}

TEST(pick_up_rules, an_item_up_to_19_m_above_counts_as_level_for_the_reach) {
  // Reach of a plain item of render radius 0.5: 0.5 + 1.2 = 1.7 m.
  const struct {
    float x, up, z;
    bool reached;
  } cases[] = {{1.6f, 0.0f, 0.0f, true}, {1.8f, 0.0f, 0.0f, false}, {1.0f, 1.9f, 0.0f, true},
               {1.0f, 3.2f, 0.0f, true}, {1.0f, 3.3f, 0.0f, false}, {1.0f, -1.5f, 0.0f, false},
               {0.0f, -1.6f, 0.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.up << " " << c.z);
    EXPECT_EQ(item_touch_in_reach(c.x, c.up, c.z, 0.5f, TOUCH_EXTRA_PLAIN), c.reached);
  }
  // The render radius counts up to 0.7 m.
  EXPECT_TRUE(item_touch_in_reach(1.9f, 0.0f, 0.0f, 5.0f, TOUCH_EXTRA_PLAIN));
  // A radius of 5 counts as 0.7, so the reach is 0.7 + 1.2 = 1.9 m.
  EXPECT_FALSE(item_touch_in_reach(1.95f, 0.0f, 0.0f, 5.0f, TOUCH_EXTRA_PLAIN));
}

// The handle times 200 ms is added to the time, and the remainder by the spin time gives the part
// of a turn: 1250 of 5000 ms is a quarter.
TEST(item_pass_rules, a_pick_up_turns_once_per_spin_time_with_a_phase_of_200_ms_per_handle) {
  constexpr float TWO_PI = 6.2831853f;
  EXPECT_FLOAT_EQ(item_spin_angle(0, 0, 5000), 0.0f);
  EXPECT_FLOAT_EQ(item_spin_angle(0, 1250, 5000), TWO_PI / 4.0f);
  EXPECT_FLOAT_EQ(item_spin_angle(0, 5000, 5000), 0.0f);
  EXPECT_FLOAT_EQ(item_spin_angle(1, 0, 5000), item_spin_angle(0, 200, 5000));
  EXPECT_FLOAT_EQ(item_spin_angle(25, 0, 5000), 0.0f);  // 25 x 200 ms is a whole turn
  // Neighbouring handles stand 200 ms apart, so items side by side do not turn in step.
  EXPECT_NE(item_spin_angle(3, 777, 5000), item_spin_angle(4, 777, 5000));
}

TEST(item_pass_rules, dropped_items_go_when_records_run_short_far_away_after_10_s_or_fast_after_30_s) {
  const struct {
    const char* what;
    // The state lists, in order: whether it is a weapon, whether it goes fast, free weapon
    // records, free item records, distance in metres and age in ms. A weapon is judged by the
    // weapon records: with 20 of them free it stays even at 0 free item records.
    item_cleanup_state s;
    bool due;
  } cases[] = {
      {"14 free item records", {false, false, 200, 14, 5.0f, 0}, true},
      {"15 free item records", {false, false, 200, 15, 5.0f, 0}, false},
      {"19 free weapon records", {true, false, 19, 0, 5.0f, 0}, true},
      {"20 free weapon records", {true, false, 20, 0, 5.0f, 0}, false},
      {"200 m away after 10 s", {false, false, 200, 400, 200.0f, 10001}, true},
      {"200 m away before 10 s", {false, false, 200, 400, 200.0f, 9999}, false},
      {"near, not fast", {false, false, 200, 400, 20.0f, 60000}, false},
      {"near, fast after 30 s", {false, true, 200, 400, 20.0f, 30001}, true},
      {"near, fast before 30 s", {false, true, 200, 400, 20.0f, 29999}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(item_cleanup_due(c.s), c.due);
  }
}

}  // namespace
