// The library's start and stop on the demo's data, and its recovery after a lost output device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/music_system.h"
#include "audio/audiolib/voice_layer.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "platform/audio/audio_engine.h"
#include "tests/build_paths.h"
#include "tests/platform/audio/audio_fixture.h"

namespace {

// Starts the real library over the demo's data with a loopback output and no free-running audio
// thread. Time passes only when a test calls audiolib_thread_step, so levels can be measured at
// known moments. The pool and the output settings are members because the library is handed
// pointers to both.
class audiolib_startup_test : public testing::Test {
 protected:
  void SetUp() override {
    // The file layer comes up before a test can start the library, which reads its data from
    // there. Stepping is also chosen before the start.
    cf_init(build_paths::data_dir().c_str());
    audiolib_thread_set_stepped(true);
  }
  // The library up over the demo's data on two channels, its mix kept in `mix`.
  void start_demo_tapped(audio_test_mix* mix) {
    const audiolib_settings s = demo_settings(2);
    // A fatal assertion only leaves this helper, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a library that never
    // started.
    ASSERT_EQ(audiolib_init(&s), 0) << thread_scratch_text();
    voice_lock();
    audio_engine_set_mix_tap(audio_test_tap, mix);
    voice_unlock();
  }
  void TearDown() override {
    // Runs after every test, also one that stopped half way or never got the library started. The
    // library goes down before the file layer it reads through. The lost device and the
    // environment variable are process-wide test state, so both are put back for the next test.
    audiolib_shutdown();
    audio_engine_set_mix_tap(nullptr, nullptr);
    audio_output_test_return_device();
    cf_shutdown();
    unsetenv("ZVK_AUDIO");
  }

  // The demo's data as the game passes it: every file in the data folder itself, the banks without
  // their directories.
  audiolib_settings demo_settings(int channels) {
    // Writes to the fixture's own output settings, and the result only points at them. A second
    // call with another channel count therefore also changes what earlier settings refer to.
    output_.mode = AUDIO_OUTPUT_LOOPBACK;
    output_.channels = channels;
    audiolib_settings s;
    s.root_folder = "";
    s.tables_folder = "";
    s.audio_folder = "";
    s.global_settings_name = "zvk_global";
    s.max_audible_distance = 510.0f;
    s.flat_names = true;  // the data lies flat in one folder
    s.memory_pool = &pool_;
    s.output = &output_;
    return s;
  }

  // Every operation answers that the library is not started.
  static void expect_not_started() {
    foley_id id = 0;
    EXPECT_EQ(audiolib_foley_get_id("foot_walk_default", &id), AUDIOLIB_NOT_STARTED);
    // A play returns a handle, so its refusal is -1; the other calls return the code itself.
    EXPECT_EQ(audiolib_foley_play(1), -1);
    EXPECT_EQ(audiolib_is_enabled(), AUDIOLIB_NOT_STARTED);
    EXPECT_EQ(audiolib_set_mode(1), AUDIOLIB_NOT_STARTED);
    EXPECT_EQ(audiolib_duck_end(), AUDIOLIB_NOT_STARTED);
    EXPECT_EQ(audiolib_frontend_music_ready(), AUDIOLIB_NOT_STARTED);
  }

  static_mempool pool_{16 * 1024 * 1024, "audio test"};
  audio_output_config output_;
};

// Three full starts and stops in one process, one per channel count: 2 channels give layout 0, 6
// give 1 and 8 give 2. Anything that a stop left behind would show in the checks after it or in
// the next start.
TEST_F(audiolib_startup_test, the_demo_data_starts_with_the_output_s_speaker_layout_and_stops_clean) {
  struct layout_case {
    int channels, layout;
  };
  for (const layout_case c : {layout_case{2, 0}, layout_case{6, 1}, layout_case{8, 2}}) {
    SCOPED_TRACE(c.channels);
    // The mark is taken before the start and released only after the shutdown, when the library no
    // longer uses the memory. Each round thus begins with the same room in the 16 MB pool.
    const size_t mark = pool_.get_mark();
    const audiolib_settings s = demo_settings(c.channels);
    ASSERT_EQ(audiolib_init(&s), 0) << thread_scratch_text();
    audiolib_status status;
    ASSERT_EQ(audiolib_get_status(&status), 0);
    EXPECT_EQ(status.speaker_layout, c.layout);
    // The second start is not counted: the single shutdown below is enough to stop the library.
    EXPECT_EQ(audiolib_init(&s), 0) << "a second start answers at once";
    EXPECT_TRUE(audiolib_main_thread_running());
    EXPECT_TRUE(audio_engine_is_created());
    EXPECT_GT(audiolib_banks_count(), 0);
    foley_id id = -1;
    EXPECT_EQ(audiolib_foley_get_id("foot_walk_default", &id), 0);
    audiolib_shutdown();
    expect_not_started();
    EXPECT_FALSE(audiolib_main_thread_running());
    EXPECT_FALSE(audio_engine_is_created());
    EXPECT_EQ(audiolib_banks_count(), 0);
    EXPECT_EQ(audiolib_job_count(), 0);
    pool_.release_to_mark(mark);
  }
}

// Each start fails at a different point: no settings, no pool, then an engine that can't start.
// None may leave the library half up, so later calls must still answer that it is not started.
TEST_F(audiolib_startup_test, refusals_leave_the_library_stopped) {
  EXPECT_EQ(audiolib_init(nullptr), AUDIOLIB_BAD_ARGUMENT);
  audiolib_settings no_pool = demo_settings(2);
  no_pool.memory_pool = nullptr;
  EXPECT_EQ(audiolib_init(&no_pool), AUDIOLIB_NO_POOL);
  expect_not_started();
  // With the output switched off the engine cannot start: the game then runs without sound.
  setenv("ZVK_AUDIO", "off", 1);
  audiolib_settings off = demo_settings(2);
  // Without the loopback settings, the environment variable set above decides about the output.
  off.output = nullptr;
  EXPECT_EQ(audiolib_init(&off), AUDIOLIB_ENGINE_FAILED);
  expect_not_started();
  EXPECT_FALSE(audiolib_main_thread_running());
}

TEST_F(audiolib_startup_test, a_lost_device_stops_every_sound_and_sound_comes_back_with_it) {
  audio_test_mix mix;
  ASSERT_NO_FATAL_FAILURE(start_demo_tapped(&mix));
  foley_id wind = -1;
  ASSERT_EQ(audiolib_foley_get_id("wind_loop", &wind), 0);
  const foley_instance_handle h = audiolib_foley_play(wind);
  ASSERT_NE(h, -1);
  audiolib_thread_step(300);
  const size_t before = mix.frames();
  // The window is the last 4800 frames, a tenth of a second at 48000 frames a second. It lies well
  // inside the 300 ms just stepped, so the start of the sound is left out.
  EXPECT_GT(audio_rms(mix.samples, 2, 0, before - 4800, before), 0.001) << "the wind plays";

  // The loss is handled in two stages: the stepped audio work notices it, then
  // audiolib_engine_update shuts the engine down. The checks hold only after both.
  audio_output_test_lose_device(-2);
  audiolib_thread_step(20);  // the engine's work notices the loss
  audiolib_engine_update();
  EXPECT_FALSE(audiolib_foley_is_playing(h, true)) << "every sound stops";
  EXPECT_FALSE(audio_engine_is_created()) << "the engine is shut down";
  EXPECT_EQ(audiolib_is_enabled(), 1) << "the flag to restore";
  // Switching off and on changes the flag even with no engine present. The update that follows
  // must still not create one while the device is away.
  EXPECT_EQ(audiolib_set_enabled(false), 0);
  EXPECT_EQ(audiolib_is_enabled(), 0);
  EXPECT_EQ(audiolib_set_enabled(true), 0);
  audiolib_engine_update();
  EXPECT_FALSE(audio_engine_is_created()) << "no device, no engine";
  // The registry entry outlives the engine, so this pointer is read again after the recovery. Only
  // its engine object changes, to -1 with the loss and to a new one when the device is back.
  const audiolib_bank* sfx = audiolib_bank_get(audiolib_bank_find("zvk_sfx", BANK_TYPE_WAVE_MEMORY));
  ASSERT_NE(sfx, nullptr);
  EXPECT_EQ(sfx->engine_bank, -1) << "the engine object is gone";

  audio_output_test_return_device();
  audiolib_engine_update();
  ASSERT_TRUE(audio_engine_is_created()) << thread_scratch_text();
  EXPECT_NE(sfx->engine_bank, -1) << "the bank is created again";
  // A fresh mix is tapped, so frames recorded before the loss can't pass for the wind playing
  // again.
  audio_test_mix after;
  voice_lock();
  audio_engine_set_mix_tap(audio_test_tap, &after);
  voice_unlock();
  // The foley id is still good after the recovery, but the sound must be played anew; the old
  // instance ended with the loss.
  const foley_instance_handle again = audiolib_foley_play(wind);
  ASSERT_NE(again, -1);
  audiolib_thread_step(400);
  EXPECT_GT(audio_rms(after.samples, 2, 0, after.frames() - 4800, after.frames()), 0.001) << "the wind plays again";
}

// The demo's score opens with the library (the music list names it) and its states are heard; a lost
// device stops it, as every sound.
TEST_F(audiolib_startup_test, the_demo_s_score_opens_at_the_start_and_plays_its_states) {
  audio_test_mix mix;
  ASSERT_NO_FATAL_FAILURE(start_demo_tapped(&mix));
  int table = -1;
  ASSERT_EQ(music_system_load_table("MUS_DEMO.MTBL", &table), 0) << "open under its name";
  ASSERT_EQ(music_system_start(table, 0, 1.0f), 0) << thread_scratch_text();
  audiolib_thread_step(1000);
  EXPECT_EQ(music_system_state_id(table), 0x22) << "the score's first state";
  // The level over the last 4 s, one whole turn of the demo's loops.
  const auto level = [&mix] { return audio_rms(mix.samples, 2, 0, mix.frames() - 192000, mix.frames()); };
  audiolib_thread_step(4000);
  EXPECT_GT(level(), 0.01) << "the ambience loop is heard";
  double levels[2] = {};
  for (int i = 0; i < 2; ++i) {
    const int state = i == 0 ? 0x44 : 0x66;
    ASSERT_EQ(music_system_transition(false, table, state, -1.0f, 0), 0);
    // The first 2500 ms let the transition pass and the next 4000 ms fill the whole window of
    // level(), so no sound of the previous state is measured.
    audiolib_thread_step(2500 + 4000);
    EXPECT_EQ(music_system_state_id(table), state);
    levels[i] = level();
  }
  // State 0x44 is measured first and 0x66 second, and the ratio may lie between 0.65 and 0.75.
  EXPECT_NEAR(levels[0] / levels[1], 0.7, 0.05) << "light combat plays the heavy loop quieter";
  audio_output_test_lose_device(-2);
  audiolib_thread_step(20);
  audiolib_engine_update();
  EXPECT_EQ(music_system_current_table(), -1) << "the music stops with every sound";
}

}  // namespace
