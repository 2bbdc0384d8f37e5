// The satellite view's setters, actions and queries that need no player: the range rule, the
// script stop outside the mode, seeks by the player and by scripts, the first shot's delay.
#include "camera/camera_satellite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "base/console.h"
#include "camera/ai_services.h"
#include "camera/camera_controller.h"
#include "camera/camera_modes.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"

namespace {

// The clock counts in microseconds. Widening before the multiplication keeps a wait of more than
// 2147483 ms from overflowing an int.
void advance_ms(int ms) { game_clock_advance(static_cast<int64_t>(ms) * 1000, static_cast<int64_t>(ms) * 1000); }

// The one-shots the satellite view asks the audio to play, newest last.
int g_sounds_played = 0;
// Holds the caller's pointer and no copy, so a name has to stay valid until the case has compared
// it.
const char* g_last_sound = "";
int satellite_sounds_played() { return g_sounds_played; }
const char* satellite_last_sound() { return g_last_sound; }
void record_sound(const char* name) {
  ++g_sounds_played;
  g_last_sound = name;
}

// Replaces the weapon lookup, the projectile and the sound player with recorders, so a case can
// count shots and sounds without a world. The resets come first in SetUp, since a reset after the
// recorders are installed would remove them.
class camera_satellite_test : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    advance_ms(1000);
    camera_record_clear();
    satellite_services_reset();
    activity_services_reset();
    camera_ai_services_reset();
    audio_services_reset();
    script_services_reset();
    interface_services_reset();
    // The satellite state lives apart from the camera record, so clearing the record does not
    // reset it.
    satellite_camera_get() = satellite_camera_state{};
    // Knows a single name, so an index of 3 after init shows that init asked for exactly this
    // weapon.
    satellite_services_get().weapon_index = [](const char* name) {
      return strcmp(name, "satellite_rpg") == 0 ? 3 : -1;
    };
    satellite_services_get().fire_projectile = [](int32_t, const vector3&, const matrix33&, const vector3& direction) {
      ++shots;
      last_direction = direction;
      return true;
    };
    shots = 0;
    g_sounds_played = 0;
    g_last_sound = "";
    audio_services_get().sound_play = record_sound;
  }
  void TearDown() override {
    // Popped while this case's services are still installed and before the record that holds the
    // stack is cleared. Some cases never push the mode, hence the variant that accepts its
    // absence.
    camera_mode_pop_if_present(CAMERA_MODE_SATELLITE);
    satellite_services_reset();
    activity_services_reset();
    camera_ai_services_reset();
    audio_services_reset();
    script_services_reset();
    interface_services_reset();
    satellite_camera_get() = satellite_camera_state{};
    camera_record_clear();
    game_clock_reset();
  }
  // Static because the projectile lambda captures nothing and has no fixture object to write to.
  // Statics outlive a case, so SetUp has to zero the count.
  static inline int shots = 0;
  static inline vector3 last_direction;
};

TEST_F(camera_satellite_test, a_range_outside_the_open_interval_gives_the_default) {
  // Both ends are excluded, so 0 gives the default as well. NaN fails every ordered comparison:
  // the rule has to ask whether a value lies inside the interval, because asking whether it lies
  // outside would let NaN through.
  const struct {
    float asked, kept;
  } cases[] = {{-1.0f, SATELLITE_DEFAULT_RANGE},
               {0.0f, SATELLITE_DEFAULT_RANGE},
               {50.0f, 50.0f},
               {141.42135f, 141.42135f},
               {SATELLITE_DEFAULT_RANGE, SATELLITE_DEFAULT_RANGE},
               {500.0f, SATELLITE_DEFAULT_RANGE},
               {NAN, SATELLITE_DEFAULT_RANGE}};
  for (const auto& c : cases) {
    satellite_camera_set_range(c.asked);
    EXPECT_FLOAT_EQ(satellite_camera_get().range, c.kept) << c.asked;
  }
}

TEST_F(camera_satellite_test, the_console_commands_read_the_word_after_their_name) {
  ASSERT_TRUE(satellite_console_commands_register());
  ASSERT_TRUE(console_execute("satellite_camera_max_range 50"));
  EXPECT_FLOAT_EQ(satellite_camera_get().range, 50.0f);
  // The word keeps its 0x prefix and is read as hexadecimal.
  ASSERT_TRUE(console_execute("satellite_camera_set_target 0x1234"));
  EXPECT_EQ(satellite_camera_get().satellite_target, 0x1234u);
}

TEST_F(camera_satellite_test, a_temporary_message_keeps_31_characters_for_its_time) {
  // The id has 38 characters, so the last 7 are cut off.
  satellite_camera_set_temp_message("SAT_MESSAGE_WITH_A_VERY_LONG_STRING_ID", 2000);
  satellite_hud_info info;
  satellite_camera_get_hud_info(&info);
  ASSERT_NE(info.message, nullptr);
  EXPECT_STREQ(info.message, "SAT_MESSAGE_WITH_A_VERY_LONG_ST");
  // One millisecond past the 2000, which leaves the exact moment of expiry out of the check.
  advance_ms(2001);
  satellite_camera_get_hud_info(&info);
  EXPECT_EQ(info.message, nullptr) << "gone once its time has run out";
}

TEST_F(camera_satellite_test, the_script_stop_acts_only_in_the_satellite_mode) {
  // The same call is made before and after the push, so the mode is the only difference between
  // the two outcomes.
  satellite_camera_stop();
  EXPECT_FALSE(satellite_camera_get().exit_requested);
  EXPECT_FALSE(satellite_camera_get().disconnect);
  ASSERT_TRUE(camera_mode_push(CAMERA_MODE_SATELLITE));
  satellite_camera_stop();
  EXPECT_TRUE(satellite_camera_get().exit_requested);
  EXPECT_TRUE(satellite_camera_get().disconnect);
  satellite_hud_info info;
  satellite_camera_get_hud_info(&info);
  EXPECT_TRUE(info.disconnect);
}

TEST_F(camera_satellite_test, a_scripted_seek_is_silent_while_the_first_shot_waits_and_the_player_cannot_end_it) {
  satellite_camera_state& s = satellite_camera_get();
  // A running refire timer is what keeps the seek sound silent, so it has to start before the
  // target is set.
  timestamp_set(s.refire_timer, SATELLITE_FIRST_SHOT_DELAY_MS);
  satellite_camera_set_target(OBJECT_HANDLE_NONE);
  EXPECT_FALSE(s.seeking) << "a target of handle -1 is ignored";
  satellite_camera_set_target(0x1234);
  EXPECT_TRUE(s.seeking);
  EXPECT_FALSE(s.seek_by_player);
  EXPECT_EQ(satellite_sounds_played(), 0) << "the seek sound is silent before the first shot may fire";
  satellite_camera_toggle_return();
  satellite_camera_set_hold();
  EXPECT_TRUE(s.seeking) << "sat_return does not cancel a scripted seek";
  EXPECT_FALSE(s.hold) << "nor does sat_hold hold it";
  // Planted so that the zero below can only come from reading the input.
  s.input[0] = 20.0f;
  satellite_camera_read_input();
  EXPECT_EQ(s.input[0], 0.0f) << "the input is zero during a scripted seek";
  advance_ms(SATELLITE_FIRST_SHOT_DELAY_MS + 1);
  // Lowered by hand because the toggle cannot end a scripted seek. The next call then starts a new
  // one, this time with its sound.
  s.seeking = false;
  satellite_camera_set_target(0x1234);
  EXPECT_EQ(satellite_sounds_played(), 1);
  EXPECT_STREQ(satellite_last_sound(), "AVMG_zoom_to_convoy");
}

TEST_F(camera_satellite_test, a_player_seek_toggles_with_its_sounds) {
  satellite_camera_state& s = satellite_camera_get();
  // No refire timer was started here, so the sound is heard at once.
  satellite_camera_toggle_return();
  EXPECT_TRUE(s.seeking && s.seek_by_player);
  EXPECT_STREQ(satellite_last_sound(), "AVMG_zoom_to_convoy");
  satellite_camera_set_hold();
  EXPECT_TRUE(s.hold) << "a player's seek can be held";
  // The second toggle ends the seek even though it is being held.
  satellite_camera_toggle_return();
  EXPECT_FALSE(s.seeking || s.seek_by_player);
  EXPECT_STREQ(satellite_last_sound(), "AVMG_stop_zoom_to_convoy");
  // One sound for each toggle; the hold between them plays none.
  EXPECT_EQ(satellite_sounds_played(), 2);
}

TEST_F(camera_satellite_test, the_weapon_fires_only_in_the_mode_after_its_timer_and_dives_at_its_angle) {
  satellite_camera_state& s = satellite_camera_get();
  // Looks up the weapon's index, which has to be known before anything can fire.
  satellite_camera_init();
  ASSERT_EQ(s.weapon_index, 3);
  timestamp_set(s.refire_timer, SATELLITE_FIRST_SHOT_DELAY_MS);
  satellite_camera_fire();
  EXPECT_EQ(shots, 0) << "not in the satellite mode";
  ASSERT_TRUE(camera_mode_push(CAMERA_MODE_SATELLITE));
  satellite_camera_fire();
  EXPECT_EQ(shots, 0) << "the first shot waits 10 s";
  // Exactly the delay, with no extra millisecond: the timer counts as run out at that moment.
  advance_ms(SATELLITE_FIRST_SHOT_DELAY_MS);
  satellite_camera_fire();
  ASSERT_EQ(shots, 1);
  // The angle below the horizontal, taken from the height part of a unit direction: a y of -0.5
  // would be 30 degrees.
  const float below = std::asin(-last_direction.y) * 180.0f / 3.14159265f;
  EXPECT_NEAR(below, satellite_tweaks_get().weapon_angle, 0.01f);
  satellite_camera_fire();
  EXPECT_EQ(shots, 1) << "the refire delay runs";
  satellite_services_get().weapon_index = [](const char*) { return -1; };
  // The index is read in init, so the new lookup has no effect until init runs again.
  satellite_camera_init();
  advance_ms(5000);
  satellite_camera_fire();
  EXPECT_EQ(shots, 1) << "no weapon record: never fires";
}

TEST_F(camera_satellite_test, without_a_player_or_with_no_frame_time_nothing_moves) {
  camera_record().desired_position = {1.0f, 2.0f, 3.0f};
  // An open request that the updates must leave standing, which shows that they stop before
  // handling it.
  satellite_camera_get().exit_requested = true;
  satellite_camera_update(0.0f, true);
  // The first call lacks both a player and frame time. This one has an ordinary frame time, so the
  // missing player alone has to stop it.
  satellite_camera_update(1.0f / 30.0f, true);
  EXPECT_EQ(camera_record().desired_position.x, 1.0f);
  EXPECT_TRUE(satellite_camera_get().exit_requested);
}

}  // namespace
