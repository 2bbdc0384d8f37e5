// Cues on the loopback: their states and the wave position through play, pause and stop; start
// offsets past the wave's end; several emitters of one cue; loops; banks that a cue uses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/audio/audio_fixture.h"

namespace {

// Plays cues on the loopback and reads back their state, their position and the mix. The test's
// clock drives the rendering at 48 frames a millisecond, which makes the expected positions exact:
// 100 ms is 4800 frames. A test starts the engine, loads the banks and then prepares cues, since
// prepare() uses the sound bank that load() stored. Tests that loop over memory and streaming shut
// the engine down at the end of each pass, because a second engine is refused while one exists.
class audio_cues_test : public audio_engine_test {
 protected:
  // Cue 0: a one-second ramp; cue 1: a 1 kHz sine of two seconds; cue 2: a 1 kHz sine of 100 ms
  // that loops (a whole number of periods, so the loop is seamless). In memory or streamed.
  void load_waves(bool streaming = false) {
    // The streaming flag goes in twice, into the bank as written and into the way it is loaded,
    // and the two have to agree.
    load(audio_test_make_banks({audio_test_wave("ramp", audio_test_ramp(48000)),
                                audio_test_wave("sine", audio_test_sine(1000.0, 2.0, 0.3)),
                                audio_test_wave("loop", audio_test_sine(1000.0, 0.1, 0.3))},
                               streaming, {false, false, true}),
         streaming);
    // One run of the work takes the banks from preparing to prepared.
    run_ms(10);
  }
};

TEST_F(audio_cues_test, a_cue_goes_through_its_states_and_keeps_its_place_while_paused) {
  for (bool streaming : {false, true}) {
    start();
    load_waves(streaming);
    const audio_cue_id cue = prepare(0);
    enum action { NONE, PLAY, PAUSE, RESUME, STOP };
    struct step {
      const char* what;
      action act;
      int ms;
      audio_cue_state state;
      int64_t position;  // -1: not checked
      bool heard;        // the mix of the step is not silent
    };
    // Positions are totals since the start: 4800 after the first 100 ms, still 4800 after 200 ms
    // of pause, 9600 after 100 ms more.
    const step steps[] = {
        {"prepared", NONE, 10, AUDIO_CUE_PREPARED, 0, false},  {"played", PLAY, 100, AUDIO_CUE_PLAYING, 4800, true},
        {"paused", PAUSE, 200, AUDIO_CUE_PAUSED, 4800, false}, {"resumed", RESUME, 100, AUDIO_CUE_PLAYING, 9600, true},
        {"stopped", STOP, 100, AUDIO_CUE_STOPPED, -1, false},
    };
    for (const step& s : steps) {
      // Stays true for a step without an action, so the check below passes for it.
      bool asked = true;
      if (s.act == PLAY) asked = audio_cue_play(cue);
      if (s.act == PAUSE) asked = audio_cue_pause(cue, true);
      if (s.act == RESUME) asked = audio_cue_pause(cue, false);
      if (s.act == STOP) asked = audio_cue_stop(cue);
      EXPECT_TRUE(asked) << s.what << ": " << audio_last_error();
      // The skipped block may still hold sound from before a pause or stop. If a step renders no
      // more than that block, the range is empty and rms() gives 0, which counts as silent.
      const size_t first = mix_.frames() + AUDIO_BLOCK_FRAMES;  // past the block where it changed
      run_ms(s.ms);
      EXPECT_EQ(audio_cue_get_state(cue), s.state) << s.what << (streaming ? ", streamed" : "");
      if (s.position >= 0) {
        EXPECT_EQ(audio_cue_sample_position(cue), s.position) << s.what << (streaming ? ", streamed" : "");
      }
      EXPECT_EQ(rms(0, first) > 1e-3, s.heard) << s.what;
    }
    EXPECT_TRUE(audio_cue_destroy(cue));
    EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_INVALID);
    audio_engine_shutdown();
  }
}

TEST_F(audio_cues_test, a_start_offset_past_the_end_wraps_around_the_wave) {
  struct offset_case {
    uint32_t offset_ms;
    // The offset modulo the one-second wave, in frames: 1500 ms wraps to 500 ms, and 500 * 48 =
    // 24000.
    int64_t start_frame;
  };
  for (bool streaming : {false, true}) {
    start();
    load_waves(streaming);
    for (const offset_case& o : {offset_case{0, 0}, offset_case{1500, 24000}, offset_case{250, 12000}}) {
      const std::string what = std::to_string(o.offset_ms) + (streaming ? " ms, streamed" : " ms, in memory");
      const audio_cue_id cue = prepare(0);
      run_ms(10);
      ASSERT_TRUE(audio_cue_play(cue, o.offset_ms));
      const size_t first = mix_.frames();
      run_ms(100);
      EXPECT_EQ(audio_cue_sample_position(cue), o.start_frame + 4800) << what;
      // The ramp's samples tell where it is: frame 600 of the mix (past OpenAL Soft's fade-in over
      // a starting voice's first block) plays the wave's frame 600 after the start frame.
      const float heard = mix_.samples[(first + 600) * 2];
      const float next = mix_.samples[(first + 601) * 2];
      // Also keeps the difference used as the divisor below from being zero.
      EXPECT_GT(next, heard) << what;
      // Neighbouring ramp samples differ by one unit times the gain, so dividing by the difference
      // cancels the gain and leaves the frame number: 24600 for the 1500 ms case. The frames read
      // (600, 24600 and 12600) all lie below 30000, where the ramp starts over.
      EXPECT_NEAR(heard / (next - heard), static_cast<double>(o.start_frame + 600), 2.0) << what;
      EXPECT_TRUE(audio_cue_destroy(cue));
    }
    audio_engine_shutdown();
  }
}

TEST_F(audio_cues_test, the_emitters_of_a_cue_sum_and_one_taken_away_leaves_the_others) {
  start();
  load_waves();
  audio_emitter ahead;
  ahead.position = {0.0f, 0.0f, 1.0f};
  // Emitters at one place play the same sine in phase, so their amplitudes add up: three give
  // three times the level, not the square root of three.
  const audio_emitter three[3] = {ahead, ahead, ahead};
  std::vector<double> levels;
  // Fills levels in the order one emitter, three emitters, two left of the three.
  for (int count : {1, 3}) {
    const audio_cue_id cue = prepare(1);
    ASSERT_TRUE(audio_cue_set_emitters(cue, three, count));
    ASSERT_TRUE(audio_cue_play(cue));
    // Leaves out the first 50 ms, so that the start of the voices does not lower the level; the
    // same is done after an emitter is taken away.
    size_t first = mix_.frames() + 2400;
    run_ms(200);
    levels.push_back(rms(0, first));
    if (count == 3) {
      ASSERT_TRUE(audio_cue_set_emitters(cue, three, 2));
      first = mix_.frames() + 2400;
      run_ms(200);
      levels.push_back(rms(0, first));
    }
    EXPECT_TRUE(audio_cue_destroy(cue));
    run_ms(10);
  }
  // Without this, silence would satisfy both comparisons below.
  ASSERT_GT(levels[0], 0.01);
  EXPECT_NEAR(levels[1], 3.0 * levels[0], 0.02 * levels[0]) << "three emitters";
  EXPECT_NEAR(levels[2], 2.0 * levels[0], 0.02 * levels[0]) << "two left";
}

TEST_F(audio_cues_test, a_looping_wave_plays_on_past_its_length_without_a_gap) {
  for (bool streaming : {false, true}) {
    start();
    load_waves(streaming);
    const audio_cue_id cue = prepare(2);
    ASSERT_TRUE(audio_cue_play(cue));
    const size_t first = mix_.frames();
    run_ms(350);
    EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_PLAYING) << (streaming ? "streamed" : "in memory");
    // The length is that of one pass of the wave, although 350 ms have been played.
    EXPECT_EQ(audio_cue_length_ms(cue), 100);
    // Every 2 ms window (two periods) holds the sine's full level.
    const double level = audio_rms(mix_.samples, 2, 0, first + 480, first + 48 * 350);
    ASSERT_GT(level, 0.1);
    // A window of 96 frames holds two whole periods of 1 kHz, so its RMS does not depend on the
    // phase. The run crosses the joins at 100, 200 and 300 ms, where a gap would pull down the
    // level of its window.
    for (size_t at = first + 480; at + 96 <= first + 48 * 350; at += 96)
      ASSERT_NEAR(audio_rms(mix_.samples, 2, 0, at, at + 96), level, level * 0.02)
          << "at frame " << at - first << (streaming ? ", streamed" : ", in memory");
    audio_engine_shutdown();
  }
}

TEST_F(audio_cues_test, a_bank_that_a_cue_plays_is_not_destroyed) {
  start();
  load_waves();
  EXPECT_EQ(audio_sound_bank_variation_length_ms(sound_bank_, 1, 0), 2000);
  EXPECT_EQ(audio_wave_bank_get_state(wave_bank_), AUDIO_WAVE_BANK_PREPARED);
  const audio_cue_id cue = prepare(1);
  ASSERT_TRUE(audio_cue_play(cue));
  run_ms(50);
  EXPECT_TRUE(audio_wave_bank_in_use(wave_bank_));
  EXPECT_EQ(audio_wave_bank_get_state(wave_bank_), AUDIO_WAVE_BANK_IN_USE);
  // The refusal has to leave everything as it was: the cue is still playing below. The banks can
  // go once the cue is destroyed.
  EXPECT_FALSE(audio_wave_bank_destroy(wave_bank_));
  EXPECT_NE(std::string(audio_last_error()).find("in use"), std::string::npos) << audio_last_error();
  EXPECT_FALSE(audio_sound_bank_destroy(sound_bank_));
  EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_PLAYING);
  ASSERT_TRUE(audio_cue_destroy(cue));
  EXPECT_TRUE(audio_wave_bank_destroy(wave_bank_)) << audio_last_error();
  EXPECT_TRUE(audio_sound_bank_destroy(sound_bank_)) << audio_last_error();
  run_ms(10);
  EXPECT_EQ(audio_wave_bank_find(0), -1);
}

}  // namespace

namespace {

struct notification_log {
  std::vector<std::pair<audio_notification_kind, int>> seen;
};

void note(audio_notification_kind kind, int id, void* context) {
  static_cast<notification_log*>(context)->seen.emplace_back(kind, id);
}

TEST_F(audio_cues_test, banks_and_cues_say_once_when_they_are_prepared) {
  notification_log log;
  // Set before the engine is created, so the callback is in place before any bank or cue exists.
  audio_engine_set_notification(note, &log);
  start();
  EXPECT_FALSE(audio_engine_create(audio_engine_params())) << "a second engine";
  load(audio_test_make_banks({audio_test_wave("sine", audio_test_sine(500.0, 0.5))}));
  // Still preparing because no work has run since load(); the cue may be asked for all the same.
  EXPECT_EQ(audio_wave_bank_get_state(wave_bank_), AUDIO_WAVE_BANK_PREPARING);
  const audio_cue_id cue = audio_cue_prepare(sound_bank_, 0, -1);
  ASSERT_GE(cue, 0) << audio_last_error();
  EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_PREPARING);
  EXPECT_TRUE(log.seen.empty());
  run_ms(10);
  // The second run would show a notice that is given twice.
  run_ms(10);
  using seen = std::pair<audio_notification_kind, int>;
  EXPECT_EQ(log.seen,
            (std::vector<seen>{{AUDIO_NOTIFY_WAVE_BANK_PREPARED, wave_bank_}, {AUDIO_NOTIFY_CUE_PREPARED, cue}}));
  EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_PREPARED);
  // The log is a local, and the fixture shuts the engine down only after it is gone, so the
  // callback must be taken away here.
  audio_engine_set_notification(nullptr, nullptr);
}

}  // namespace
