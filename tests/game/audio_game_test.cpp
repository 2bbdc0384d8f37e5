// The game's sound in a headless run of the demo, as its mix is heard: the wind blows from the first
// second of play; a lost output device silences the mix, and the sound comes back with the device.
#include <gtest/gtest.h>

#include "audio/audiolib/audiolib_startup.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_output.h"
#include "tests/audio/mix_probe.h"
#include "tests/game/demo_game.h"

namespace {

constexpr int NOTE_FIRST_SECOND = 0, NOTE_BEFORE_LOSS = 1, NOTE_MIX_DURING_LOSS = 2, NOTE_GAME_DURING_LOSS = 3,
              NOTE_AFTER_RETURN = 4, NOTE_TAPPED = 5, NOTE_ENGINE_BACK = 6;
constexpr int LOSS_FRAME = 60, RETURN_FRAME = 90, LAST_FRAME = 150;
constexpr double LEVEL_SCALE = 100000.0;  // notes hold levels in units of 1e-5

struct loss_run {
  mix_probe probe;
  int frame = 0;
  double game_ms = 0.0, lost_game_ms = 0.0, lost_mix_ms = 0.0;
};
loss_run g_run;

int level(double value) { return static_cast<int>(value * LEVEL_SCALE); }

// Every frame after the physics step: the mix tapped from the first frame, the device lost at one
// frame and given back at another, the levels noted around both.
void lose_and_return(float frame_time) {
  loss_run& r = g_run;
  if (r.frame++ == 0) {
    audiolib_set_mix_tap(audio_test_tap, r.probe.tap_context());
    g_demo.notes[NOTE_TAPPED] = 1;
  }
  r.game_ms += frame_time * 1000.0;
  const double now = r.probe.ms();
  if (g_demo.notes[NOTE_FIRST_SECOND] == 0 && now >= 1000.0)
    g_demo.notes[NOTE_FIRST_SECOND] = level(r.probe.rms(0, 1000));
  if (r.frame == LOSS_FRAME) {
    g_demo.notes[NOTE_BEFORE_LOSS] = level(r.probe.rms(now - 500.0, now));
    r.lost_game_ms = r.game_ms;
    r.lost_mix_ms = now;
    audio_output_test_lose_device(-2);
  }
  if (r.frame == RETURN_FRAME) {
    g_demo.notes[NOTE_MIX_DURING_LOSS] = static_cast<int>(now - r.lost_mix_ms);
    g_demo.notes[NOTE_GAME_DURING_LOSS] = static_cast<int>(r.game_ms - r.lost_game_ms);
    audio_output_test_return_device();
  }
  if (r.frame == LAST_FRAME) {
    g_demo.notes[NOTE_AFTER_RETURN] = level(r.probe.rms(now - 500.0, now));
    g_demo.notes[NOTE_ENGINE_BACK] = audio_engine_is_created() ? 1 : 0;
  }
}

// The runs' frames last a thirtieth of a second, as the README's runs do: the mix follows them.
class audio_game : public demo_game {
 protected:
  audio_game() { frame_time_us_ = 33333; }
};

TEST_F(audio_game, the_wind_blows_and_a_lost_device_silences_the_mix_until_it_returns) {
  // The observer sees the level's frames only: the run goes on past the last one it notes.
  const demo_result r = run(nullptr, LAST_FRAME + 60, lose_and_return);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_TAPPED], 1);
  EXPECT_GT(r.notes[NOTE_FIRST_SECOND], level(0.01)) << "the wind is heard in the first second";
  EXPECT_GT(r.notes[NOTE_BEFORE_LOSS], level(0.01));
  // While the device is gone nothing is mixed, however long the game goes on (one block at most,
  // the one that found the loss).
  EXPECT_GT(r.notes[NOTE_GAME_DURING_LOSS], 300);
  EXPECT_LE(r.notes[NOTE_MIX_DURING_LOSS], 40);
  EXPECT_EQ(r.notes[NOTE_ENGINE_BACK], 1);
  EXPECT_GT(r.notes[NOTE_AFTER_RETURN], level(0.01)) << "the wind blows again once the device is back";
}

}  // namespace
