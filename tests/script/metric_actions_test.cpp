// The world metric actions over the world state they change: the alert's cap (and the console's
// alert_bounds through the same rule), its levels and value; the doubled VIZ control loss before the
// difficulty's scaling, in the player's district and in an object's; the morale of the player's
// district, the temporary morale and the offset; the progression levels and the tech level, which
// only rise; and the attitude between two teams, set both ways with both teams told.
#include <gtest/gtest.h>

#include <vector>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/morale_control.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/world_state_console.h"
#include "app/difficulty.h"
#include "app/statistics.h"
#include "base/console.h"
#include "characters/ai_services.h"
#include "characters/teams.h"
#include "tests/script/action_run_fixture.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/territories.h"

namespace metric_action_cases {
namespace {

// Added first in SetUp, so it owns bit 1 of the full-morale statistic, while HILLS, added second,
// owns bit 2. The morale test's expected 1 and 3 rest on that order.
constexpr uint32_t HARBOUR = 0x501;  // the default district
constexpr uint32_t HILLS = 0x502;
// Index of the custom difficulty value that multiplies a control loss. The control test selects
// DIFFICULTY_CUSTOM before it sets this item.
constexpr int DIFFICULTY_CONTROL_ITEM = 22;

// The alert's bands: level i runs from MIN[i] to MAX[i].
constexpr float BAND_MIN[ALERT_LEVEL_COUNT] = {0.0f, 30.0f, 60.0f, 90.0f};
// The bands leave gaps (20 to 30, 50 to 60, 80 to 90), so a cap from one level to another has
// distinct ends: levels 1 to 1 mean 30 to 50.
constexpr float BAND_MAX[ALERT_LEVEL_COUNT] = {20.0f, 50.0f, 80.0f, 100.0f};

// Teams in the order they were told. It lives at namespace scope because the service callback is a
// lambda without captures.
std::vector<int> g_teams_told;

// Puts the process-wide alert, morale, district, progression and team state to known values before
// each test and resets it after. The tests change globals freely, so any new global a test touches
// needs its own reset here or in the test.
class metric_actions : public action_testing::action_run_test {
 protected:
  // The base fixture comes up first and goes down last, so the player is made, and the local
  // player cleared, while its world stands.
  void SetUp() override {
    action_run_test::SetUp();
    // Several tests send the same change through console_execute, which needs these commands
    // registered.
    ASSERT_TRUE(world_state_console_register());
    alert_level_reset_tables();
    for (int i = 0; i < ALERT_LEVEL_COUNT; ++i) {
      alert_level_info& band = alert_level_info_edit(i);
      band.min = BAND_MIN[i];
      band.max = BAND_MAX[i];
      // The level walk's hysteresis, as a read table derives it.
      band.lower = i == 0 ? 0.0f : BAND_MAX[i - 1];
      // Level 1 gets lower 20 and upper 60, the near edges of its neighbours. The last level has
      // no neighbour above and uses its own maximum, 100.
      band.upper = i + 1 < ALERT_LEVEL_COUNT ? BAND_MIN[i + 1] : BAND_MAX[i];
    }
    alert_world_reset();
    morale_world_reset();
    district_stand_in_clear();
    ASSERT_TRUE(district_stand_in_add(HARBOUR, "harbour", true));
    ASSERT_TRUE(district_stand_in_add(HILLS, "hills", false));
    // Both districts start alike and away from either limit, so a change that lands in the wrong
    // district shows up and a small one is not hidden by a clamp.
    district_record(HARBOUR)->control = district_record(HILLS)->control = 50.0f;
    district_record(HARBOUR)->control_max = district_record(HILLS)->control_max = 100.0f;
    district_record(HARBOUR)->morale = district_record(HILLS)->morale = 500.0f;
    progression_reset();
    // Fixed answers in place of the game's: -1 lies below each level the tests store, and no
    // mission runs until a test says so.
    progression_sources_get().district_progression = [] { return -1; };
    progression_sources_get().mission_running = [] { return false; };
    // The technology values belong to the saved world, which this fixture does not rebuild, so
    // they are kept here and put back in TearDown.
    saved_tech_ = saved_world().progression;
    saved_tech_max_ = saved_world().progression_max;
    team_attitudes_reset();
    g_teams_told.clear();
    character_ai_services_get().npcs_team_attitude_changed = [](int team) { g_teams_told.push_back(team); };
    player_ = make_player();
    ASSERT_NE(player_, nullptr);
    player_set_local(player_);
  }
  void TearDown() override {
    player_set_local(nullptr);
    saved_world().progression = saved_tech_;
    saved_world().progression_max = saved_tech_max_;
    progression_sources_reset();
    progression_reset();
    team_attitudes_reset();
    district_stand_in_clear();
    morale_world_reset();
    alert_level_reset_tables();
    action_run_test::TearDown();
  }
  // The zone cell of a position, as the districts' table finds it.
  static void cell_of(const vector3& at, int* column, int* row) {
    *column = static_cast<int>((at.x + 4088.0f) / 511.0f);
    *row = static_cast<int>((4088.0f - at.z) / 511.0f);
  }

  // Kept so that tests can move the player: the position decides which district the player's
  // actions change.
  player* player_ = nullptr;
  float saved_tech_ = 0.0f;
  float saved_tech_max_ = 0.0f;
};

// An accepted cap takes its floor from the lowest level's minimum and its cap from the highest
// level's maximum: 0, 2 gives 0 and 80. A refused pair leaves the full 0 to 100 and the value
// alone.
TEST_F(metric_actions, the_alert_cap_is_refused_out_of_order_and_pins_the_value_as_the_console_does) {
  const struct {
    const char* what;
    int min_level, max_level;
    float value_before, value_after;
    float floor_after, cap_after;
  } rows[] = {
      {"2, 1 does nothing", 2, 1, 95.0f, 95.0f, 0.0f, 100.0f},
      {"4, 4 is out of range", 4, 4, 95.0f, 95.0f, 0.0f, 100.0f},
      {"1, 1 lowers a red value into level 1", 1, 1, 95.0f, 50.0f, 30.0f, 50.0f},
      {"1, 1 raises a green value into level 1", 1, 1, 5.0f, 30.0f, 30.0f, 50.0f},
      {"0, 2 leaves a value inside", 0, 2, 40.0f, 40.0f, 0.0f, 80.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row runs through the console and then through the script action against one set of
    // expectations, so the two cannot drift apart unnoticed.
    for (bool console : {false, true}) {
      SCOPED_TRACE(console ? "alert_bounds" : "cap_alert_level");
      // Bounds outlive a pass. Without the reset, a refused row would show the previous pass's
      // floor and cap instead of 0 and 100.
      alert_bounds_reset();
      alert_value_set(r.value_before);
      if (console) {
        char line[64];
        std::snprintf(line, sizeof line, "alert_bounds %d %d", r.min_level, r.max_level);
        // True for the refused rows too: the result tells that the command ran, not that the
        // bounds were taken.
        EXPECT_TRUE(console_execute(line));
      } else {
        run("cap_alert_level", {number(static_cast<float>(r.min_level)), number(static_cast<float>(r.max_level))});
      }
      EXPECT_FLOAT_EQ(alert_value_get(), r.value_after);
      EXPECT_FLOAT_EQ(alert_state_get().floor_value, r.floor_after);
      EXPECT_FLOAT_EQ(alert_state_get().cap_value, r.cap_after);
    }
  }
  // The cap holds the value's later changes.
  alert_bounds_set(1, 1);
  // The last row left 40, which lies inside level 1. Raising by 40 would give 80 and is held at
  // 50; lowering by 40 would then give 10 and is held at 30.
  run("raise_alert_value", {number(40.0f)});
  EXPECT_FLOAT_EQ(alert_value_get(), 50.0f);
  run("lower_alert_value", {number(40.0f)});
  EXPECT_FLOAT_EQ(alert_value_get(), 30.0f);
}

// A level change puts the value at the target band's minimum: raising to 2 gives 60, lowering to 0
// gives 0 and not 20. The same level, the opposite direction and levels outside 0 to 3 leave 40.
TEST_F(metric_actions, the_alert_levels_move_only_the_way_the_action_names) {
  const struct {
    const char* action;
    int level;
    float value_after;  // from 40, level 1
  } rows[] = {
      {"raise_alert_level", 2, 60.0f},  {"raise_alert_level", 1, 40.0f}, {"raise_alert_level", 0, 40.0f},
      {"raise_alert_level", 4, 40.0f},  {"lower_alert_level", 0, 0.0f},  {"lower_alert_level", 2, 40.0f},
      {"lower_alert_level", -1, 40.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.action) + " " + std::to_string(r.level));
    alert_value_set(40.0f);
    // The row before may have left the alert at level 0 or 2. The start must be level 1 again, or
    // the action would be judged from the wrong side.
    ASSERT_EQ(alert_level_get(), 1);
    run(r.action, {number(static_cast<float>(r.level))});
    EXPECT_FLOAT_EQ(alert_value_get(), r.value_after);
  }
}

TEST_F(metric_actions, a_control_loss_asks_twice_the_amount_before_the_difficulty_scales_it) {
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  // A factor other than 1 tells the order and the doubling apart from a plain loss.
  ASSERT_TRUE(difficulty_set_custom_value(DIFFICULTY_CONTROL_ITEM, 1.5f));
  // The player's district: 5 asks for -10, scaled to -15 (the amount alone would give -8).
  run("lower_viz_control", {number(5.0f)});
  EXPECT_FLOAT_EQ(district_control(HARBOUR), 35.0f);
  EXPECT_FLOAT_EQ(district_control(HILLS), 50.0f);
  // An object's district: the hills cover the zone's cell, the player stands outside it.
  npc* n = make_npc();
  ASSERT_NE(n, nullptr);
  int column = 0, row = 0;
  cell_of(n->position, &column, &row);
  // The hills get the object's cell before the player is moved away; from here the two stand in
  // different districts, which tells the two actions apart.
  district_stand_in_set_cell(column, row, HILLS);
  player_->position = {4000.0f, 0.0f, 4000.0f};
  // Guards the setup: the player's new cell was given to no district and falls to the default one.
  // If both were in the hills, the checks below would prove nothing about whose district is used.
  ASSERT_EQ(player_district(), HARBOUR);
  run("lower_viz_control_at_object", {number(2.0f), object(n->handle)});
  // 2 asks for -4, scaled by 1.5 to -6, so 50 becomes 44.
  EXPECT_FLOAT_EQ(district_control(HILLS), 44.0f);
  EXPECT_FLOAT_EQ(district_control(HARBOUR), 35.0f);
  // An object that is not loaded changes nothing.
  run("lower_viz_control_at_object", {number(2.0f), object(0x7fff)});
  // Both districts are checked, so a fallback from the missing object to the player's district
  // would be caught.
  EXPECT_FLOAT_EQ(district_control(HILLS), 44.0f);
  EXPECT_FLOAT_EQ(district_control(HARBOUR), 35.0f);
}

TEST_F(metric_actions, the_districts_morale_is_set_clamped_and_changed_in_the_players_district) {
  // Statistics are process-wide and SetUp does not clear these two, so the test zeroes them
  // itself.
  stat_set_value(STAT_DISTRICTS_FULL_MORALE, 0);
  stat_set_value(STAT_DISTRICTS_FULL_MORALE_COUNT, 0);
  run("set_civilian_morale", {number(999.0f)});
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE), 0) << "below the maximum";
  run("set_civilian_morale", {number(2000.0f)});
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), 1000.0f) << "clamped to the maximum";
  // Full morale is recorded: the harbour's bit (the first district) and the count.
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE), 1);
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE_COUNT), 1);
  // The hills reach theirs with statistics tracking switched off: nothing is recorded.
  player_->position = {4000.0f, 0.0f, 4000.0f};
  int column = 0, row = 0;
  cell_of(player_->position, &column, &row);
  // Gives the cell under the player to the hills, which turns the player's district from harbour
  // to hills without a second player.
  district_stand_in_set_cell(column, row, HILLS);
  stats_tracking_off = true;
  run("set_civilian_morale", {number(1000.0f)});
  stats_tracking_off = false;
  EXPECT_FLOAT_EQ(district_morale(HILLS), 1000.0f);
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE), 1);
  // The hills already stand at 1000, yet the set records them now that tracking is on: reaching
  // the maximum counts, not a change of value. The bits become 1 + 2 = 3 and the count 2.
  run("set_civilian_morale", {number(1000.0f)});
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE), 3);
  EXPECT_EQ(stat_get_value(STAT_DISTRICTS_FULL_MORALE_COUNT), 2);
  // Hands the cell back, so the player, who has not moved, is in the harbour for the remaining
  // steps and the hills must keep their 1000.
  district_stand_in_set_cell(column, row, HARBOUR);
  stat_set_value(STAT_DISTRICTS_FULL_MORALE, 0);
  stat_set_value(STAT_DISTRICTS_FULL_MORALE_COUNT, 0);
  run("set_civilian_morale", {number(-5.0f)});
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), 0.0f);
  run("raise_civilian_morale", {number(12.0f)});
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), 12.0f);
  run("lower_civilian_morale", {number(2.0f)});
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), 10.0f);
  EXPECT_FLOAT_EQ(district_morale(HILLS), 1000.0f) << "only the player's district changes";
  // Without a player there is no district to set.
  player_set_local(nullptr);
  // The handle is cleared along with the pointer, so neither still names a player.
  local_player_set_handle(OBJECT_HANDLE_NONE);
  run("set_civilian_morale", {number(300.0f)});
  EXPECT_FLOAT_EQ(district_morale(HARBOUR), 10.0f);
}

TEST_F(metric_actions, the_temporary_morale_changes_only_while_its_switch_is_on) {
  // Held by reference, so each check reads the state as the latest action left it.
  const morale_world_state& m = morale_world_state_get();
  run("temporary_morale_set", {number(300.0f)});
  EXPECT_FALSE(m.temporary_morale_active);
  EXPECT_FLOAT_EQ(m.temporary_morale, 0.0f) << "off: nothing changes";
  run("temporary_morale_start", {});
  EXPECT_TRUE(m.temporary_morale_active);
  // The rows are a chain, each starting from the result before it: 300, then 350, then 0 instead
  // of -650, then the maximum instead of 5000, then 900. Reordering them changes the expected
  // values.
  const struct {
    const char* action;
    float amount, after;
  } rows[] = {
      {"temporary_morale_set", 300.0f, 300.0f},      {"temporary_morale_increase", 50.0f, 350.0f},
      {"temporary_morale_decrease", 1000.0f, 0.0f},  {"temporary_morale_set", 5000.0f, TEMPORARY_MORALE_MAX},
      {"temporary_morale_decrease", 100.0f, 900.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.action);
    run(r.action, {number(r.amount)});
    EXPECT_FLOAT_EQ(m.temporary_morale, r.after);
  }
  run("temporary_morale_end", {});
  EXPECT_FALSE(m.temporary_morale_active);
  run("temporary_morale_increase", {number(50.0f)});
  // Ending the temporary morale turns the switch off but keeps the 900, and the increase made
  // while it is off adds nothing.
  EXPECT_FLOAT_EQ(m.temporary_morale, 900.0f);
  // The console's start switches on through the same rule and sets a value it is given.
  EXPECT_TRUE(console_execute("temporary_morale_start 200"));
  EXPECT_TRUE(m.temporary_morale_active);
  EXPECT_FLOAT_EQ(m.temporary_morale, 200.0f);
}

TEST_F(metric_actions, the_morale_offset_is_set_and_moved_without_a_clamp) {
  const morale_world_state& m = morale_world_state_get();
  run("morale_offset_set", {number(5.0f)});
  run("morale_offset_increase", {number(2.0f)});
  EXPECT_FLOAT_EQ(m.morale_offset, 7.0f);
  run("morale_offset_decrease", {number(10.0f)});
  // 7 - 10 goes below zero and stays there, unlike the temporary morale, which stops at 0.
  EXPECT_FLOAT_EQ(m.morale_offset, -3.0f);
  EXPECT_TRUE(console_execute("morale_offset 4"));
  EXPECT_FLOAT_EQ(m.morale_offset, 4.0f);
}

TEST_F(metric_actions, the_progression_levels_and_the_tech_level_only_rise) {
  // A stored level moves up to the argument but no further than 7: from 5, 9 stores 7 and 6 stores
  // 6, while 3 and -2 leave 5.
  const struct {
    const char* action;
    int before, argument, stored;
  } levels[] = {
      {"set_viz_progression_level", 5, 9, 7}, {"set_viz_progression_level", 5, 3, 5},
      {"set_viz_progression_level", 5, 6, 6}, {"set_viz_progression_level", 5, -2, 5},
      {"set_vururedo_progression", 5, 9, 7},  {"set_vururedo_progression", 5, 3, 5},
      {"set_vururedo_progression", 2, 4, 4},
  };
  for (const auto& r : levels) {
    SCOPED_TRACE(std::string(r.action) + " " + std::to_string(r.argument));
    // Both progressions start from the same value, and the action's name then picks which one is
    // read back.
    viz_progression_set(r.before);
    vururedo_progression_set(r.before);
    run(r.action, {number(static_cast<float>(r.argument))});
    const bool viz = std::string(r.action) == "set_viz_progression_level";
    EXPECT_EQ(viz ? viz_progression_stored() : vururedo_progression_stored(), r.stored);
  }
  // A mission's VIZ level counts as the current one: below it nothing is stored.
  viz_progression_set(2);
  viz_progression_mission_set(6);
  progression_sources_get().mission_running = [] { return true; };
  run("set_viz_progression_level", {number(5.0f)});
  // 5 is above the stored 2 but below the mission's 6, so it does not count as a rise.
  EXPECT_EQ(viz_progression_stored(), 2);
  progression_sources_get().mission_running = [] { return false; };

  // A low maximum brings the upper clamp within reach of the rows.
  saved_world().progression_max = 5.0f;
  // set_tech_level ignores a lower value, while change_tech_level adds a signed amount and can go
  // down. Both stay within 0 and the maximum of 5: 2 - 3 gives 0, and 4 + 2 gives 5.
  const struct {
    const char* action;
    float before, argument, after;
  } tech[] = {
      {"set_tech_level", 2.0f, 4.0f, 4.0f},     {"set_tech_level", 2.0f, 1.0f, 2.0f},
      {"set_tech_level", 2.0f, 9.0f, 5.0f},     {"change_tech_level", 2.0f, -1.5f, 0.5f},
      {"change_tech_level", 2.0f, -3.0f, 0.0f}, {"change_tech_level", 4.0f, 2.0f, 5.0f},
  };
  for (const auto& r : tech) {
    SCOPED_TRACE(std::string(r.action) + " " + std::to_string(r.argument));
    saved_world().progression = r.before;
    run(r.action, {number(r.argument)});
    EXPECT_FLOAT_EQ(saved_world().progression, r.after);
  }
  // Under the max-technology cheat the current level is the maximum: no value rises above it.
  saved_world().progression = 2.0f;
  progression_max_technology_set(true);
  run("set_tech_level", {number(4.0f)});
  // 4 would be a rise from the stored 2, but it is compared with the maximum of 5, so the stored
  // value stays.
  EXPECT_FLOAT_EQ(saved_world().progression, 2.0f);
}

// The refused rows each break one rule, and the accepted ones use both ends of the disposition
// range, 4 and 0.
TEST_F(metric_actions, a_team_disposition_is_set_both_ways_and_both_teams_are_told) {
  const struct {
    const char* what;
    int a, b, disposition;
    bool set;
  } rows[] = {
      {"equal teams", 1, 1, 4, false},
      {"a team out of range", 1, 4, 4, false},
      {"a disposition out of range", 1, 2, 5, false},
      {"1, 2, 4", 1, 2, 4, true},
      {"3, 0, 0", 3, 0, 0, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    team_attitudes_reset();
    // The whole table is copied, so the check covers the pairs the action must leave alone as well
    // as the one it sets.
    int before[TEAM_COUNT][TEAM_COUNT];
    for (int a = 0; a < TEAM_COUNT; ++a)
      for (int b = 0; b < TEAM_COUNT; ++b) before[a][b] = team_get_attitude(a, b);
    // Emptied after the reset, so that what is recorded comes from the action alone.
    g_teams_told.clear();
    run("set_team_dispositions",
        {number(static_cast<float>(r.a)), number(static_cast<float>(r.b)), number(static_cast<float>(r.disposition))});
    for (int a = 0; a < TEAM_COUNT; ++a) {
      for (int b = 0; b < TEAM_COUNT; ++b) {
        // Matches the pair in either order. For 3, 0 that is the two cells [3][0] and [0][3]; the
        // others must equal the copy.
        const bool pair = (a == r.a && b == r.b) || (a == r.b && b == r.a);
        EXPECT_EQ(team_get_attitude(a, b), r.set && pair ? r.disposition : before[a][b]) << a << ", " << b;
      }
    }
    // The comparison is exact: each team told once, the first argument's team before the second's,
    // and nobody told when the action refuses.
    const std::vector<int> told = r.set ? std::vector<int>{r.a, r.b} : std::vector<int>{};
    EXPECT_EQ(g_teams_told, told);
  }
}

}  // namespace
}  // namespace metric_action_cases
