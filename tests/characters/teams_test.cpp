// Teams: names, the attitude table with its guards and notifications, and the team of objects.
#include "characters/teams.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/match_state.h"
#include "characters/ai_services.h"
#include "characters/character_services.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "characters/world_state_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"

namespace {

// Teams reported to the AI hook, in the order of the calls.
std::vector<int> g_told;

class teams_test : public ::testing::Test {
 protected:
  // The hook is installed before the reset, and the reset reports teams through it, so the log is
  // cleared last and each test starts with an empty one.
  void SetUp() override {
    g_multi_match = multi_match_state{};
    character_ai_services_get().npcs_team_attitude_changed = [](int team) { g_told.push_back(team); };
    team_attitudes_reset();
    g_told.clear();
  }
  // The match state, the attitude table and the services are all global. The table is reset while
  // the hook is still in place, so g_told fills again here; the next set-up clears it.
  void TearDown() override {
    g_multi_match = multi_match_state{};
    team_attitudes_reset();
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
  }
};

// Valid teams run from 0 to 3, so -1 and 4 have no attitude. In a match without team mode even a
// team's attitude to itself is hostile.
TEST_F(teams_test, unknown_teams_are_neutral_and_a_match_without_teams_is_hostile_to_all) {
  EXPECT_EQ(team_get_attitude(-1, 0), ATTITUDE_NONE);
  EXPECT_EQ(team_get_attitude(0, 4), ATTITUDE_NONE);
  EXPECT_EQ(team_get_attitude(1, 1), ATTITUDE_ALLIED);
  EXPECT_EQ(team_get_attitude(0, 2), ATTITUDE_FRIENDLY);
  EXPECT_EQ(team_get_attitude(2, 1), ATTITUDE_UNFRIENDLY);
  g_multi_match.network_mode = 1;
  EXPECT_EQ(team_get_attitude(1, 1), ATTITUDE_HOSTILE);
  EXPECT_EQ(team_get_attitude(-1, 0), ATTITUDE_NONE) << "the range check comes first";
  // Team mode brings the table back although the match is still on.
  multiplayer_services_get().multi_mode_is_team_mode = [] { return true; };
  EXPECT_EQ(team_get_attitude(1, 1), ATTITUDE_ALLIED);
}

TEST_F(teams_test, names_and_display_ids_name_teams_and_neutral_only_in_a_match) {
  // Names and display ids are both accepted in any letter case. "Neutral" means team 2 in a match
  // and nothing outside one; unknown, empty and null names give -1.
  struct row {
    const char* text;
    bool match;
    int team;
  };
  const row rows[] = {
      {"vururedo", false, 3}, {"MENU_VIZ", false, 1}, {"korid", false, 0},  {"menu_civilian", false, 2},
      {"Neutral", false, -1}, {"Neutral", true, 2},   {"NEUTRAL", true, 2}, {"nobody", true, -1},
      {"", false, -1},        {nullptr, false, -1},
  };
  for (const row& r : rows) {
    g_multi_match.network_mode = r.match ? 1 : 0;
    EXPECT_EQ(team_from_name(r.text), r.team) << (r.text ? r.text : "(null)") << " match " << r.match;
  }
  g_multi_match.network_mode = 0;
  EXPECT_STREQ(team_get_name(2), "Civilian");
  // 4 is one past the last team and gets a name of its own instead of reading beyond the table.
  EXPECT_STREQ(team_get_name(4), "None");
  // The display id has a double R, unlike the team name "korid", so neither can be built from the
  // other.
  EXPECT_STREQ(team_get_display_id(0), "MENU_KORRID");
  g_multi_match.network_mode = 1;
  EXPECT_STREQ(team_get_name(2), "Neutral");
  // In a match the name of team 3 changes as well, not only that of team 2.
  EXPECT_STREQ(team_get_name(3), "SPECTATOR");
}

// A localized-text table that knows only "MENU_VIZ" (by its checksum) and "MENU_NEUTRAL".
bool viz_text_by_hash(uint32_t hash, const char16_t** out) {
  // Leaves *out unwritten when the hash is not the known one, so the caller may read it only after
  // a true result.
  if (hash != checksum_stri("MENU_VIZ").value) return false;
  *out = u"Viz forces";
  return true;
}
// Any other name gets the caller's fallback back unchanged.
const char16_t* neutral_text_by_name(const char* name, const char16_t* fallback) {
  return std::string_view(name) == "MENU_NEUTRAL" ? u"Neutral side" : fallback;
}

TEST_F(teams_test, display_names_come_from_the_localized_text_or_the_null_name) {
  // Team 1 is found by hash in and out of a match. Team 2 is looked up by name only in a match,
  // where the result becomes "Neutral side"; outside one it has no text in this table and ends as
  // the null name, like team 0. Teams -1 and 4 are "None" whatever the table holds.
  struct row {
    int team;
    bool match;
    bool with_table;
    const char16_t* expected;
  };
  const row rows[] = {
      {4, false, true, u"None"},
      {-1, true, true, u"None"},
      {1, false, true, u"Viz forces"},
      {1, true, true, u"Viz forces"},
      {0, false, true, u"!!Null team name"},
      {2, false, true, u"!!Null team name"},
      {2, true, true, u"Neutral side"},
      {1, false, false, u"!!Null team name"},
      {2, true, false, u"MENU_NEUTRAL"},
  };
  for (const row& r : rows) {
    // The services go back to their defaults for each row, so a row without a table does not see
    // the one installed for the row before.
    character_services_reset();
    character_ai_services_reset();
    audio_services_reset();
    multiplayer_services_reset();
    script_services_reset();
    interface_services_reset();
    character_vehicle_services_reset();
    character_world_state_services_reset();
    if (r.with_table) {
      interface_services_get().character_loc_text_by_hash = viz_text_by_hash;
      interface_services_get().character_loc_text_by_name = neutral_text_by_name;
    }
    g_multi_match.network_mode = r.match ? 1 : 0;
    // Wrapping both sides in strings compares the text; bare pointers would compare addresses.
    EXPECT_EQ(std::u16string(team_get_display_name(r.team)), std::u16string(r.expected))
        << "team " << r.team << " match " << r.match << " table " << r.with_table;
  }
  // A lookup that hands back its fallback ends in the null name, while the default service in the
  // last row above ended in the text id itself.
  interface_services_get().character_loc_text_by_name = [](const char*, const char16_t* fallback) { return fallback; };
  g_multi_match.network_mode = 1;
  EXPECT_EQ(std::u16string(team_get_display_name(2)), u"!!Null team name") << "a match's neutral without text";
}

TEST_F(teams_test, setting_an_attitude_writes_both_cells_and_tells_team_a_then_team_b) {
  // The attitude stands between the two teams in the argument list: team 1, attitude 3, team 2.
  team_set_attitude(1, 3, 2);
  EXPECT_EQ(team_get_attitude(1, 2), 3);
  EXPECT_EQ(team_get_attitude(2, 1), 3);
  EXPECT_EQ(g_told, (std::vector<int>{1, 2}));
  g_told.clear();
  struct refused {
    int a, value, b;
  };
  // In turn: an attitude above the range, a team towards itself, a team below the range, an
  // attitude below it, and a team above it. None may write a cell or notify anyone.
  for (const refused& r : {refused{0, 5, 1}, refused{2, 0, 2}, refused{-1, 0, 1}, refused{0, -1, 1}, refused{4, 0, 1}})
    team_set_attitude(r.a, r.value, r.b);
  EXPECT_TRUE(g_told.empty());
  EXPECT_EQ(team_get_attitude(0, 1), ATTITUDE_HOSTILE);
  EXPECT_EQ(team_get_attitude(2, 2), ATTITUDE_ALLIED);
  team_attitudes_reset();
  EXPECT_EQ(team_get_attitude(1, 2), ATTITUDE_UNFRIENDLY);
  // The log was empty before the reset, so these four entries are its own: each team told once, in
  // rising order.
  EXPECT_EQ(g_told, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(teams_test, objects_answer_their_kind_s_team_and_the_predicates_follow_the_table) {
  // loner never gets a team, which gives the tests below a human without one.
  npc korid, viz, civilian, loner;
  korid.type = viz.type = civilian.type = loner.type = OBJECT_TYPE_HUMAN;
  korid.set_team(TEAM_KORID);
  viz.set_team(TEAM_VIZ);
  civilian.set_team(TEAM_CIVILIAN);
  EXPECT_EQ(object_get_team(&viz), TEAM_VIZ);
  EXPECT_EQ(object_get_team(nullptr), -1);
  npc backpack;  // any object of the backpack's kind
  backpack.type = 1;
  backpack.subtype = 10;
  EXPECT_EQ(object_get_team(&backpack), TEAM_CIVILIAN) << "a backpack on the ground with no owner";
  // The same type with another subtype has no team, so the civilian answer belongs to subtype 10
  // and not to the whole type.
  backpack.subtype = 3;
  EXPECT_EQ(object_get_team(&backpack), -1);

  EXPECT_TRUE(objects_are_allied(&korid, &korid));
  // A null object counts as allied and not as hostile, so a caller without a target does not get
  // an enemy.
  EXPECT_TRUE(objects_are_allied(nullptr, &korid));
  EXPECT_FALSE(objects_are_hostile(nullptr, &korid));
  EXPECT_TRUE(objects_are_hostile(&korid, &viz));
  EXPECT_TRUE(objects_are_friendly(&korid, &civilian));
  EXPECT_TRUE(objects_are_unfriendly(&viz, &civilian));
  EXPECT_FALSE(objects_are_allied(&loner, &korid)) << "no team: neutral";
  EXPECT_FALSE(objects_are_unfriendly(&loner, &korid));

  EXPECT_EQ(human_get_attitude(&korid, &korid), ATTITUDE_ALLIED);
  // Here null gives no attitude at all, unlike the allied answer of objects_are_allied above.
  EXPECT_EQ(human_get_attitude(&korid, nullptr), ATTITUDE_NONE);
  EXPECT_EQ(human_get_attitude_to_team(&viz, TEAM_CIVILIAN), ATTITUDE_UNFRIENDLY);
  EXPECT_EQ(human_get_attitude_to_team(&loner, TEAM_CIVILIAN), ATTITUDE_NONE);
  EXPECT_TRUE(human_team_attitude_is_hostile(&viz, TEAM_VURUREDO));
  EXPECT_TRUE(human_team_attitude_is_allied(&viz, TEAM_VIZ));
  EXPECT_TRUE(human_is_neutral(&civilian));
  EXPECT_FALSE(human_is_neutral(nullptr));
}

}  // namespace
