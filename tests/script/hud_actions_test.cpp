// The HUD message actions over a HUD that lists its messages and refuses a text already listed, as
// the interface does: the localised lookups and the notices' texts, the fuel-cell count with
// statistics recording on and off, the flags and names the HUD, handbook and video are handed,
// the player's input lock, and a script's console line, which runs only commands registered as
// safe for scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/world_state_console.h"
#include "app/statistics.h"
#include "base/console.h"
#include "base/hash.h"
#include "base/message.h"
#include "camera/player_controls.h"
#include "script/ui_services.h"
#include "tests/script/action_run_fixture.h"

namespace hud_action_cases {
namespace {

// A message id of 127 characters and one that runs past it: the lookup reads the first 127.
const std::string LONG_ID = std::string(127, 'M');
const std::string LONGER_ID = LONG_ID + "_past_the_end";

// What the fake interface was asked and what it shows.
struct hud_record {
  std::vector<std::u16string> messages;  // listed, main and secondary alike
  std::vector<float> message_seconds;    // of each listed one
  int refused = 0;                       // null texts and texts already listed
  std::vector<bool> hides;               // each hud_hide call's flag
  uint32_t tool_tip = 0;
  int32_t tool_tip_delay = -1;
  std::string stamp;
  int32_t stamp_kind = -1;
  uint32_t handbook_entry = 0;
  int handbook_opens = 0;
  bool tool_tip_option = false;
  std::string video;
  object_handle warp = 0;
  bool credits = false;
};
hud_record g_hud;

const char16_t* fake_loc_text(uint32_t hash) {
  if (hash == name_crc("HM_NEW_TARGET_AVAILABLE")) return u"New target";
  if (hash == name_crc("HM_FUEL_CELLS_FOUND")) return u"Fuel cells: %d";
  if (hash == name_crc("MSG_KNOWN")) return u"Known";
  if (hash == name_crc(LONG_ID.c_str())) return u"Long";
  return nullptr;
}

bool list_message(const char16_t* text, float seconds) {
  if (!text) return ++g_hud.refused, false;
  for (const std::u16string& m : g_hud.messages)
    if (m == text) return ++g_hud.refused, false;
  g_hud.messages.push_back(text);
  g_hud.message_seconds.push_back(seconds);
  return true;
}

int g_safe_runs = 0;
int g_quit_runs = 0;
std::string g_safe_arg;

class hud_actions : public action_testing::action_run_test {
 protected:
  void SetUp() override {
    action_run_test::SetUp();
    g_hud = hud_record{};
    script_ui_services& ui = script_ui_services_get();
    ui.loc_text_by_hash = fake_loc_text;
    ui.hud_message_show = [](const char16_t* text, float seconds, int32_t) { return list_message(text, seconds); };
    ui.hud_message_show_secondary = [](const char16_t* text, float seconds) { return list_message(text, seconds); };
    ui.hud_hide = [](bool hide) { g_hud.hides.push_back(hide); };
    ui.tool_tip_show = [](uint32_t checksum, int32_t delay) {
      g_hud.tool_tip = checksum, g_hud.tool_tip_delay = delay;
    };
    ui.hud_building_destroyed_show = [](const char* name, int32_t kind) {
      g_hud.stamp = name, g_hud.stamp_kind = kind;
    };
    ui.handbook_unlock = [](uint32_t entry) { g_hud.handbook_entry = entry; };
    ui.handbook_open = [] { ++g_hud.handbook_opens; };
    ui.tool_tip_option = [] { return g_hud.tool_tip_option; };
    ui.video_play_fullscreen = [](const char* name, object_handle warp) { g_hud.video = name, g_hud.warp = warp; };
    ui.video_credits_set = [](bool credits) { g_hud.credits = credits; };
    stat_set_value(STAT_FUEL_CELLS, 0);
    player_input_locked = false;
  }
  void TearDown() override {
    script_ui_services_reset();
    stat_set_value(STAT_FUEL_CELLS, 0);
    player_input_locked = false;
    player_set_local(nullptr);
    action_run_test::TearDown();
  }
};

TEST_F(hud_actions, hide_hud_hands_each_flag_to_the_hud_count) {
  // The count's rule (false at 0 stays 0, hides nest) is the HUD's; the action passes the flag.
  run("hide_hud", {flag(false)});
  run("hide_hud", {flag(true)});
  run("hide_hud", {flag(true)});
  run("hide_hud", {flag(false)});
  EXPECT_EQ(g_hud.hides, (std::vector<bool>{false, true, true, false}));
}

TEST_F(hud_actions, post_local_message_shows_the_localised_text_of_a_known_id_only) {
  const struct {
    std::string id;
    const char16_t* shown;  // null: nothing
  } rows[] = {
      {"MSG_KNOWN", u"Known"},
      {"msg_known", u"Known"},  // ids are names: any case
      {"MSG_UNKNOWN", nullptr},
      {LONGER_ID, u"Long"},  // looked up by its first 127 characters
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    g_hud = hud_record{};
    run("post_local_message", {text(r.id.c_str())});
    if (!r.shown) {
      EXPECT_TRUE(g_hud.messages.empty());
      continue;
    }
    ASSERT_EQ(g_hud.messages.size(), 1u);
    EXPECT_EQ(g_hud.messages[0], r.shown);
    EXPECT_FLOAT_EQ(g_hud.message_seconds[0], 4.0f);
  }
}

TEST_F(hud_actions, new_target_available_twice_while_shown_lists_one_message) {
  run("new_target_available", {});
  run("new_target_available", {});
  ASSERT_EQ(g_hud.messages.size(), 1u);
  EXPECT_EQ(g_hud.messages[0], u"[image:ui_map_icon_phigh] New target");
  EXPECT_FLOAT_EQ(g_hud.message_seconds[0], -1.0f) << "the HUD's default time";
  EXPECT_EQ(g_hud.refused, 1) << "the second was asked for and refused as listed";
}

TEST_F(hud_actions, a_fuel_cell_is_counted_only_while_statistics_are_recorded_and_the_count_is_shown) {
  const struct {
    const char* what;
    bool tracking_off;
    int32_t before, after;
    const char16_t* shown;
  } rows[] = {
      {"recording", false, 2, 3, u"Fuel cells: 3"},
      {"recording switched off", true, 2, 2, u"Fuel cells: 2"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    g_hud = hud_record{};
    stats_tracking_off = false;
    stat_set_value(STAT_FUEL_CELLS, r.before);
    stats_tracking_off = r.tracking_off;
    run("dlc_found_fuel_cell", {});
    stats_tracking_off = false;
    EXPECT_EQ(stat_get_value(STAT_FUEL_CELLS), r.after);
    ASSERT_EQ(g_hud.messages.size(), 1u);
    EXPECT_EQ(g_hud.messages[0], r.shown);
  }
}

TEST_F(hud_actions, the_tool_tip_stamp_handbook_and_video_actions_hand_over_their_arguments) {
  run("tool_tip_add", {text("Morale"), number(2.0009f)});
  EXPECT_EQ(g_hud.tool_tip, checksum_stri("Morale").value);
  EXPECT_EQ(g_hud.tool_tip_delay, 2000) << "seconds to whole milliseconds, truncated";

  run("building_destroyed_message", {text("BUILDING_TOWER")});
  EXPECT_EQ(g_hud.stamp, "BUILDING_TOWER");
  EXPECT_EQ(g_hud.stamp_kind, 2);

  run("handbook_unlock_entry", {text("HB_RADIO")});
  EXPECT_EQ(g_hud.handbook_entry, name_crc("HB_RADIO"));
  run("handbook_show", {});
  EXPECT_EQ(g_hud.handbook_opens, 0) << "tool tips are off";
  g_hud.tool_tip_option = true;
  run("handbook_show", {});
  EXPECT_EQ(g_hud.handbook_opens, 1);

  run("video_cutscene_play", {text("intro"), object(0x4242)});
  EXPECT_EQ(g_hud.video, "intro");
  EXPECT_EQ(g_hud.warp, 0x4242u);
  EXPECT_FALSE(g_hud.credits);
  run("video_cutscene_play_with_credits", {text("outro"), object(0x4343)});
  EXPECT_EQ(g_hud.video, "outro");
  EXPECT_EQ(g_hud.warp, 0x4343u);
  EXPECT_TRUE(g_hud.credits);
}

TEST_F(hud_actions, the_input_lock_is_set_and_cleared_only_while_there_is_a_player) {
  run("player_disable_input", {});
  EXPECT_FALSE(player_input_locked) << "no player";
  player_set_local(make_player());
  run("player_disable_input", {});
  EXPECT_TRUE(player_input_locked);
  player_set_local(nullptr);
  run("player_enable_input", {});
  EXPECT_TRUE(player_input_locked) << "no player";
  player_set_local(make_player({2, 0, 0}));
  run("player_enable_input", {});
  EXPECT_FALSE(player_input_locked);
}

TEST_F(hud_actions, a_console_line_runs_only_a_command_safe_for_scripts) {
  ASSERT_TRUE(world_state_console_register());
  alert_level_reset_tables();
  static const bool registered =
      console_command_create("test_script_safe", "test_script_safe WORD", CONSOLE_SCRIPT_SAFE,
                             [] {
                               ++g_safe_runs;
                               g_safe_arg = console_arg(0) ? console_arg(0) : "";
                             }) &&
      console_command_create("quit", "quit", 0, [] { ++g_quit_runs; });
  ASSERT_TRUE(registered);
  g_safe_runs = g_quit_runs = 0;

  run("debug_console_command", {text("test_script_safe word")});
  EXPECT_EQ(g_safe_runs, 1);
  EXPECT_EQ(g_safe_arg, "word");
  // The world's numbers are on the list: the alert's value is set through its command.
  run("debug_console_command", {text("alert_value 30")});
  EXPECT_FLOAT_EQ(alert_value_get(), 30.0f);

  const struct {
    const char* line;
    const char* message;
  } refused[] = {
      {"quit", "quit: not a command scripts may run"},
      {"help quit", "quit: not a command scripts may run"},
      {"no_such_command 1", "no_such_command: not a command scripts may run"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.line);
    msg_clear();
    run("debug_console_command", {text(r.line)});
    EXPECT_STREQ(thread_scratch_text(), r.message);
  }
  EXPECT_EQ(g_quit_runs, 0);
  // Typed at the console, the same command runs.
  EXPECT_TRUE(console_execute("quit"));
  EXPECT_EQ(g_quit_runs, 1);
  alert_level_reset_tables();
}

}  // namespace
}  // namespace hud_action_cases
