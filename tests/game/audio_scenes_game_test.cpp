// The game's sounds as a headless run of the demo mixes them: replaying "demo_walk.txt", each foot
// the player puts down is heard at its frame and nothing steps while he stands; the footsteps' user
// category scales them; the wind blows from the first second at the level the weather's wind speed
// gives it. With ZVK_AUDIO=off the built game runs silent, says why once, and exits 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/engine_sounds.h"
#include "audio/audiolib/sound_categories.h"
#include "audio/game_audio.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/player.h"
#include "services/audio_services.h"
#include "tests/audio/mix_probe.h"
#include "tests/base/run_program.h"
#include "tests/base/scratch_dir.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int USER_CATEGORY_MUSIC = 1;  // the "Music" category's user category in the demo

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t WALK_FRAMES = 330;  // the README's run of the walk
// The zone file's guard at his post: he shoots at the walking player; without him the walk is
// heard over the wind alone.
constexpr const char* DEMO_GUARD = "0x88000030";
constexpr int STEPS_MAX = 40;
constexpr double LEVEL_SCALE = 100000.0;  // notes hold levels in units of 1e-5

// Where the mix is measured (ms of the mix): the wind before the first step; a step's onset from
// 20 ms before its frame to 20 ms after; its level over 40 ms from the onset; the standing stretches
// leave the sound of the last step 300 ms to fade.
constexpr double WIND_FROM = 200.0, WIND_TO = 900.0, ONSET_MS = 20.0, STEP_MS = 40.0, STEP_FADE_MS = 300.0;
// A step is a rise in the upper band to four times the wind's there, and twice the 10 ms before.
constexpr double ONSET_OVER_BED = 4.0;

constexpr int NOTE_TAPPED = 0, NOTE_USER_CATEGORY = 1, NOTE_FULL_INTENSITY = 2, NOTE_STEPS = 3, NOTE_HEARD = 4,
              NOTE_LATEST_MS = 5, NOTE_EARLIEST_MS = 6, NOTE_STAND_MS = 7, NOTE_STAND_ONSETS = 8, NOTE_CLOCK_LAG_US = 9,
              NOTE_CLOCK_LEAD_US = 10, NOTE_STEP_LEVEL = 11, NOTE_WIND_LEVEL = 12, NOTE_BED = 13,
              NOTE_FIRST_STEP_MS = 14;

struct walk_run {
  // Asked of the run (set before it).
  float footstep_volume = 1.0f;  // of the footsteps' user category
  float wind_speed = 0.0f;       // the weather's, as the game audio layer reads it
  // Found in it.
  mix_probe probe;
  int64_t tap_frame = -1;
  double frame_ms = 0.0;
  int steps = 0;
  double step_ms[STEPS_MAX] = {};  // game time since the tap of each foot-down of the player
  void (*footstep_sound)(int, const human*) = nullptr;
};
walk_run g_walk;

int level(double value) { return static_cast<int>(std::lround(value * LEVEL_SCALE)); }

// The player's foot-down is noted at the game time of its frame (the frames since the tap), then
// played as the game plays it.
void step_heard(int foley, const human* h) {
  walk_run& r = g_walk;
  const player* p = local_player_get();
  if (h && p && h->handle == p->handle && r.tap_frame >= 0) {
    if (r.steps < STEPS_MAX)
      r.step_ms[r.steps] = static_cast<double>(input_script_frame_number() - r.tap_frame) * r.frame_ms;
    ++r.steps;
  }
  r.footstep_sound(foley, h);
}

// The user category the player's walking footstep plays in: its foley category's.
int footstep_user_category() {
  const player* p = local_player_get();
  const footstep_set* set = p && p->info ? p->info->footsteps : nullptr;
  foley_info info;
  if (!set || audiolib_foley_get_info(set->walk_foley, &info) != 0) return -1;
  const audiolib_category* c = audiolib_category_at(info.category);
  return c ? c->user_category : -1;
}

// Every frame after the physics step: the first taps the mix, hooks the footsteps and sets their
// user category's volume; each later one notes how far the mix's clock is behind or ahead of the
// game's.
void listen(float frame_time) {
  walk_run& r = g_walk;
  const int64_t frame = input_script_frame_number();
  if (r.tap_frame < 0) {
    audiolib_set_mix_tap(audio_test_tap, r.probe.tap_context());
    r.tap_frame = frame;
    r.frame_ms = frame_time * 1000.0;
    r.footstep_sound = audio_services_get().foley_play_at;
    audio_services_get().foley_play_at = step_heard;
    const int user = footstep_user_category();
    g_demo.notes[NOTE_USER_CATEGORY] = user;
    if (user >= 0) audiolib_category_set_volume(user, r.footstep_volume);
    audiolib_category_set_volume(USER_CATEGORY_MUSIC, 0.0f);  // the music would mask the steps and the wind
    const engine_sound_record* wind = audiolib_engine_sound_get(engine_sound_lookup("wind"));
    g_demo.notes[NOTE_FULL_INTENSITY] = wind ? level(wind->full_intensity) : -1;
    g_demo.notes[NOTE_TAPPED] = 1;
    return;
  }
  const double ahead_us = (r.probe.ms() - static_cast<double>(frame - r.tap_frame) * r.frame_ms) * 1000.0;
  g_demo.notes[NOTE_CLOCK_LAG_US] =
      std::max(g_demo.notes[NOTE_CLOCK_LAG_US], static_cast<int32_t>(std::ceil(-ahead_us)));
  g_demo.notes[NOTE_CLOCK_LEAD_US] =
      std::max(g_demo.notes[NOTE_CLOCK_LEAD_US], static_cast<int32_t>(std::ceil(ahead_us)));
}

// Before the run: the weather's wind speed as the run asks.
void hold_the_wind() {
  game_audio_hooks_get().wind_speed = [] { return g_walk.wind_speed; };
}

// Once the game is over, the mix against the steps: each step's onset and level, and any onset
// while the player stands (before the first step, and once the last one has faded).
void measure() {
  const walk_run& r = g_walk;
  const mix_probe& m = r.probe;
  const int steps = std::min(r.steps, STEPS_MAX);
  g_demo.notes[NOTE_STEPS] = r.steps;
  g_demo.notes[NOTE_WIND_LEVEL] = level(m.rms(WIND_FROM, WIND_TO));
  const double bed = m.rms_high(WIND_FROM, WIND_TO);
  g_demo.notes[NOTE_BED] = level(bed);
  const double floor = ONSET_OVER_BED * bed;
  double step_energy = 0.0;
  int latest = -1000, earliest = 1000;
  for (int i = 0; i < steps; ++i) {
    const double at = r.step_ms[i];
    const double onset = m.rise_onset(at - ONSET_MS, at + ONSET_MS, floor);
    if (onset < 0.0) continue;
    ++g_demo.notes[NOTE_HEARD];
    latest = std::max(latest, static_cast<int>(std::lround(onset - at)));
    earliest = std::min(earliest, static_cast<int>(std::lround(onset - at)));
    // The step's share of the upper band: its level there less the wind's.
    const double heard = m.rms_high(onset, onset + STEP_MS);
    step_energy += heard * heard - bed * bed;
  }
  g_demo.notes[NOTE_LATEST_MS] = latest;
  g_demo.notes[NOTE_EARLIEST_MS] = earliest;
  g_demo.notes[NOTE_STEP_LEVEL] = steps > 0 ? level(std::sqrt(std::max(step_energy, 0.0) / steps)) : 0;
  g_demo.notes[NOTE_FIRST_STEP_MS] = steps > 0 ? static_cast<int>(r.step_ms[0]) : -1;
  if (steps == 0) return;
  const double stands[2][2] = {{10.0, r.step_ms[0] - ONSET_MS}, {r.step_ms[steps - 1] + STEP_FADE_MS, m.ms() - 5.0}};
  for (const auto& stand : stands) {
    if (stand[1] <= stand[0]) continue;
    g_demo.notes[NOTE_STAND_MS] += static_cast<int>(stand[1] - stand[0]);
    for (double t = stand[0]; (t = m.rise_onset(t, stand[1], floor)) >= 0.0; t += STEP_MS)
      ++g_demo.notes[NOTE_STAND_ONSETS];
  }
}

// The walk at 30 frames a second, as the README runs it, with the player alone on the territory.
class audio_scenes_game : public demo_game {
 protected:
  audio_scenes_game() {
    frame_time_us_ = FRAME_US;
    input_ = "demo_walk.txt";
    guard_beside_start_ = false;
    leave_out_ = DEMO_GUARD;
    before_run_ = hold_the_wind;
    after_run_ = measure;
  }

  demo_result walk(float footstep_volume, float wind_speed) {
    g_walk = walk_run();
    g_walk.footstep_volume = footstep_volume;
    g_walk.wind_speed = wind_speed;
    return run(nullptr, WALK_FRAMES, listen);
  }
};

TEST_F(audio_scenes_game, each_footstep_is_heard_at_its_frame_none_while_standing_and_the_wind_follows_its_speed) {
  // The same walk twice: the footsteps' user category at full and half volume, the wind at two
  // speeds, the second past the engine sound's full intensity.
  constexpr float CALM = 30.0f, GALE = 100.0f;
  const demo_result full = walk(1.0f, CALM);
  const demo_result half = walk(0.5f, GALE);
  for (const demo_result* r : {&full, &half}) {
    SCOPED_TRACE(r == &full ? "full footsteps, calm" : "half footsteps, gale");
    ASSERT_EQ(r->exit_code, 0);
    ASSERT_EQ(r->notes[NOTE_TAPPED], 1);
    ASSERT_GE(r->notes[NOTE_USER_CATEGORY], 0) << "the walking footstep's foley has a category";
    // The mix and the game step together: the mix's time since the tap is the frames', or behind it
    // by less than a pass of the audio thread (10 ms), never ahead.
    EXPECT_LT(r->notes[NOTE_CLOCK_LAG_US], 10000);
    EXPECT_LE(r->notes[NOTE_CLOCK_LEAD_US], 10);
    // Walking and running over six seconds put a foot down a dozen times and more, each heard from
    // its frame on (the player's own steps play 2D: no distance delays them).
    EXPECT_GE(r->notes[NOTE_STEPS], 12);
    EXPECT_LE(r->notes[NOTE_STEPS], STEPS_MAX);
    EXPECT_EQ(r->notes[NOTE_HEARD], r->notes[NOTE_STEPS]) << "a step without an onset within 20 ms of its frame";
    EXPECT_GE(r->notes[NOTE_EARLIEST_MS], -ONSET_MS);
    EXPECT_LE(r->notes[NOTE_LATEST_MS], ONSET_MS);
    EXPECT_GT(r->notes[NOTE_FIRST_STEP_MS], WIND_TO) << "the first second is the wind's alone";
    // Standing: the second before the walk and the two seconds after it, over the wind.
    EXPECT_GE(r->notes[NOTE_STAND_MS], 2500);
    EXPECT_EQ(r->notes[NOTE_STAND_ONSETS], 0) << "a sound started while the player stood";
    EXPECT_GT(r->notes[NOTE_WIND_LEVEL], level(0.001)) << "the wind is heard from the first second";
  }
  EXPECT_EQ(half.notes[NOTE_STEPS], full.notes[NOTE_STEPS]) << "the two runs walk alike";
  // Half the user category's volume: the footsteps 6 dB lower.
  ASSERT_GT(full.notes[NOTE_STEP_LEVEL], 0);
  ASSERT_GT(half.notes[NOTE_STEP_LEVEL], 0);
  EXPECT_NEAR(20.0 * std::log10(static_cast<double>(half.notes[NOTE_STEP_LEVEL]) / full.notes[NOTE_STEP_LEVEL]), -6.02,
              0.5);
  // The wind's loop plays at its intensity over the record's full intensity, at most its own
  // volume: the gale is at full, the calm at its share of it.
  const double full_intensity = full.notes[NOTE_FULL_INTENSITY] / LEVEL_SCALE;
  ASSERT_GT(full_intensity, 0.0);
  const double expected = std::min(1.0, GALE / full_intensity) / std::min(1.0, CALM / full_intensity);
  EXPECT_NEAR(static_cast<double>(half.notes[NOTE_WIND_LEVEL]) / full.notes[NOTE_WIND_LEVEL], expected,
              0.03 * expected);
}

// ZVK_AUDIO=off: the built game runs its frames without sound, says once why on its error output,
// and ends as usual.
TEST(audio_scenes, the_game_runs_silent_with_the_audio_off_and_says_why) {
  scratch_dir home;
  const program_result r =
      run_program({"timeout", "300", game_program()},
                  {"DISPLAY", "WAYLAND_DISPLAY", "ZVK_DATA", "ZVK_VIDEO=null", "ZVK_HOME=" + home.path, "ZVK_AUDIO=off",
                   "ZVK_QUIT_AFTER_FRAMES=60", "ZVK_FRAME_TIME=0.0333"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> silent;
  for (size_t at = 0; (at = r.err.find("without sound", at)) != std::string::npos; ++at) {
    const size_t start = r.err.rfind('\n', at) == std::string::npos ? 0 : r.err.rfind('\n', at) + 1;
    silent.push_back(r.err.substr(start, r.err.find('\n', at) - start));
  }
  ASSERT_EQ(silent.size(), 1u) << r.err;
  EXPECT_EQ(silent[0].rfind("zvk: audio: the game runs without sound: ", 0), 0u) << silent[0];
  EXPECT_NE(silent[0].find("ZVK_AUDIO=off"), std::string::npos) << silent[0];
  EXPECT_NE(r.out.find("zvk: 60 frames run"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("zvk: audio: off, "), std::string::npos) << r.out;
}

}  // namespace
