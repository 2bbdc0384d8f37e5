// The demo's music as a headless run mixes it on the loopback: the ambience state's loop from the
// first seconds of play in the "Music" category, whose user volume at 0 silences it while the score
// plays on (turned up again, it is heard); the alert level alone raising the intensity by its
// factor; and the README's house scene, whose soldiers' fight lifts the music into combat, the
// mix's music changing within the cross-fade. Every other user category is muted so that the mix
// is the music alone.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/campaign/alert_level.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/music_system.h"
#include "audio/music.h"
#include "base/console.h"
#include "tests/audio/mix_probe.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int USER_CATEGORY_MUSIC = 1;  // the "Music" category's user category in the demo
constexpr int USER_CATEGORIES_MUTED[] = {0, 2, 3, 4, 5};
constexpr int64_t FRAME_US = 33333;
constexpr double FRAME_MS = FRAME_US / 1000.0;
// The zone file's guard at his post, left out where nobody is to be aware of the player.
constexpr const char* DEMO_GUARD = "0x88000030";
constexpr double LEVEL_SCALE = 1000000.0;  // notes hold levels in units of 1e-6
constexpr double ONSET_FLOOR = 0.002;

constexpr int NOTE_TAPPED = 0, NOTE_STATE = 1, NOTE_LEVEL = 2, NOTE_ONSET_MS = 3, NOTE_RAISED_LEVEL = 4,
              NOTE_ALERT_LEVEL = 5, NOTE_PERCENT_BEFORE = 6, NOTE_ALONE_FRAMES = 7, NOTE_ALONE_MISSES = 8,
              NOTE_ALONE_PERCENT = 9, NOTE_CHANGE_FRAME = 10, NOTE_CHANGE_MS = 11, NOTE_BEFORE_LEVEL = 12,
              NOTE_AFTER_LEVEL = 13, NOTE_HIGHEST = 14, NOTE_BUSY_FRAMES = 15;
// The red alert's factor in zvk_music_variables.xtbl, of the total 1000.
constexpr int32_t ALERT_RED_FACTOR = 200;

int level(double value) { return static_cast<int>(std::lround(value * LEVEL_SCALE)); }

// What a run asks of the music and finds in its mix.
struct music_run {
  float music_volume = 1.0f;  // the Music user volume from the first frame
  int raise_at = -1;          // the frame the Music user volume goes to 1 (-1: never)
  int alert_at = -1;          // the frame "alert_level 3" is typed (-1: never)
  int noted_at = 0;           // the frame the state and level are noted
  mix_probe probe;
  int frame = 0;
  float smoothed = -1.0f;
  int aware_since = 0;     // the first frame after the alert that anybody knew the player
  bool busy_over = false;  // the first change's cross-fade has ended
};
music_run g_run;

// The first frame taps the mix and mutes every user category but the music's.
void tap_the_mix(music_run& r) {
  audiolib_set_mix_tap(audio_test_tap, r.probe.tap_context());
  for (int category : USER_CATEGORIES_MUTED) audiolib_category_set_volume(category, 0.0f);
  audiolib_category_set_volume(USER_CATEGORY_MUSIC, r.music_volume);
  g_demo.notes[NOTE_TAPPED] = 1;
}

// The first frame the music state reached light combat, the mix's time then, and how long the
// music system answered busy with its cross-fade from then on.
void note_the_fight(music_run& r) {
  const music_control& m = music_control_get();
  if (m.state >= MUSIC_LIGHT && g_demo.notes[NOTE_CHANGE_FRAME] == 0) {
    g_demo.notes[NOTE_CHANGE_FRAME] = r.frame;
    g_demo.notes[NOTE_CHANGE_MS] = static_cast<int>(r.probe.ms());
  }
  if (g_demo.notes[NOTE_CHANGE_FRAME] != 0 && !r.busy_over) {
    if (music_system_busy(music_system_current_table())) {
      ++g_demo.notes[NOTE_BUSY_FRAMES];
    } else {
      r.busy_over = true;
    }
  }
  g_demo.notes[NOTE_HIGHEST] = m.highest_state;
}

// After the alert is raised, until anybody knows the player (its dispatch hunts him): each frame's
// intensity is the alert's part alone, smoothed from the frame before toward it by the rule (up by
// the larger of 1 and 10 %, never past it).
void note_the_alert(music_run& r) {
  const music_intensity& in = music_control_get().intensity;
  if (in.awareness != 0 || in.combat != 0 || r.aware_since > 0) {
    if (r.aware_since == 0) r.aware_since = r.frame;
    return;
  }
  ++g_demo.notes[NOTE_ALONE_FRAMES];
  const float expected = std::min(static_cast<float>(ALERT_RED_FACTOR), std::max(r.smoothed + 1.0f, r.smoothed * 1.1f));
  if (in.alert != ALERT_RED_FACTOR || std::fabs(in.smoothed - expected) > 0.001f * expected)
    ++g_demo.notes[NOTE_ALONE_MISSES];
  g_demo.notes[NOTE_ALONE_PERCENT] = in.percent;
}

void listen(float) {
  music_run& r = g_run;
  if (r.frame++ == 0) {
    tap_the_mix(r);
    return;
  }
  const music_control& m = music_control_get();
  if (r.alert_at > 0 && r.frame > r.alert_at) note_the_alert(r);
  r.smoothed = m.intensity.smoothed;
  if (r.frame == r.raise_at) {
    g_demo.notes[NOTE_LEVEL] = level(r.probe.rms(r.probe.ms() - 2000.0, r.probe.ms()));
    audiolib_category_set_volume(USER_CATEGORY_MUSIC, 1.0f);
  }
  if (r.frame == r.alert_at) {
    g_demo.notes[NOTE_PERCENT_BEFORE] = m.intensity.percent;
    console_execute("alert_level 3");
  }
  note_the_fight(r);
  if (r.frame != r.noted_at) return;
  const double now = r.probe.ms();
  g_demo.notes[NOTE_STATE] = m.state;
  g_demo.notes[r.raise_at > 0 ? NOTE_RAISED_LEVEL : NOTE_LEVEL] = level(r.probe.rms(now - 2000.0, now));
  g_demo.notes[NOTE_ONSET_MS] = static_cast<int>(r.probe.onset(0.0, ONSET_FLOOR));
  g_demo.notes[NOTE_ALERT_LEVEL] = alert_level_get();
  if (const int change = g_demo.notes[NOTE_CHANGE_MS]; g_demo.notes[NOTE_CHANGE_FRAME] != 0) {
    g_demo.notes[NOTE_BEFORE_LEVEL] = level(r.probe.rms(change - 1000.0, change));
    g_demo.notes[NOTE_AFTER_LEVEL] =
        level(r.probe.rms(change + MUSIC_CROSSFADE_MS, change + MUSIC_CROSSFADE_MS + 1000.0));
  }
}

class music_game : public demo_game {
 protected:
  music_game() {
    frame_time_us_ = FRAME_US;
    guard_beside_start_ = false;
  }
  // The run noting at `noted_at`, with the music's user volume, the frame it is turned up and
  // the frame the alert is raised.
  demo_result run_music(int noted_at, uint32_t frames, float music_volume = 1.0f, int raise_at = -1, int alert_at = -1,
                        const char* script = nullptr) {
    g_run = music_run{};
    g_run.music_volume = music_volume;
    g_run.raise_at = raise_at;
    g_run.alert_at = alert_at;
    g_run.noted_at = noted_at;
    return run(script, frames, listen);
  }
};

// Four seconds of standing at the start with nobody about.
constexpr int CALM_NOTED_FRAME = 120;

TEST_F(music_game, the_ambience_plays_from_the_first_seconds_and_the_music_volume_at_0_silences_it) {
  leave_out_ = DEMO_GUARD;
  const demo_result heard = run_music(CALM_NOTED_FRAME, CALM_NOTED_FRAME + 10);
  ASSERT_EQ(heard.exit_code, 0);
  ASSERT_EQ(heard.notes[NOTE_TAPPED], 1);
  EXPECT_EQ(heard.notes[NOTE_STATE], MUSIC_AMBIENCE) << "nobody is aware of the player";
  EXPECT_GE(heard.notes[NOTE_ONSET_MS], 0) << "the music starts";
  EXPECT_LT(heard.notes[NOTE_ONSET_MS], 2000) << "within the first seconds";
  EXPECT_GT(heard.notes[NOTE_LEVEL], 5000) << "heard over the last two seconds";

  const demo_result silent = run_music(CALM_NOTED_FRAME, CALM_NOTED_FRAME + 10, 0.0f);
  ASSERT_EQ(silent.exit_code, 0);
  EXPECT_EQ(silent.notes[NOTE_STATE], MUSIC_AMBIENCE) << "the score plays on, unheard";
  EXPECT_LT(silent.notes[NOTE_LEVEL], heard.notes[NOTE_LEVEL] / 1000);

  // Turned up after two seconds of silence, the state's loop comes in.
  const demo_result raised = run_music(CALM_NOTED_FRAME, CALM_NOTED_FRAME + 10, 0.0f, 60);
  ASSERT_EQ(raised.exit_code, 0);
  EXPECT_LT(raised.notes[NOTE_LEVEL], heard.notes[NOTE_LEVEL] / 1000) << "silent before it is turned up";
  EXPECT_GT(raised.notes[NOTE_RAISED_LEVEL], heard.notes[NOTE_LEVEL] / 4) << "heard once turned up";
}

TEST_F(music_game, the_alert_level_alone_moves_the_intensity_by_its_factor) {
  leave_out_ = DEMO_GUARD;
  const demo_result r = run_music(30 + 90, 30 + 100, 1.0f, -1, 30);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_ALERT_LEVEL], 3);
  EXPECT_EQ(r.notes[NOTE_PERCENT_BEFORE], 0) << "nothing raised the intensity before";
  EXPECT_GE(r.notes[NOTE_ALONE_FRAMES], 30) << "the alert's own frames before its dispatch knows the player";
  EXPECT_EQ(r.notes[NOTE_ALONE_MISSES], 0) << "each frame's intensity is the alert's factor, smoothed";
  EXPECT_GE(r.notes[NOTE_ALONE_PERCENT], 15) << "the alert alone takes the intensity most of the way to 20 %";
}

// The README's house scene as it runs: the soldiers see the player within seconds and fight him.
constexpr uint32_t HOUSE_FRAMES = 900;

TEST_F(music_game, the_house_soldiers_fight_lifts_the_music_into_combat_within_the_cross_fade) {
  house_soldiers_ = true;
  input_ = "demo_ai.txt";
  const demo_result r = run_music(HOUSE_FRAMES - 5, HOUSE_FRAMES, 1.0f, -1, -1, "demo_ai_start.txt");
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_GT(r.notes[NOTE_CHANGE_FRAME], 0) << "the music reaches light combat";
  EXPECT_GE(r.notes[NOTE_HIGHEST], MUSIC_LIGHT);
  const int crossfade_frames = static_cast<int>(std::ceil(MUSIC_CROSSFADE_MS / FRAME_MS));
  EXPECT_GT(r.notes[NOTE_BUSY_FRAMES], 0) << "the change cross-fades";
  EXPECT_LE(r.notes[NOTE_BUSY_FRAMES], crossfade_frames + 3) << "for its 2000 ms, not longer";
  ASSERT_GT(r.notes[NOTE_BEFORE_LEVEL], 0) << "the ambience was heard before the fight";
  const double change_db =
      20.0 * std::log10(static_cast<double>(r.notes[NOTE_AFTER_LEVEL]) / r.notes[NOTE_BEFORE_LEVEL]);
  EXPECT_GT(std::fabs(change_db), 1.0) << "the music heard changes by the end of the cross-fade (" << change_db
                                       << " dB)";
}

}  // namespace
