// What the HUD keeps for the mission scripts, as the game's interface wiring answers the scripts'
// questions: the message lists, the objective line, the stamps, the handbook, the hide count, the
// localised texts and the full-screen video.
#include <gtest/gtest.h>

#include <string>

#include "app/gameflow.h"
#include "app/mission_flow.h"
#include "app/missions.h"
#include "app/statistics.h"
#include "base/clock.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/text.h"
#include "base/wide_text.h"
#include "base/xtbl.h"
#include "game/interface_services_wiring.h"
#include "script/audio_services.h"
#include "script/script_atoms.h"
#include "script/ui_services.h"
#include "services/interface_services.h"
#include "ui/hud_notices.h"
#include "ui/objective_table.h"

namespace {

// Drives the HUD through the service tables that the mission scripts call and reads the outcome
// back through the getters of the HUD, the handbook and the objective table. All of that state is
// global to the process. SetUp therefore copies the service tables, installs the game's wiring and
// empties the state, and TearDown empties it again and puts the copies back. Time moves only when
// a test advances the game clock, so expiry can be checked to the millisecond.
class hud_notices_test : public ::testing::Test {
 protected:
  // The copies come before the install: taken after it, they would hold the wired tables and
  // TearDown would restore nothing. They also come before the assertion, since gtest skips the
  // test body when SetUp fails but still runs TearDown.
  void SetUp() override {
    interface_before_ = interface_services_get();
    ui_before_ = script_ui_services_get();
    audio_before_ = script_audio_services_get();
    script_audio_services_reset();
    ASSERT_TRUE(interface_services_wiring_install());
    game_clock_reset();
    hud_notices_clear();
    handbook_clear();
    objective_table_clear();
    script_interface_sounds_clear();
  }
  // The mode bits, the mission flow and the mission list are not cleared by SetUp, so what a test
  // sets in them must be undone here or it would reach the next test.
  void TearDown() override {
    hud_notices_clear();
    handbook_clear();
    objective_table_clear();
    game_mode_set_bits(0);
    mission_flow_reset();
    missions_clear();
    game_clock_reset();
    interface_services_get() = interface_before_;
    script_ui_services_get() = ui_before_;
    script_audio_services_get() = audio_before_;
  }
  // Fetched at each call, so a test always goes through the installed table and not through the
  // saved copy.
  script_ui_services& ui() { return script_ui_services_get(); }
  // The clock counts in microseconds and both of its steps get the same amount: 100 ms becomes
  // 100000 twice.
  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }

 private:
  interface_services interface_before_{};
  script_ui_services ui_before_{};
  script_audio_services audio_before_{};
};

// Each case looks 100 ms before and 100 ms after the expected end: a message of 1.5 s is still
// listed at 1400 ms and gone at 1600 ms. A time of -1 asks for the default, which the first case
// places between 2900 and 3100 ms.
TEST_F(hud_notices_test, a_listed_text_is_refused_until_it_expires) {
  const struct {
    const char* what;
    bool secondary;
    float seconds;
    // Both are counted from the clock's reset, so the second advance below is only their
    // difference, such as 3100 - 2900 = 200 ms.
    int64_t still_listed_ms, expired_ms;
  } cases[] = {
      {"primary, the default time", false, -1.0f, 2900, 3100},
      {"primary, its own time", false, 1.5f, 1400, 1600},
      {"secondary", true, 4.0f, 3900, 4100},
  };
  for (const auto& c : cases) {
    // Every case ends with its text listed again. Without this clearing the second primary case
    // would have its first show refused.
    hud_notices_clear();
    game_clock_reset();
    auto show = [&](const char16_t* text) {
      return c.secondary ? ui().hud_message_show_secondary(text, c.seconds) : ui().hud_message_show(text, c.seconds, 0);
    };
    EXPECT_TRUE(show(u"New target available")) << c.what;
    EXPECT_FALSE(show(u"New target available")) << c.what << ": listed already";
    EXPECT_FALSE(show(nullptr)) << c.what;
    EXPECT_FALSE(show(u"")) << c.what;
    // The count takes true for the secondary list, so the negated flag asks for the list this case
    // does not use.
    EXPECT_EQ(hud_notices_count(!c.secondary), 0) << c.what << ": the other list";
    advance_ms(c.still_listed_ms);
    EXPECT_EQ(hud_notices_count(c.secondary), 1) << c.what;
    // The refused repeat must not renew the time either: the message still ends at its first
    // deadline, as the next count shows.
    EXPECT_FALSE(show(u"New target available")) << c.what;
    advance_ms(c.expired_ms - c.still_listed_ms);
    EXPECT_EQ(hud_notices_count(c.secondary), 0) << c.what << ": expired";
    EXPECT_TRUE(show(u"New target available")) << c.what << ": shown again once expired";
    EXPECT_EQ(wide_compare(hud_notice_text(c.secondary, 0), u"New target available"), 0) << c.what;
  }
}

TEST_F(hud_notices_test, a_full_list_gives_up_the_message_that_ends_first) {
  char16_t text[16];
  // The texts differ because a listed text is refused. Only m3 gets one second, the others ten,
  // and the clock stands still, so m3 can leave only by being pushed out and not by expiring.
  for (int i = 0; i < HUD_MESSAGE_LIST_MAX; ++i) {
    wide_sprintf_narrow_format(text, 16, "m%d", i);
    ASSERT_TRUE(ui().hud_message_show(text, i == 3 ? 1.0f : 10.0f, 0));
  }
  EXPECT_TRUE(ui().hud_message_show(u"last", 10.0f, 0));
  EXPECT_EQ(hud_notices_count(false), HUD_MESSAGE_LIST_MAX);
  // A listed text would be refused, so acceptance here proves that m3 was the one given up.
  EXPECT_TRUE(ui().hud_message_show(u"m3", 10.0f, 0)) << "m3 ended first and is no longer listed";
}

// The objective line follows the last objective shown and is emptied by any objective taken away.
TEST_F(hud_notices_test, the_objective_line_shows_the_display_name_until_an_objective_goes) {
  const std::string text =
      "<root><Table><Mission_Objective><Name>demo_obj_tower</Name><Description>d</Description>"
      "<Display_Name>Bring down the tower</Display_Name></Mission_Objective><Mission_Objective>"
      "<Name>demo_obj_house</Name><Description>d</Description><Display_Name>Clear the house</Display_Name>"
      "</Mission_Objective></Table></root>";
  xml_node* table = xtbl_open_text(text.c_str());
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(objective_table_read(table, OBJECTIVE_MISSION, "test"));
  // The tree is closed before any row is looked up, so the rows must keep their names and texts
  // without it.
  xtbl_close(table);

  const int32_t tower = ui().objective_index("demo_obj_tower", true);
  // The name differs from the table's in the case of its letters and must still find the second
  // row.
  const int32_t house = ui().objective_index("Demo_Obj_House", true);
  EXPECT_EQ(ui().objective_index("demo_obj_tower", false), -1) << "not a general objective";
  ASSERT_EQ(tower, 0);
  ASSERT_EQ(house, 1);
  ui().objective_add(tower);
  EXPECT_STREQ(hud_objective_text(), "Bring down the tower");
  EXPECT_EQ(objective_at(tower)->active, 1);
  ui().objective_add(house);
  EXPECT_STREQ(hud_objective_text(), "Clear the house");
  ui().map_objective_icon_add(4, tower, 77, false);
  EXPECT_TRUE(objective_has_object(77));
  ui().objective_deactivate(tower);
  EXPECT_STREQ(hud_objective_text(), "") << "removing the tower clears the house's text too";
  EXPECT_FALSE(objective_has_object(77));
  EXPECT_EQ(objective_at(tower)->active, 0);
  // -1 is what a failed lookup returns. Adding it must leave the rows alone, which the checks on
  // the house after it rely on.
  ui().objective_add(-1);
  ui().objective_complete_set(house);
  EXPECT_EQ(objective_at(house)->complete, 1);
  EXPECT_EQ(objective_figures_get().completed, 1);

  // The squads' members and destruction's question go through the same rows.
  interface_services_get().objective_icon_add(88, 2, house);
  EXPECT_TRUE(objective_has_object(88));
  interface_services_get().objective_icon_remove(88, house);
  EXPECT_FALSE(objective_has_object(88));
}

TEST_F(hud_notices_test, the_stamps_name_their_texts_icon_and_play_the_stamp_sound) {
  mission_record tutorial;
  str_ncopy(tutorial.name, "Tutorial", sizeof tutorial.name);
  const struct {
    const char* what;
    const char* mission;
    // The lambdas capture nothing, so they convert to plain function pointers and get the services
    // as an argument.
    void (*show)(script_ui_services&);
    const char *title, *text, *icon;
  } cases[] = {
      {"an objective completed", nullptr, [](script_ui_services& s) { s.hud_objective_complete_show(); },
       "HM_MAP_OBJECTIVE", "MISS_COMPLETE_MALE", "ui_map_icon_objective"},
      {"a named building", nullptr, [](script_ui_services& s) { s.hud_building_destroyed_show("Radio tower", 2); },
       "Radio tower", "MISS_DESTROYED", "ui_map_icon_pmedium"},
      {"a building without a name", nullptr, [](script_ui_services& s) { s.hud_building_destroyed_show("", 2); },
       "MISS_DEFAULT_BUILDING_NAME", "MISS_DESTROYED", "ui_map_icon_pmedium"},
      {"a building during the tutorial", "Tutorial",
       [](script_ui_services& s) { s.hud_building_destroyed_show(nullptr, 2); }, "MISS_DEFAULT_BUILDING_NAME",
       "MISS_DESTROYED", ""},
  };
  int shown = 0;
  for (const auto& c : cases) {
    missions_replace(&tutorial, 1);
    // The list holds just the tutorial, so index 0 makes it the running mission and -1 means that
    // none runs. The same nameless building then gets an empty icon only in the tutorial.
    mission_flow.running_mission = c.mission ? 0 : -1;
    c.show(ui());
    // The count runs on across the cases, so each request must raise exactly one stamp.
    EXPECT_EQ(hud_stamp().shown, ++shown) << c.what;
    EXPECT_STREQ(hud_stamp().title, c.title) << c.what;
    EXPECT_STREQ(hud_stamp().text, c.text) << c.what;
    EXPECT_STREQ(hud_stamp().icon, c.icon) << c.what;
    EXPECT_EQ(script_interface_sound_last(0), HUD_STAMP_SOUND) << c.what;
  }
}

TEST_F(hud_notices_test, the_handbook_unlocks_in_order_only_in_a_plain_game_without_a_mission_to_resume) {
  const struct {
    const char* what;
    uint32_t mode;
    int32_t resume;
    bool unlocks;
  } cases[] = {
      {"a plain game", 0, -1, true},
      {"multiplayer", GAME_MODE_MP_HOST, -1, false},
      {"the party mode", GAME_MODE_PARTY, -1, false},
      {"a mission to resume", 0, 2, false},
  };
  for (const auto& c : cases) {
    handbook_clear();
    game_mode_set_bits(c.mode);
    mission_flow.resume_mission = c.resume;
    ui().handbook_unlock(name_crc("HB_TANKS"));
    // Numbers start at 0 in the order of unlocking, and -1 means not unlocked. Clearing the
    // handbook in each case makes 0 the expected number every time.
    EXPECT_EQ(handbook_unlock_number(name_crc("HB_TANKS")), c.unlocks ? 0 : -1) << c.what;
    EXPECT_EQ(handbook_entry_new(name_crc("HB_TANKS")), c.unlocks) << c.what;
  }
  // The last case leaves a mission to resume, which would block the unlocks below.
  game_mode_set_bits(0);
  mission_flow.resume_mission = -1;
  ui().handbook_unlock(name_crc("HB_TANKS"));
  ui().handbook_unlock(name_crc("HB_MINES"));
  ui().handbook_unlock(name_crc("HB_TANKS"));
  EXPECT_EQ(handbook_unlock_number(name_crc("HB_TANKS")), 0) << "unlocked already: it keeps its number";
  EXPECT_EQ(handbook_unlock_number(name_crc("HB_MINES")), 1);
  ui().handbook_open();
  EXPECT_EQ(handbook_opened(), 1);
}

TEST_F(hud_notices_test, the_hide_count_nests_and_never_drops_below_zero) {
  // A show without a hide before it must leave the count at 0. Were it to fall to -1, the next
  // hide would only bring it back to 0 and the HUD would stay visible.
  ui().hud_hide(false);
  EXPECT_EQ(hud_hide_count(), 0);
  EXPECT_FALSE(hud_hidden());
  ui().hud_hide(true);
  EXPECT_TRUE(hud_hidden()) << "the next true hides";
  ui().hud_hide(true);
  ui().hud_hide(false);
  EXPECT_TRUE(hud_hidden()) << "two hides need two shows";
  ui().hud_hide(false);
  EXPECT_FALSE(hud_hidden());
}

TEST_F(hud_notices_test, the_localised_texts_are_found_by_their_ids_hash) {
  const struct {
    const char* id;
    const char16_t* text;
  } cases[] = {
      {"HM_NEW_TARGET_AVAILABLE", u"New target available"},
      {"hm_map_objective", u"Objective"},
      {"MISS_DEFAULT_BUILDING_NAME", u"Building"},
      {"HM_FUEL_CELLS_FOUND", u"Fuel cells found: %d"},
      {"NO_SUCH_TEXT", nullptr},
  };
  for (const auto& c : cases) {
    // One id is in lower case here while the stamps use it in capitals, so the hash must not
    // depend on the case of letters.
    const char16_t* text = ui().loc_text_by_hash(name_crc(c.id, 0));
    if (!c.text)
      EXPECT_EQ(text, nullptr) << c.id;
    else
      EXPECT_EQ(wide_compare(text, c.text), 0) << c.id;
  }
}

// The message actions as the game's texts and lists answer them: the count of fuel cells goes into
// its text's "%d", and the new target's notice, shown twice, is listed once.
TEST_F(hud_notices_test, the_message_actions_show_their_texts_through_the_game_s_lists) {
  const script_action_descriptor* fuel = script_find_action("dlc_found_fuel_cell");
  const script_action_descriptor* target = script_find_action("new_target_available");
  ASSERT_NE(fuel, nullptr);
  ASSERT_NE(target, nullptr);
  // The action counts the found cell before it shows the text, so 2 becomes 3, unless statistics
  // tracking is disabled and the 2 stays.
  stat_set_value(STAT_FUEL_CELLS, static_cast<int32_t>(2));
  script_node* none[] = {nullptr};
  fuel->run(none);
  const std::u16string expected = u"Fuel cells found: " + std::u16string(stats_tracking_disabled() ? u"2" : u"3");
  ASSERT_EQ(hud_notices_count(false), 1);
  EXPECT_EQ(wide_compare(hud_notice_text(false, 0), expected.c_str()), 0);
  target->run(none);
  target->run(none);
  ASSERT_EQ(hud_notices_count(false), 2) << "the second notice is refused while the first shows";
  // The action puts the icon's tag before the localised text, so the listed text is longer than
  // the one found by its id.
  EXPECT_EQ(wide_compare(hud_notice_text(false, 1), u"[image:ui_map_icon_phigh] New target available"), 0);
  // TearDown does not touch the statistics, so the count is put back here.
  stat_set_value(STAT_FUEL_CELLS, static_cast<int32_t>(0));
}

TEST_F(hud_notices_test, the_other_requests_are_kept_as_asked) {
  const object_handle hostages[4] = {11, 12, 13, 14};
  ui().hud_hostage_icons_set(4, hostages);
  EXPECT_EQ(hud_hostage_icons().count, 4);
  EXPECT_EQ(hud_hostage_icons().handles[2], 13u);
  // The same array is passed with a smaller count: slot 1 must lose the 12 kept from the first
  // call and not take it again from the array.
  ui().hud_hostage_icons_set(1, hostages);
  EXPECT_EQ(hud_hostage_icons().handles[1], OBJECT_HANDLE_NONE) << "at most the count's handles";

  ui().tool_tip_show(name_crc("GPS_Path"), 1500);
  EXPECT_EQ(hud_tool_tip_last().checksum, name_crc("GPS_Path"));
  EXPECT_EQ(hud_tool_tip_last().delay_ms, 1500);
  EXPECT_TRUE(ui().tool_tip_option());

  ui().video_play_fullscreen("demo_intro", OBJECT_HANDLE_NONE);
  ui().video_credits_set(true);
  EXPECT_STREQ(hud_video().name, "demo_intro");
  EXPECT_EQ(hud_video().played, 1);
  EXPECT_TRUE(hud_video().credits);
}

}  // namespace
