// Civilian morale and VIZ control of the districts: the truncation and least step of a morale
// change, the rounding and clamping of a control change with their script events, the whole
// control shown, the meter's five-second throttle, the distance of a VIZ killing (none for a
// fodder driver), and the metrics records of both changes read back from the log.
#include "ai/campaign/morale_control.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include "ai/behaviour_rows.h"
#include "ai/campaign/campaign_services.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "app/difficulty.h"
#include "app/metrics.h"
#include "services/activity_services.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/app/metrics_log.h"
#include "tests/base/scratch_dir.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/script_event_ids.h"
#include "world/territories.h"

namespace morale_control_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

constexpr uint32_t HARBOUR = 0x501;
constexpr uint32_t HILLS = 0x502;

class morale_control_test : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    campaign_services_reset();
    campaign_notices_clear();
    morale_world_reset();
    // The tweaks are handed out by reference and a test writes into them, so a copy is kept here
    // and written back in TearDown.
    saved_tweaks_ = morale_tweaks_get();
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(HARBOUR, "harbour", true));
    ASSERT_TRUE(district_stand_in_add(HILLS, "hills", false));
    district_record(HARBOUR)->control = 10.0f;
  }
  void TearDown() override {
    morale_tweaks_get() = saved_tweaks_;
    district_stand_in_clear();
    // One test leaves morale disabled and another leaves the metrics on; both switches are put
    // back here so that they cannot affect the next test.
    district_morale_disable(false);
    campaign_services_reset();
    metrics_mode = METRICS_OFF;
    awareness_test::TearDown();
  }
  morale_tweaks saved_tweaks_;
};

TEST_F(morale_control_test, morale_changes_are_whole_and_at_least_one) {
  // The fraction is cut towards zero, so -7.9 gives -7 and not -8. A change that would be cut to 0
  // becomes one whole step in its own direction: 0.4 gives 1 and -0.4 gives -1.
  const std::pair<float, float> cases[] = {{0.4f, 1.0f}, {2.9f, 2.0f}, {-0.4f, -1.0f}, {-7.9f, -7.0f}};
  for (const auto& [amount, step] : cases) {
    const float before = district_morale(HARBOUR);
    morale_change(amount, HARBOUR, nullptr, nullptr);
    EXPECT_FLOAT_EQ(district_morale(HARBOUR) - before, step) << amount;
  }
  // Events 17 on a rise and 16 on a fall carry the old and new fractions.
  morale_change(10.0f, HARBOUR, "HM_TEST", nullptr);
  const campaign_notices& n = campaign_notices_get();
  EXPECT_EQ(n.last_event, SCRIPT_EVENT_CIVILIAN_MORALE_RAISED);
  // The event carries morale as a fraction of 1000. The four cases above add up to -5, so this
  // rise goes from 495 to 505 and the values are 0.495 and 0.505. The tolerance absorbs the float
  // error of the subtraction.
  EXPECT_NEAR(n.last_event_values[1] - n.last_event_values[0], 10.0f / 1000.0f, 1e-6f);
  EXPECT_STREQ(n.last_message, "HM_TEST");
  morale_change(-1.0f, HARBOUR, nullptr, nullptr);
  EXPECT_EQ(campaign_notices_get().last_event, SCRIPT_EVENT_CIVILIAN_MORALE_LOWERED);
  // Disabled morale changes nothing, not even the message.
  district_morale_disable(true);
  const int messages = campaign_notices_get().hud_messages;
  morale_change(5.0f, HARBOUR, "HM_TEST", nullptr);
  EXPECT_EQ(campaign_notices_get().hud_messages, messages);
}

TEST_F(morale_control_test, control_changes_round_half_away_from_zero_and_stop_at_zero) {
  // The change is rounded, not the result: -2.5 becomes -3 and 10 becomes 7. Rounding the sum of
  // 7.5 instead would give 8.
  viz_control_change(-2.5f, HARBOUR, nullptr, nullptr);
  EXPECT_FLOAT_EQ(district_control(HARBOUR), 7.0f);
  // Clearing the notices drops the event of the first change, so the count of 1 below belongs to
  // the clamped change alone.
  campaign_notices_clear();
  viz_control_change(-20.0f, HARBOUR, nullptr, nullptr);
  EXPECT_FLOAT_EQ(district_control(HARBOUR), 0.0f);
  const campaign_notices& n = campaign_notices_get();
  EXPECT_EQ(n.events_by_id[SCRIPT_EVENT_VIZ_CONTROL_CHANGED], 1);
  // The fractions are of a maximum of 100: 7 becomes 0.07. Of the 20 asked for, just 7 could be
  // taken.
  EXPECT_FLOAT_EQ(n.last_event_values[0], 0.07f);
  EXPECT_FLOAT_EQ(n.last_event_values[1], 0.0f);
  EXPECT_FLOAT_EQ(n.control_change, -0.07f) << "the actual change, not the asked one";
  viz_control_change(-5.0f, HARBOUR, nullptr, nullptr);
  EXPECT_EQ(campaign_notices_get().events_by_id[SCRIPT_EVENT_VIZ_CONTROL_CHANGED], 1) << "nothing left to lose";
}

TEST_F(morale_control_test, the_whole_control_shown_and_the_territory_ratio) {
  // The shown value is cut to a whole number, but anything above zero shows at least 1, so that 0
  // on display means no control at all.
  const std::pair<float, int> cases[] = {{0.2f, 1}, {0.0f, 0}, {3.9f, 3}, {1.0f, 1}};
  for (const auto& [control, whole] : cases) {
    district_record(HARBOUR)->control = control;
    EXPECT_EQ(viz_control_whole(HARBOUR), whole) << control;
  }
  district_record(HARBOUR)->control = 50.0f;
  // The ratio divides the summed control by the summed maxima: 50 in the harbour and none in the
  // hills, over 100 each.
  EXPECT_FLOAT_EQ(territory_viz_control_ratio(), 50.0f / 200.0f);
  // With both maxima at 0 the divisor is 0 while the harbour still holds 50, so a plain division
  // would give infinity; the function has to answer 0.
  district_record(HARBOUR)->control_max = 0.0f;
  district_record(HILLS)->control_max = 0.0f;
  EXPECT_FLOAT_EQ(territory_viz_control_ratio(), 0.0f) << "every maximum 0";
}

TEST_F(morale_control_test, the_meter_shows_one_district_for_five_seconds) {
  morale_change(3.0f, HARBOUR, nullptr, nullptr);
  morale_change(3.0f, HILLS, nullptr, nullptr);
  // The clock has not moved. The hills were held back while the harbour was on the meter, yet the
  // harbour itself may show again, which makes two shows.
  morale_change(3.0f, HARBOUR, nullptr, nullptr);
  EXPECT_EQ(campaign_notices_get().meter_shows, 2);
  EXPECT_EQ(campaign_notices_get().meter_district, HARBOUR);
  // Exactly the full interval is enough for another district to take the meter.
  advance_ms(MORALE_METER_MS);
  morale_change(3.0f, HILLS, nullptr, nullptr);
  EXPECT_EQ(campaign_notices_get().meter_shows, 3);
  EXPECT_EQ(campaign_notices_get().meter_district, HILLS);
}

TEST_F(morale_control_test, a_viz_killing_costs_morale_only_near_the_player) {
  morale_tweaks_get().viz_killed_civilian = -10.0f;
  ASSERT_NE(local_player({0, 0, 0}), nullptr);
  npc* killer = make_npc({5, 0, 0});
  ASSERT_NE(killer, nullptr);
  killer->team = 1;
  // The two distances lie on either side of the 30 m limit. They are measured from the player at
  // the origin; the killer stands at 5 m in both cases.
  for (float distance : {31.0f, 29.0f}) {
    npc* victim = make_npc({distance, 0, 0});
    ASSERT_NE(victim, nullptr);
    victim->team = 2;
    const float before = district_morale(HARBOUR);
    morale_note_killing(victim, killer);
    EXPECT_FLOAT_EQ(before - district_morale(HARBOUR), distance < 30.0f ? 10.0f : 0.0f) << distance;
  }
  // A victim driving a fodder vehicle at the player costs nothing.
  npc* fodder = make_npc({20, 0, 0});
  ASSERT_NE(fodder, nullptr);
  fodder->team = 2;
  // The rows are enabled before the registry is built, and the action is looked up after that.
  // Appending it to the victim's plan is what makes him a fodder driver.
  ai_behaviour_rows_enable(true);
  ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
  const ai_action* step = ai_row_action("fodder_action");
  ASSERT_NE(step, nullptr);
  EXPECT_TRUE(ai_plan_append(&fodder->ai_info->planner, const_cast<ai_action*>(step)));
  const float before = district_morale(HARBOUR);
  morale_note_killing(fodder, killer);
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), before);
  // The undoing runs in reverse: the plan is emptied while its action still exists, then the
  // registry is released and the rows are switched off.
  ai_plan_clear(&fodder->ai_info->planner);
  ai_action_registry_release();
  ai_behaviour_rows_enable(false);
}

// The player's death costs the difficulty's morale in his district, unless the current activity
// took the death as its failure.
TEST_F(morale_control_test, the_players_death_costs_morale_unless_an_activity_took_it) {
  ASSERT_TRUE(difficulty_set_custom_value(DIFFICULTY_MORALE_PLAYER_DEATH, -20.0f));
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  ASSERT_NE(local_player(), nullptr);
  // A static can be read by a lambda without captures, so the loop can change the answer after the
  // service is installed.
  static bool g_excused = false;
  activity_services_get().activity_excuses_death = [] { return g_excused; };
  // The third pass shows that the excuse is asked for at each death and does not stick from the
  // one before.
  for (const bool excused : {false, true, false}) {
    SCOPED_TRACE(excused ? "excused" : "not excused");
    g_excused = excused;
    const float before = morale_get();
    morale_player_died();
    if (excused)
      EXPECT_FLOAT_EQ(morale_get(), before);
    else
      EXPECT_FLOAT_EQ(morale_get(), before - 20.0f);
  }
  activity_services_reset();
  difficulty_reset();
}

TEST_F(morale_control_test, both_changes_write_their_metrics_records) {
  scratch_dir dir;
  const std::string path = dir.path + "logging.dat";
  metrics_mode = METRICS_ALL;
  metrics_start(5, 0);
  ASSERT_TRUE(metrics_open_log(path.c_str()));
  morale_change(4.0f, HARBOUR, nullptr, nullptr);
  viz_control_change(-5.0f, HARBOUR, nullptr, nullptr);
  // The log is flushed and closed before it is read back, so that both records are in the file.
  metrics_flush();
  metrics_close();
  const std::vector<logged_record> records = read_log(path);
  ASSERT_EQ(records.size(), 2u);
  const std::pair<int, uint32_t> expected[] = {{METRICS_EVENT_MORALE, 504}, {METRICS_EVENT_CONTROL, 5}};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].event, expected[i].first);
    // The size is asserted first because the next checks index up to element 4.
    ASSERT_EQ(records[i].values.size(), static_cast<size_t>(MORALE_METRICS_VALUES));
    EXPECT_EQ(records[i].values[0], 5u) << "the run";
    EXPECT_EQ(records[i].values[4], expected[i].second) << "the new value";
  }
}

}  // namespace
}  // namespace morale_control_cases
