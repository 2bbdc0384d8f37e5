// The music control: the limit stack and the minimum level, the pushes of the safehouse and of the
// player's death, the state selection over scripted levels and time, the day and night change, the
// raider zones, the completed missions, the match music's draws, and the two tables' readers.
#include <algorithm>
#include <string>
#include <vector>

#include "audio/audiolib/audiolib_state.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/audio/music_bed.h"

namespace music_testing {
namespace {

// ---- limits ----

struct limit_case {
  const char* what;
  // Each kind is one call: 1, 3 and 5 push, another number pops.
  std::vector<int> kinds;  // music_limited_level_set, in order
  int limit;
  int depth;
};

// The limit in force is the top of the stack, or 0 when it is empty. For {5, 1, 2} the calls push
// 5, push 1 and pop the 1, which leaves limit 5 at depth 1. The stack holds eight, so a ninth push
// is lost and the next pop takes the eighth entry, leaving seven.
TEST_F(music_bed, the_limit_stack_pushes_one_three_and_five_and_pops_anything_else) {
  const limit_case cases[] = {
      {"two pushes of 3 and a pop", {3, 3, 0}, 3, 1},
      {"a second pop", {3, 3, 0, 0}, 0, 0},
      {"a pop of an empty stack", {0}, 0, 0},
      {"a pop returns to the limit below", {5, 1, 2}, 5, 1},
      {"a ninth push is ignored", {1, 1, 1, 1, 1, 1, 1, 1, 5}, 1, 8},
      {"after a ninth push one pop leaves seven", {1, 1, 1, 1, 1, 1, 1, 1, 5, 0}, 1, 7},
  };
  for (const limit_case& c : cases) {
    // This reset goes past the library hook, so lib().limited keeps the last case's value until a
    // call below reports a new one.
    music_control_get().limits = music_limits();
    for (int kind : c.kinds) music_limited_level_set(kind);
    EXPECT_EQ(music_control_get().limits.limit, c.limit) << c.what;
    EXPECT_EQ(music_control_get().limits.depth, c.depth) << c.what;
    EXPECT_EQ(lib().limited, c.limit != 0) << c.what;
  }
}

TEST_F(music_bed, the_minimum_level_takes_three_and_five_only_and_limit_one_calms_the_intensity) {
  // Pairs of the kind asked for and the minimum expected. The 4 follows the 5 on purpose: it shows
  // that an unknown kind clears the minimum and does not just leave the old one.
  const int kinds[][2] = {{3, 3}, {5, 5}, {4, 0}, {1, 0}, {0, 0}};
  for (const auto& k : kinds) {
    music_minimum_level_set(k[0]);
    EXPECT_EQ(music_control_get().limits.minimum, k[1]) << k[0];
  }
  music_control_get().intensity.smoothed = 700.0f;
  music_limited_level_set(3);
  // Limit 3 leaves the smoothed intensity as it is; limit 1 sets it to 1, so built-up combat does
  // not come back at once when the limit is popped.
  EXPECT_EQ(music_control_get().intensity.smoothed, 700.0f);
  music_limited_level_set(1);
  EXPECT_EQ(music_control_get().intensity.smoothed, 1.0f);
}

TEST_F(music_bed, a_safehouse_pushes_limit_one_once_and_leaving_it_pops_it) {
  place().safehouse = true;
  music_limits_update(0);
  // The second update in the same safehouse must not push again: a single pop on leaving would
  // then leave a limit behind.
  music_limits_update(100);
  EXPECT_EQ(music_control_get().limits.depth, 1);
  EXPECT_EQ(music_control_get().limits.limit, 1);
  place().safehouse = false;
  music_limits_update(200);
  EXPECT_EQ(music_control_get().limits.depth, 0);
  EXPECT_EQ(music_control_get().limits.limit, 0);
  // A minimum level takes the safehouse's push back too.
  place().safehouse = true;
  music_limits_update(300);
  music_minimum_level_set(3);
  music_limits_update(400);
  // The player is still in the safehouse here; the minimum level alone took the push back.
  EXPECT_EQ(music_control_get().limits.depth, 0);
}

TEST_F(music_bed, the_players_death_fades_the_music_out_and_pushes_limit_one_until_he_lives) {
  // The music has to play first, or there would be no table to stop at the death.
  EXPECT_EQ(select_at(0, 0), MUSIC_AMBIENCE);
  lib().calls.clear();
  place().dead = true;
  // The first number is the fade handed to the library, the second the hold-off. With the clock at
  // 0 the hold-off ends at 5000, so the selection at 4000 gives no music and the one at 5100 gives
  // some.
  music_stop_for_death(3000, 5000);
  EXPECT_EQ(lib().calls, std::vector<std::string>({"stop 7 3000"}));
  music_limits_update(100);
  EXPECT_EQ(music_control_get().limits.limit, 1);
  // The music stays off for the hold-off, then plays ambience under the limit.
  EXPECT_EQ(select_at(4000, 5), MUSIC_NONE);
  music_limits_update(5100);
  // Level 5 would ask for heavy combat; the limit pushed by the death keeps it at ambience.
  EXPECT_EQ(select_at(5100, 5), MUSIC_AMBIENCE);
  place().dead = false;
  music_control_get().intensity.smoothed = 500.0f;
  music_limits_update(6000);
  EXPECT_EQ(music_control_get().limits.limit, 0);
  // Living again pops the limit and also resets the 500 set above, so the fight before the death
  // does not start combat music.
  EXPECT_EQ(music_control_get().intensity.smoothed, 1.0f);
}

// ---- states ----

struct scripted_level {
  int64_t at_ms;
  int level;
  int state;  // the state playing afterwards
};

// Each row depends on the state the rows before it left, so the order and the times can't be
// changed singly. Heavy combat begins at 1000 and its minimum runs to 1000 + 22000 = 23000, which
// is why 22999 still holds it and 23000 lets it go.
TEST_F(music_bed, the_states_follow_scripted_levels_and_heavy_combat_holds_twenty_two_seconds) {
  const scripted_level script[] = {
      {0, 0, MUSIC_AMBIENCE},        // the table starts at ambience
      {1000, 5, MUSIC_HEAVY},        // straight to heavy combat
      {2000, 3, MUSIC_HEAVY},        // a drop before its 22 s keeps it
      {22999, 3, MUSIC_HEAVY},       //
      {23000, 3, MUSIC_HEAVY_LULL},  // and after them becomes the heavy lull
      {24000, 2, MUSIC_AMBIENCE},    // a calm lull leaves for ambience
      {25000, 3, MUSIC_LIGHT},       // light combat
      {26000, 2, MUSIC_LIGHT_LULL},  // its lull
      {27000, 2, MUSIC_LIGHT_LULL},  // stays while the level is 2
      {28000, 1, MUSIC_AMBIENCE},    // and goes once it is 1
      {29000, 4, MUSIC_LIGHT},       // a heavy lull's level asks for light combat
  };
  for (const scripted_level& s : script) EXPECT_EQ(select_at(s.at_ms, s.level), s.state) << "at " << s.at_ms << " ms";
  // The ids are the state codes in decimal: 34 is 0x22 ambience, 102 is 0x66 heavy, 119 is 0x77
  // heavy lull, 68 is 0x44 light and 85 is 0x55 light lull. A selection that keeps its state makes
  // no call, so eleven rows give one load, one start and seven transitions.
  const std::vector<std::string> expected = {"load demo.mtbl",   "start 7 34",      "transition 7 102",
                                             "transition 7 119", "transition 7 34", "transition 7 68",
                                             "transition 7 85",  "transition 7 34", "transition 7 68"};
  EXPECT_EQ(lib().calls, expected);
  EXPECT_EQ(music_control_get().highest_state, MUSIC_HEAVY);
  // The start counts as a change too: 1 + 7 = 8.
  EXPECT_EQ(music_control_get().state_changes, 8);
}

TEST_F(music_bed, a_change_in_progress_freezes_the_heavy_combat_minimum_and_limits_hold_the_state) {
  // The first selection starts the table; heavy combat begins with the second one, at 1000.
  select_at(0, 5);
  EXPECT_EQ(select_at(1000, 5), MUSIC_HEAVY);  // its minimum runs to 23000
  // The library reports a change from the call at 2000 until the one at 12000. Those 10 s are
  // added to the minimum, which moves from 23000 to 33000.
  lib().busy = true;
  select_at(2000, 3);
  select_at(7000, 3);
  lib().busy = false;
  EXPECT_EQ(select_at(12000, 3), MUSIC_HEAVY);
  EXPECT_EQ(select_at(32999, 3), MUSIC_HEAVY) << "the 10 s of the change do not count";
  EXPECT_EQ(select_at(33000, 3), MUSIC_HEAVY_LULL);
  // The limit acts on the heavy lull at the next selection, although the level asks for heavy
  // combat.
  music_limited_level_set(1);
  EXPECT_EQ(select_at(34000, 5), MUSIC_AMBIENCE);
  EXPECT_EQ(select_at(35000, 5), MUSIC_AMBIENCE) << "limit 1 keeps ambience";
  // The 0 pops limit 1. If it stayed, the minimum level below would be tested against a limit as
  // well.
  music_limited_level_set(0);
  music_minimum_level_set(3);
  EXPECT_EQ(select_at(36000, 0), MUSIC_LIGHT) << "the minimum level";
}

TEST_F(music_bed, the_music_only_mode_keeps_ambience_and_a_missing_table_is_tried_again) {
  // With the library in mode 1 the level 5 does not lead away from ambience.
  lib().mode = 1;
  select_at(0, 0);
  EXPECT_EQ(select_at(1000, 5), MUSIC_AMBIENCE);
  music_control_get() = music_control();
  // Forgets the table handle the first selections stored in the record, and the new control needs
  // its records again, so the next update has to deal with the table from the start.
  records_[0].table = -1;
  music_control_get().records = records_;
  music_control_get().record_count = RECORDS;
  lib().mode = 3;
  lib().calls.clear();
  // This replacement does not record its call, so an empty list at the end means that no start,
  // stop or transition was asked for.
  music_library_hooks_get().load_table = [](const char*, int*) { return -1; };
  EXPECT_EQ(music_state_update(0, 0), -1);
  EXPECT_EQ(music_state_update(100, 0), -1);
  EXPECT_EQ(music_control_get().state, MUSIC_NONE);
  EXPECT_TRUE(lib().calls.empty());
}

// ---- progression ----

TEST_F(music_bed, a_night_change_waits_for_a_calm_level_and_the_day_keeps_the_index) {
  place().hour = 19;  // day: hours 4..21
  music_control_get().intensity.level = 2;
  EXPECT_FALSE(music_day_night_update());
  EXPECT_EQ(music_progression_index(), 0);
  // Starts the day music, so that the change to night has a table to stop.
  select_at(0, 2);
  place().hour = 22;
  EXPECT_FALSE(music_day_night_update()) << "level 2 keeps the day music";
  // The index turns to night at once while the progression's name waits for the calm level. The
  // two differ until the change is applied, so neither can be derived from the other here.
  EXPECT_EQ(music_progression_index(), 1);
  EXPECT_STREQ(music_control_get().progression, "MUS_PROGRESSION_01_DAY");
  music_control_get().intensity.level = 1;
  EXPECT_TRUE(music_day_night_update());
  EXPECT_STREQ(music_control_get().progression, "MUS_PROGRESSION_01_NIGHT");
  // A change is applied by stopping the old music with a 5 s fade.
  EXPECT_EQ(lib().calls.back(), "stop 7 5000");
  EXPECT_FALSE(music_day_night_update()) << "applied once";
  place().hour = 4;
  EXPECT_TRUE(music_day_night_update());
  EXPECT_STREQ(music_control_get().progression, "MUS_PROGRESSION_01_DAY");
}

TEST_F(music_bed, a_raider_zone_selects_the_raider_music_once_the_music_is_calm) {
  struct raider_case {
    int index;
    const char* progression;
  };
  // Two neighbouring indices, day and night, share one number: 0 / 2 = 0 gives 01, 3 / 2 = 1 gives
  // 02 and 5 / 2 = 2 gives 03. The raider music has no day and night of its own.
  const raider_case cases[] = {
      {0, "MUS_PROGRESSION_01_VURUREDO"}, {3, "MUS_PROGRESSION_02_VURUREDO"}, {5, "MUS_PROGRESSION_03_VURUREDO"}};
  for (const raider_case& c : cases) {
    // Called by hand so that each case gets a fresh control, clock and world; the fixture itself
    // does this once for the whole test.
    SetUp();
    music_progression_index_set(c.index);
    select_at(0, 0);
    select_at(1000, 3);  // light combat: 0x44
    // The fake's raider region answers false throughout, so the zone's name alone decides here.
    place().zone = "terr01_10_10";
    EXPECT_FALSE(music_raider_update()) << "not while the state id is above 34";
    EXPECT_FALSE(music_control_get().raider);
    // Light combat falls back through its lull, so two calm selections are given before the state
    // id is expected at 34, the highest that lets the change through.
    select_at(2000, 1);
    select_at(3000, 1);
    ASSERT_EQ(lib().state_id, 0x22);
    EXPECT_TRUE(music_raider_update());
    EXPECT_STREQ(music_control_get().progression, c.progression);
    EXPECT_TRUE(music_control_get().raider);
    EXPECT_FALSE(music_raider_update());
    place().zone = "terr01_08_10";
    EXPECT_TRUE(music_raider_update());
    // Leaving the zone brings back the progression of the unchanged index, not the first one.
    EXPECT_STREQ(music_control_get().progression, music_progression_name(c.index));
    EXPECT_FALSE(music_control_get().raider);
  }
}

TEST_F(music_bed, a_completed_mission_moves_the_progression_on_by_day_or_night) {
  struct mission_case {
    const char* mission;
    int index;
    int hour;
    int after;
  };
  // Even indices are day, odd ones night. The first mission leads to the pair 4 and 5: from 1 it
  // goes to 4 at noon and to 5 at 23. The second leads to 2 and 3. A progression already in its
  // pair stays, so 3 remains 3 even at noon, and another mission moves nothing.
  const mission_case cases[] = {
      {"Zira zo Ridodar", 1, 12, 4},  {"Zira zo Ridodar", 1, 23, 5}, {"Zira zo Ridodar", 4, 12, 4},
      {"Varad Idaz Idure", 0, 12, 2}, {"Varad Idaz Idure", 0, 2, 3}, {"Varad Idaz Idure", 3, 12, 3},
      {"Another mission", 1, 12, 1},
  };
  for (const mission_case& c : cases) {
    music_progression_index_set(c.index);
    // Name and index are made to agree first, since the case that moves nothing expects the name
    // of its old index.
    std::snprintf(music_control_get().progression, MUSIC_NAME_SIZE, "%s", music_progression_name(c.index));
    place().hour = c.hour;
    music_control_get().intensity.smoothed = 600.0f;
    music_minimum_level_set(5);
    music_mission_complete(c.mission);
    EXPECT_EQ(music_progression_index(), c.after) << c.mission << " at " << c.index;
    EXPECT_STREQ(music_control_get().progression, music_progression_name(c.after)) << c.mission;
    // The minimum and the intensity are taken back for each case, the mission that moves no index
    // included.
    EXPECT_EQ(music_control_get().limits.minimum, 0);
    EXPECT_LE(music_control_get().intensity.smoothed, 1.0f);
  }
}

TEST_F(music_bed, the_match_music_never_plays_the_same_track_twice_in_a_row) {
  // A fixed seed makes the fifty draws the same in each run, so the check that all tracks turn up
  // can't fail by chance.
  audiolib_random_seed(12345);
  // Tracks count from 1, so 0 means none played yet; slot 0 of the counters stays unused.
  int last = 0;
  int seen[MUSIC_MATCH_TRACKS + 1] = {};
  for (int draw = 0; draw < 50; ++draw) {
    const int track = music_match_track_next(last);
    ASSERT_GE(track, 1);
    ASSERT_LE(track, MUSIC_MATCH_TRACKS);
    EXPECT_NE(track, last) << "draw " << draw;
    ++seen[track];
    last = track;
  }
  EXPECT_TRUE(std::all_of(seen + 1, seen + MUSIC_MATCH_TRACKS + 1, [](int n) { return n > 0; }));
  // The match music names the team's tracks.
  music_mp_start();
  ASSERT_FALSE(lib().calls.empty());
  // rfind from position 0 finds the text only at the very start, so this is a test of the prefix.
  EXPECT_EQ(lib().calls.back().rfind("play MUS_MP_", 0), 0u) << lib().calls.back();
  EXPECT_EQ(music_control_get().theme_state, MUSIC_THEME_MATCH);
}

// ---- the tables ----

TEST(music_tables, records_reuse_a_name_and_stop_at_the_first_bad_record) {
  xml_node* table = xtbl_open_text(
      "<root><Table>"
      "<Music><Name>A</Name><MTBL_Filename><Filename>a.mtbl</Filename></MTBL_Filename></Music>"
      "<Music><Name>B</Name><Combat_Heavy><Volume>0.5</Volume></Combat_Heavy>"
      "<Ambience><Neutral><Volume>0.25</Volume></Neutral></Ambience></Music>"
      "<Music><Name>a</Name><MTBL_Filename><Filename>again.mtbl</Filename></MTBL_Filename></Music>"
      "<Music><MTBL_Filename><Filename>c.mtbl</Filename></MTBL_Filename></Music>"
      "<Music><Name>D</Name></Music>"
      "</Table></root>");
  ASSERT_NE(table, nullptr);
  music_record records[4];
  int count = 0;
  // The first two records take slots 0 and 1. The third, "a", matches "A" whatever the case and
  // replaces its file in slot 0. The fourth has no name and ends the reading, so "D" is not
  // reached and the count stays 2.
  EXPECT_EQ(music_records_read(table, records, 4, &count), MUSIC_TABLE_MISSING_FIELD);
  EXPECT_NE(std::string(thread_scratch_text()).find("\"Name\""), std::string::npos) << thread_scratch_text();
  ASSERT_EQ(count, 2) << "the record without a name stops the table";
  EXPECT_STREQ(records[0].table_file, "again.mtbl") << "a name met again reuses its record";
  // A volume the table does not give is 0.8, while silence, checked below, has 0.
  EXPECT_FLOAT_EQ(records[0].volumes[MUSIC_HEAVY], 0.8f);
  EXPECT_FLOAT_EQ(records[1].volumes[MUSIC_HEAVY], 0.5f);
  EXPECT_FLOAT_EQ(records[1].volumes[MUSIC_AMBIENCE], 0.25f);
  EXPECT_FLOAT_EQ(records[1].volumes[MUSIC_SILENCE], 0.0f);
  // With room for one record "A" fits and "B" does not; the count still tells how many were
  // filled.
  EXPECT_EQ(music_records_read(table, records, 1, &count), MUSIC_TABLE_FULL);
  EXPECT_EQ(count, 1);
  xtbl_close(table);
  // The file element is there but empty. Leaving it out altogether is allowed, as record "B" above
  // shows.
  table = xtbl_open_text("<root><Table><Music><Name>A</Name><MTBL_Filename/></Music></Table></root>");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(music_records_read(table, records, 4, &count), MUSIC_TABLE_MISSING_FIELD)
      << "a file element needs its file";
  xtbl_close(table);
}

TEST(music_tables, a_present_group_needs_every_field_and_the_thresholds_have_defaults) {
  xml_node* table = xtbl_open_text(
      "<root><Table><ZVK_Music_Variables><Intensity_Calculations>"
      "<Intensity_Factor_Total>1000</Intensity_Factor_Total><Combat><Player_Health>"
      "<Player_Health_LT_50_percent>1</Player_Health_LT_50_percent>"
      "<Player_Health_LT_30_percent>2</Player_Health_LT_30_percent></Player_Health></Combat>"
      "</Intensity_Calculations></ZVK_Music_Variables></Table></root>");
  ASSERT_NE(table, nullptr);
  music_variables v;
  // The health group is present with two of its three fields, which refuses the table.
  EXPECT_EQ(music_variables_read(table, &v), MUSIC_TABLE_MISSING_FIELD);
  EXPECT_NE(std::string(thread_scratch_text()).find("Player_Health_LT_15_percent"), std::string::npos);
  // What was read before the missing field stays in the output, so a failed read does not leave
  // the variables untouched.
  EXPECT_EQ(v.factor_total, 1000);
  const int defaults[MUSIC_STATES] = {0, 0, 20, 25, 50, 80};
  // The table gives no thresholds, and the defaults are in place even though the read failed.
  for (int i = 0; i < MUSIC_STATES; ++i) EXPECT_EQ(v.thresholds[i], defaults[i]);
  xtbl_close(table);
}

TEST(music_tables, the_state_ids_and_suffixes_match_the_music_tables) {
  // In the order of the state numbers, which is not the order of the ids: the lull of light combat
  // comes before light combat, and the lull of heavy combat before heavy combat.
  const int ids[] = {0x11, 0x22, 0x55, 0x44, 0x77, 0x66};
  for (int state = 0; state < MUSIC_STATES; ++state) {
    EXPECT_EQ(music_state_id(state), ids[state]);
    EXPECT_EQ(music_state_from_suffix(music_state_suffix(state)), state);
  }
  // A number outside the states gets the id of silence.
  EXPECT_EQ(music_state_id(9), 0x11);
  EXPECT_EQ(music_state_from_suffix("_combat_light"), MUSIC_LIGHT);
  // Upper and lower case are alike, but without the leading underscore a suffix is not known and
  // gives state 0.
  EXPECT_EQ(music_state_from_suffix("COMBAT_HEAVY"), 0);
}

}  // namespace
}  // namespace music_testing
