// The firing decisions over a pattern with three control points and two ammunition rows: the burst
// bounds, the range fraction with its ammunition floor and guards, the penetration range, the
// pattern-less weapon, the doubling against a melee-armed player and the friendly spacing.
#include "ai/combat/combat_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ai/combat/combat_target.h"
#include "app/difficulty.h"
#include "base/random.h"
#include "characters/human_weapons.h"
#include "game/look_wiring.h"
#include "tests/ai/behaviour_bed.h"
#include "weapons/firing_patterns.h"
#include "weapons/weapon_table.h"

namespace combat_fire_cases {
namespace {

// A control point starts with its range fraction, then the smallest and largest burst. An
// ammunition row pairs the filled part of the magazine with the lowest range fraction allowed
// there, and the rows run from fuller to emptier. The counts say how many entries are in use;
// setting ammo_minimum_count to 0 turns the floor off.
firing_pattern three_points() {
  firing_pattern p;
  p.name = "test";
  p.control_points[0] = {0.0f, 2.0f, 4.0f, 1.0f, 2.0f};
  p.control_points[1] = {0.5f, 4.0f, 8.0f, 2.0f, 3.0f};
  p.control_points[2] = {1.0f, 6.0f, 10.0f, 3.0f, 4.0f};
  p.control_point_count = 3;
  p.ammo_minimums[0] = {0.5f, 0.3f};
  p.ammo_minimums[1] = {0.2f, 0.6f};
  p.ammo_minimum_count = 2;
  return p;
}

// Repeats the difficulty scaling and the lower limit of one round, so the expected sizes hold at
// whichever difficulty is set.
float scaled(float size) { return std::max(size * difficulty_value(DIFFICULTY_ENEMY_BURST_SIZE), 1.0f); }

TEST(combat_fire, burst_bounds_interpolate_and_clamp_at_both_ends) {
  const firing_pattern p = three_points();
  struct row {
    float fraction, low, high;
  };
  // 0.25 is halfway between the points at 0 and 0.5, so the bounds are (2 + 4) / 2 = 3 and (4 + 8)
  // / 2 = 6. Likewise 0.75 gives 5 and 9. Fractions of -0.5 and 3 take the values of the first and
  // last point instead of extending the line.
  const row rows[] = {{-0.5f, 2.0f, 4.0f}, {0.0f, 2.0f, 4.0f},  {0.25f, 3.0f, 6.0f},
                      {0.75f, 5.0f, 9.0f}, {1.0f, 6.0f, 10.0f}, {3.0f, 6.0f, 10.0f}};
  for (const row& r : rows) {
    float low = 0.0f, high = 0.0f;
    firing_pattern_burst_bounds(&p, r.fraction, &low, &high);
    EXPECT_FLOAT_EQ(low, scaled(r.low)) << r.fraction;
    EXPECT_FLOAT_EQ(high, scaled(r.high)) << r.fraction;
  }
  // Sizes that scale below one round still draw at least one.
  firing_pattern tiny = p;
  for (firing_pattern_point& point : tiny.control_points) point.min_burst_size = point.max_burst_size = 0.2f;
  random_seed(7);
  // The size is drawn at random, so one draw would prove little; twenty are taken from a fixed
  // seed.
  for (int i = 0; i < 20; ++i) EXPECT_GE(firing_pattern_burst_size(&tiny, 0.5f), 1);
}

// Edits the rifle's row in the shared weapon table, so that the code under test meets the test's
// own pattern and limits. The saved copy puts the row back after each test.
class combat_fire_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    armed_test::SetUp();
    pattern_ = three_points();
    // The lookup returns a const row. The cast lets the tests change the table entry itself, which
    // the weapon code reads, where a copy would have no effect.
    rifle_row_ = const_cast<weapon_info*>(weapon_info_find("rifle"));
    ASSERT_NE(rifle_row_, nullptr);
    saved_row_ = *rifle_row_;
    // The table now points into this fixture, so the row must be restored before the fixture is
    // destroyed.
    rifle_row_->npc_firing_pattern = &pattern_;
    soldier_ = thinker({}, "ally");
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");
    ASSERT_TRUE(soldier_ && target_);
    soldier_->status.target = target_->handle;
    rifle_ = arm(soldier_, "rifle");
    ASSERT_NE(rifle_, nullptr);
    random_seed(11);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early. A null row means that nothing was saved, and
    // there is nothing to restore.
    if (rifle_row_) *rifle_row_ = saved_row_;
    armed_test::TearDown();
  }
  // Reads the pattern from the row at each call, so a test that edits the row or pattern_ sees the
  // change at once.
  float fraction(float distance, bool modifiers = true) {
    return combat_firing_range_fraction(rifle_, soldier_, distance, target_, rifle_row_->npc_firing_pattern, modifiers);
  }
  // Builds a new record per call, since a test that moves the target needs its distance measured
  // again. The check is EXPECT because the fatal ASSERT form cannot be used in a function that
  // returns a value.
  combat_target_info record() {
    combat_target_info info;
    combat_target_info_init(soldier_, &info);
    EXPECT_TRUE(combat_target_info_update(&info, false));
    return info;
  }

  firing_pattern pattern_;
  weapon_info* rifle_row_ = nullptr;
  weapon_info saved_row_;
  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
  weapon* rifle_ = nullptr;
};

// The result is the larger of distance / range and the ammunition floor, so a soldier short of
// rounds is treated as if the target were further away.
TEST_F(combat_fire_test, the_range_fraction_takes_the_ammunition_floor_and_never_divides_by_zero) {
  // The rifle's range is 80 and its magazine 30 rounds.
  struct row {
    int32_t rounds;
    float distance;
    bool ammo_rows;
    float expected;
    const char* what;
  };
  // At a distance of 8 the plain fraction is 8 / 80 = 0.1. With 9 of 30 rounds the magazine is at
  // 0.3, two thirds of the way from 0.5 down to 0.2, so the floor is 0.3 + 0.3 * 2 / 3 = 0.5. With
  // 15 rounds it is exactly at 0.5, where the first row does not apply yet and 0.1 stands.
  const row rows[] = {
      {30, 40.0f, true, 0.5f, "a full magazine: no floor"},
      {15, 8.0f, true, 0.1f, "at the first row's percentage the floor is 0"},
      {9, 8.0f, true, 0.5f, "between the rows the floor is interpolated"},
      {6, 8.0f, true, 0.6f, "at the last row"},
      {0, 8.0f, true, 0.6f, "below the last row its value"},
      {0, 8.0f, false, 0.1f, "no ammunition rows: no floor"},
  };
  for (const row& r : rows) {
    weapon_set_clip_ammo(rifle_, r.rounds);
    pattern_.ammo_minimum_count = r.ammo_rows ? 2 : 0;
    EXPECT_NEAR(fraction(r.distance), r.expected, 1e-5f) << r.what;
  }
  pattern_.ammo_minimum_count = 2;
  weapon_set_clip_ammo(rifle_, 0);
  EXPECT_NEAR(fraction(8.0f, false), 0.1f, 1e-5f) << "without modifiers there is no floor";
  // The magazine is still empty from the step above, which would give a floor of 0.6. Counting as
  // full lifts that floor and leaves 0.1.
  rifle_row_->magazine_size = 0;
  EXPECT_NEAR(fraction(8.0f), 0.1f, 1e-5f) << "a magazine size of 0 counts as full";
  rifle_row_->range = 0.0f;
  EXPECT_FLOAT_EQ(fraction(8.0f), 1.0f) << "a range of 0";
}

TEST_F(combat_fire_test, penetration_range_is_strict_and_the_distance_is_at_least_a_tenth) {
  rifle_row_->flags |= WEAPON_PENETRATING_BULLETS;
  rifle_row_->ai_penetrating_distance = 10.0f;
  struct row {
    float z;
    bool in_range;
    float distance;
  };
  // A target exactly at the penetrating distance of 10 is out, and 9.9 is in. At 0.05 the recorded
  // distance is raised to 0.1, so later code does not meet a distance near zero.
  const row rows[] = {{10.0f, false, 10.0f}, {9.9f, true, 9.9f}, {0.05f, true, 0.1f}};
  for (const row& r : rows) {
    target_->position = soldier_->position + vector3{0.0f, 0.0f, r.z};
    const combat_target_info info = record();
    EXPECT_EQ(info.target_in_penetration_range, r.in_range) << r.z;
    EXPECT_NEAR(info.target_distance, r.distance, 1e-5f) << r.z;
  }
}

TEST_F(combat_fire_test, a_weapon_without_a_pattern_fires_single_rounds_at_its_npc_refire_delay) {
  rifle_row_->npc_firing_pattern = nullptr;
  rifle_row_->npc_refire_delay = 0.75f;
  ASSERT_TRUE(combat_start_burst(nullptr, rifle_, soldier_, 0.5f, false));
  EXPECT_EQ(soldier_->ai_info->combat.burst_rounds, 1);
  EXPECT_EQ(soldier_->ai_info->combat.fire_request, AI_FIRE_PRIMARY);
  // The row's delay is in seconds and the interval in milliseconds: 0.75 becomes 750.
  EXPECT_EQ(combat_burst_interval(nullptr, rifle_row_, 0.5f), 750);
  // The running burst ends at its one round.
  rifle_->state_flags |= WEAPON_TRIGGER_HELD;
  // A held trigger with as many shots as burst_rounds marks the burst as complete. The next call
  // then returns false and clears both the count and the fire request.
  rifle_->shots_fired = 1;
  EXPECT_FALSE(combat_start_burst(nullptr, rifle_, soldier_, 0.5f, false));
  EXPECT_EQ(soldier_->ai_info->combat.burst_rounds, 0);
  EXPECT_EQ(soldier_->ai_info->combat.fire_request, 0);
}

TEST_F(combat_fire_test, the_burst_doubles_against_a_close_melee_player_with_the_control_bit) {
  // With equal bounds the random draw has one possible result, so the doubling can be checked
  // exactly.
  for (firing_pattern_point& point : pattern_.control_points) point.min_burst_size = point.max_burst_size = 3.0f;
  // The single burst is rounded before it is doubled. A scaled size of 2.4, for example, gives 2
  // and then 4, not the 5 that rounding 4.8 would give.
  const int32_t single = static_cast<int32_t>(std::lround(scaled(3.0f)));
  player* p = local_player({0.0f, 0.0f, 10.0f});
  ASSERT_NE(p, nullptr);
  arm(p, "club");
  soldier_->status.target = p->handle;
  struct row {
    bool control_bit;
    float z;
    int32_t expected;
  };
  // The first row meets both conditions; each of the others drops one, the control bit or the
  // short distance, and goes back to the single burst.
  const row rows[] = {{true, 10.0f, single * 2}, {false, 10.0f, single}, {true, 20.0f, single}};
  for (const row& r : rows) {
    // Clears the burst left by the row before. Otherwise the next start would find it with the
    // trigger released, end it and return false, as the end of this test shows.
    combat_stop_fire(soldier_->ai_info);
    p->player_flags = r.control_bit ? COMBAT_PLAYER_CONTROL_BIT : 0;
    p->position = soldier_->position + vector3{0.0f, 0.0f, r.z};
    ASSERT_TRUE(combat_start_burst(&pattern_, rifle_, soldier_, 0.5f, false));
    EXPECT_EQ(soldier_->ai_info->combat.burst_rounds, r.expected) << r.control_bit << " " << r.z;
  }
  // The weapon-use code lets go of the trigger once the burst has its rounds: the next decision
  // ends the burst instead of drawing a new one at once (the pause comes first), then starts anew.
  EXPECT_FALSE(combat_start_burst(&pattern_, rifle_, soldier_, 0.5f, false));
  EXPECT_EQ(soldier_->ai_info->combat.burst_rounds, 0);
  EXPECT_EQ(soldier_->ai_info->combat.fire_request, 0);
  EXPECT_TRUE(combat_start_burst(&pattern_, rifle_, soldier_, 0.5f, false));
}

TEST_F(combat_fire_test, an_ally_that_just_opened_fire_holds_the_second_for_200_to_400_ms) {
  // A penetrating rifle in range makes the decision not depend on sight.
  rifle_row_->flags |= WEAPON_PENETRATING_BULLETS;
  rifle_row_->ai_penetrating_distance = 50.0f;
  npc* ally = thinker({10.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(ally, nullptr);
  weapon* ally_rifle = arm(ally, "rifle");
  // The soldier has to be aware of the ally as his closest one before the ally's firing can hold
  // him back.
  ASSERT_NE(know(soldier_, ally, AI_AW_CLOSEST_ALLY), nullptr);
  ally_rifle->state_flags |= WEAPON_TRIGGER_HELD;
  // Exactly COMBAT_FRIENDLY_ROUNDS shots with the trigger held still count as just opened. One
  // more, set further down, ends the hold.
  ally_rifle->shots_fired = COMBAT_FRIENDLY_ROUNDS;
  combat_target_info info = record();
  EXPECT_FALSE(combat_try_fire(info, false));
  const int32_t wait = timestamp_time_left(soldier_->ai_info->combat.refire_time);
  EXPECT_GE(wait, COMBAT_FRIENDLY_DELAY_MIN_MS);
  EXPECT_LE(wait, COMBAT_FRIENDLY_DELAY_MAX_MS);
  EXPECT_EQ(soldier_->ai_info->combat.burst_rounds, 0);
  EXPECT_FALSE(combat_try_fire(info, false)) << "still waiting";
  // Steps just past the drawn wait. Together with the ally's extra shot this removes both reasons
  // to hold fire.
  awareness_testing::advance_ms(wait + 1);
  ally_rifle->shots_fired = COMBAT_FRIENDLY_ROUNDS + 1;
  EXPECT_TRUE(combat_try_fire(info, false)) << "the ally's burst is under way";
  EXPECT_GT(soldier_->ai_info->combat.burst_rounds, 0);
  EXPECT_EQ(soldier_->ai_info->combat.fire_request, AI_FIRE_PRIMARY);
}

TEST_F(combat_fire_test, the_nearest_npc_is_an_armed_ally_within_15_on_the_same_target) {
  // The allies stand 12, 5 and 16 away, so the third is beyond the limit of 15 throughout. The
  // test rules out the nearest candidate in turn: first 5, then 12, then nobody.
  npc* allies[3] = {thinker({0.0f, 0.0f, -12.0f}, "ally"), thinker({5.0f, 0.0f, 0.0f}, "ally"),
                    thinker({-16.0f, 0.0f, 0.0f}, "ally")};
  for (npc* ally : allies) {
    ASSERT_NE(ally, nullptr);
    arm(ally, "rifle");
    ally->status.target = target_->handle;
    know(ally, target_, AI_AW_FIRST_CONTACT);
  }
  EXPECT_EQ(combat_find_nearest_npc(soldier_), allies[1]);
  allies[1]->status.target = OBJECT_HANDLE_NONE;
  EXPECT_EQ(combat_find_nearest_npc(soldier_), allies[0]) << "an ally on another target does not pair";
  allies[0]->hit_points = 0.0f;
  EXPECT_EQ(combat_find_nearest_npc(soldier_), nullptr) << "a dead ally, and one beyond 15";
}

// The reload decision with the game's weapon handling behind the character (no animation: the
// row's reload delay sets the reload's length).
class reload_test : public combat_fire_test {
 protected:
  void SetUp() override {
    combat_fire_test::SetUp();
    // Comes after the base set-up, which arms the soldier. TearDown resets both service tables
    // first, so the base fixture and later tests do not run with the game's handling.
    ASSERT_TRUE(look_wiring_install());
  }
  void TearDown() override {
    human_weapon_services_reset();
    weapon_services_table_reset();
    combat_fire_test::TearDown();
  }
};

// True means there is nothing to wait for, whether or not a reload was possible; false means a
// reload has just begun or is still running. A caller can therefore ask again until it gets true.
TEST_F(reload_test, a_reload_starts_only_when_there_is_room_and_something_to_load) {
  // The rifle's magazine holds 30.
  struct row {
    int32_t magazine, reserve;
    const char* what;
  };
  const row nothing[] = {
      {30, 60, "a full magazine"},
      {10, 0, "no reserve rounds"},
  };
  for (const row& r : nothing) {
    weapon_set_clip_ammo(rifle_, r.magazine);
    rifle_->reserve_rounds = r.reserve;
    EXPECT_TRUE(combat_start_reload(soldier_)) << r.what << ": nothing to reload";
    EXPECT_FALSE(weapon_is_reloading(rifle_)) << r.what;
  }
  // Set before the start, because without an animation this delay is what gives the reload a
  // length. With no length the second call could not find it still running.
  rifle_row_->reload_delay = 1200;
  weapon_set_clip_ammo(rifle_, 10);
  rifle_->reserve_rounds = 60;
  EXPECT_FALSE(combat_start_reload(soldier_)) << "the reload starts";
  EXPECT_TRUE(weapon_is_reloading(rifle_));
  EXPECT_FALSE(combat_start_reload(soldier_)) << "and runs";
  EXPECT_TRUE(weapon_is_reloading(rifle_));

  EXPECT_TRUE(combat_start_reload(nullptr)) << "no character";
  // Empties the soldier's hand without touching the rifle. Arming him with the club afterwards
  // puts a weapon back, one that has no magazine to fill.
  soldier_->equipped_entry = nullptr;
  EXPECT_TRUE(combat_start_reload(soldier_)) << "nothing in hand";
  weapon* club = arm(soldier_, "club");
  ASSERT_NE(club, nullptr);
  EXPECT_TRUE(combat_start_reload(soldier_)) << "a melee weapon";
  EXPECT_FALSE(weapon_is_reloading(club));
}

}  // namespace
}  // namespace combat_fire_cases
