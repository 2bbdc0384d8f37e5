// The alert level: the value's level with its hysteresis, floor and cap, the level names, the
// refusal of overlapping bands, and the once-a-second tick (decay delay and ramp, the activities'
// hold, the multiplayer and party modes, the fall to green with its grace period), on a stepped
// game clock.
#include "ai/campaign/alert_level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/campaign_services.h"
#include "app/difficulty.h"
#include "app/gameflow.h"
#include "base/clock.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "services/activity_services.h"
#include "world/script_event_ids.h"

namespace alert_level_cases {
namespace {

// Checks the alert module against a small tuning table, with game time moved by hand. The fixture
// loads TABLE before resetting the world state, so the numbers in the cases are its bands:
// 100..200 yellow, 300..400 orange, 500..600 red. A value set directly takes effect at once, while
// pending gain and decay are applied by alert_update, which tick_after calls once the clock has
// moved. State, tables, notices and service hooks are global, so the fixture restores them around
// the cases.
constexpr const char* TABLE =
    "<root><Table><GameStateData>"
    "<SolidYellowMin>100</SolidYellowMin><SolidYellowMax>200</SolidYellowMax>"
    "<SolidOrangeMin>300</SolidOrangeMin><SolidOrangeMax>400</SolidOrangeMax>"
    "<SolidRedMin>500</SolidRedMin><SolidRedMax>600</SolidRedMax>"
    "<DecayRateGreen>1</DecayRateGreen><DecayRateYellow>2</DecayRateYellow>"
    "<DecayRateOrange>3</DecayRateOrange><DecayRateRed>4</DecayRateRed>"
    "<ContactGrowRate>1</ContactGrowRate><structure_damage_threshold>0.05</structure_damage_threshold>"
    "<MaxDecayMultiplier>4</MaxDecayMultiplier><decay_ramp_period>20</decay_ramp_period>"
    "<decay_start_period>20</decay_start_period>"
    "</GameStateData></Table></root>";

// The widening comes before the multiplication by 1000, so a long step cannot overflow int. Both
// arguments take the same step.
void advance(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// False means either that the text did not open or that the reader refused it. The tree is closed
// in both outcomes, and callers print the scratch text for the reason.
bool read_table(const char* text) {
  xml_node* t = xtbl_open_text(text);
  if (!t) return false;
  const bool ok = alert_level_table_read(t, "test");
  xtbl_close(t);
  return ok;
}

bool g_hold = false;
bool holding() { return g_hold; }

class alert_level_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_mode_set_bits(0);
    difficulty_reset();
    campaign_services_reset();
    activity_services_get().activities_hold_alert = activity_services_defaults().activities_hold_alert;
    campaign_notices_clear();
    alert_level_reset_tables();
    alert_structures_clear();
    // A fatal failure here returns from SetUp and skips the test body, so no case runs on tables
    // other than TABLE.
    ASSERT_TRUE(read_table(TABLE)) << thread_scratch_text();
    alert_world_reset();
    g_hold = false;
  }
  void TearDown() override {
    game_mode_set_bits(0);
    campaign_services_reset();
    activity_services_get().activities_hold_alert = activity_services_defaults().activities_hold_alert;
    alert_level_reset_tables();
  }
  // One tick after `ms` of game time.
  void tick_after(int ms) {
    // The clock moves first so that the update sees the time as already passed. However large ms
    // is, the update runs once, so decay over several seconds needs several calls.
    advance(ms);
    alert_update();
  }
};

TEST_F(alert_level_test, the_level_follows_the_value_with_hysteresis) {
  struct step {
    float value;
    int level;
    float stored;
  };
  struct sequence {
    const char* name;
    std::vector<step> steps;
  };
  // Between two solid bands the level depends on the direction: 299 is still yellow on the way up,
  // and 201 is still orange on the way down. The steps of a sequence therefore run in order, with
  // a reset only between sequences.
  const sequence sequences[] = {
      {"rising from 0", {{99, 0, 99}, {100, 1, 100}, {299, 1, 299}, {300, 2, 300}}},
      {"falling from orange", {{350, 2, 350}, {201, 2, 201}, {200, 1, 200}, {0, 0, 0}}},
      {"past red's max", {{650, 3, 600}, {550, 3, 550}, {400, 2, 400}}},
  };
  for (const sequence& s : sequences) {
    alert_world_reset();
    for (const step& st : s.steps) {
      alert_value_set(st.value);
      EXPECT_EQ(alert_level_get(), st.level) << s.name << " at " << st.value;
      EXPECT_FLOAT_EQ(alert_value_get(), st.stored) << s.name << " at " << st.value;
    }
  }
  // A floor above the cap stores the cap.
  alert_state_edit().floor_value = 450.0f;
  // Set directly because alert_bounds_set refuses a maximum below the minimum. The 0 would rise to
  // the floor of 450, and the cap then wins with 250.
  alert_state_edit().cap_value = 250.0f;
  alert_value_set(0.0f);
  EXPECT_FLOAT_EQ(alert_value_get(), 250.0f);
}

TEST_F(alert_level_test, level_names_and_bounds) {
  const std::pair<const char*, int> names[] = {{"RED", 3}, {"green", 0}, {"Orange", 2}, {"", -1}, {"purple", -1}};
  for (const auto& [name, level] : names) EXPECT_EQ(alert_level_from_name(name), level) << name;
  EXPECT_EQ(alert_level_from_name(nullptr), -1);

  alert_bounds_set(2, 1);  // refused: max below min
  EXPECT_EQ(alert_state_get().floor_level, 0);
  // The arguments are levels, not values: floor 1 becomes yellow's minimum of 100, and cap 2
  // becomes orange's maximum of 400.
  alert_bounds_set(1, 2);
  EXPECT_FLOAT_EQ(alert_value_get(), 100.0f) << "pulled up to the floor";
  EXPECT_EQ(alert_level_get(), 1);
  alert_value_set(550.0f);
  EXPECT_FLOAT_EQ(alert_value_get(), 400.0f) << "held at the cap";
  alert_bounds_reset();
  alert_value_set(550.0f);
  EXPECT_EQ(alert_level_get(), 3);
}

TEST_F(alert_level_test, overlapping_bands_are_refused_and_never_hang_the_walk) {
  std::string text = TABLE;
  // Orange now starts at 150, inside yellow's 100..200, so the message has to name both bands.
  text.replace(text.find("<SolidOrangeMin>300"), std::strlen("<SolidOrangeMin>300"), "<SolidOrangeMin>150");
  EXPECT_FALSE(read_table(text.c_str()));
  EXPECT_NE(std::strstr(thread_scratch_text(), "yellow"), nullptr) << thread_scratch_text();
  EXPECT_NE(std::strstr(thread_scratch_text(), "orange"), nullptr) << thread_scratch_text();
  EXPECT_FLOAT_EQ(alert_level_info_get(2).min, 300.0f) << "the refused table changed nothing";

  // Bands built by hand that overlap: the walk still settles.
  alert_level_info_edit(1).upper = 150.0f;
  // At 175 yellow is past its upper bound of 150 while orange is under its lower bound of 200, so
  // each level points to the other. The case asks for no particular level, just that the walk
  // returns one in range.
  alert_level_info_edit(2).lower = 200.0f;
  const int level = alert_level_walk(1, 175.0f);
  EXPECT_GE(level, 0);
  EXPECT_LE(level, 3);
}

TEST_F(alert_level_test, decay_waits_for_its_delay_then_ramps) {
  alert_value_set(600.0f);  // red, rate 4
  tick_after(ALERT_TICK_MS);
  EXPECT_FLOAT_EQ(alert_value_get(), 600.0f) << "the rise restarted the delay";
  // With the tick above, this makes twenty ticks without loss: the first restarts the delay and
  // the other 19 fall inside its 20 s.
  for (int s = 1; s < 20; ++s) tick_after(ALERT_TICK_MS);
  EXPECT_FLOAT_EQ(alert_value_get(), 600.0f) << "no decay for 20 s";
  // Then the factor grows from 1 (never below) towards 4 over 20 s.
  tick_after(ALERT_TICK_MS);
  const float first = 600.0f - alert_value_get();
  EXPECT_NEAR(first, 4.0f, 0.01f);
  float last = alert_value_get();
  // These ticks are 1 to 9 s into the ramp. The factor 4 x s / 20 passes 1 after 5 s, so the sum
  // is five ticks at 1, then 1.2 to 1.8, times the rate of 4: 44 in all.
  for (int s = 0; s < 9; ++s) tick_after(ALERT_TICK_MS);
  const float at_ten = last - alert_value_get();
  last = alert_value_get();
  tick_after(ALERT_TICK_MS);
  EXPECT_NEAR(last - alert_value_get(), 4.0f * 2.0f, 0.01f) << "factor 4 x 10 s / 20 s";
  EXPECT_NEAR(at_ten, 4.0f * (5.0f + 1.2f + 1.4f + 1.6f + 1.8f), 0.01f) << "factor 1 for the first 5 s";
}

TEST_F(alert_level_test, an_activity_hold_freezes_the_value_and_drops_the_gain) {
  activity_services_get().activities_hold_alert = holding;
  g_hold = true;
  alert_value_set(150.0f);
  // Thirty ticks outlast the 20 s decay delay, so an unchanged 150 shows that decay is frozen as
  // well as gain.
  for (int s = 0; s < 30; ++s) {
    alert_pending_gain_add(10.0f);
    tick_after(ALERT_TICK_MS);
    EXPECT_FLOAT_EQ(alert_state_get().pending_gain, 0.0f);
  }
  EXPECT_FLOAT_EQ(alert_value_get(), 150.0f);
  g_hold = false;
  alert_pending_gain_add(10.0f);
  tick_after(ALERT_TICK_MS);
  // One gain of 10 arrives, not the 300 offered during the hold: held gain is lost, not saved up.
  EXPECT_FLOAT_EQ(alert_value_get(), 160.0f);
}

TEST_F(alert_level_test, multiplayer_and_party_mode_change_nothing) {
  for (uint32_t mode : {static_cast<uint32_t>(GAME_MODE_MP_HOST), static_cast<uint32_t>(GAME_MODE_PARTY)}) {
    alert_world_reset();
    game_mode_set_bits(mode);
    alert_pending_gain_add(150.0f);
    tick_after(ALERT_TICK_MS);
    EXPECT_EQ(alert_level_get(), 0) << mode;
    // Unlike under an activity's hold, the pending gain stays untouched.
    EXPECT_FLOAT_EQ(alert_state_get().pending_gain, 150.0f) << mode;
    game_mode_set_bits(0);
  }
}

TEST_F(alert_level_test, falling_to_green_raises_its_event_and_starts_the_grace_period) {
  alert_value_set(150.0f);
  ASSERT_EQ(alert_level_get(), 1);
  // Clears what the climb to yellow left, so the count below belongs to the fall alone.
  campaign_notices_clear();
  alert_value_set(0.0f);
  const campaign_notices& n = campaign_notices_get();
  EXPECT_EQ(n.events_by_id[SCRIPT_EVENT_ALERT_LEVEL_CHANGED], 1);
  // The event carries the new level first, then the old one.
  EXPECT_FLOAT_EQ(n.last_event_values[0], 0.0f);
  EXPECT_FLOAT_EQ(n.last_event_values[1], 1.0f);
  EXPECT_STREQ(n.last_foley, "Alert_changed");
  EXPECT_TRUE(alert_grace_running());
  // Witnesses and hostile positions are ignored for 500 ms, until the next tick after it.
  alert_add_witness(0x1234);
  alert_note_hostile_position({1, 2, 3});
  EXPECT_EQ(alert_state_get().witness_count, 0);
  EXPECT_FALSE(alert_state_get().last_hostile_valid);
  tick_after(ALERT_TICK_MS);
  EXPECT_FALSE(alert_grace_running());
  // The same handle is accepted now, so it was the grace period that refused it before.
  alert_add_witness(0x1234);
  EXPECT_EQ(alert_state_get().witness_count, 1);
  // Red plays its own foley.
  alert_value_set(550.0f);
  EXPECT_STREQ(campaign_notices_get().last_foley, "Alert_changed_to_red");
}

}  // namespace
}  // namespace alert_level_cases
