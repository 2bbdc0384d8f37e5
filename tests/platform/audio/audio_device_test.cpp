// The output device: a lost device reported once, the engine made again afterwards, the same mix
// from the same sequence on the driven clock, and the mix recorded into a WAV file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/platform/audio/audio_fixture.h"

namespace {

// The caller's side of the critical-error callback: the first code wins in an interlocked word.
struct error_word {
  // Zero means no error yet, which is the value the exchange below looks for.
  std::atomic<int> code{0};
  // Counted apart from the code, since a second report would leave the code unchanged.
  std::atomic<int> calls{0};
};

void on_critical_error(int code, void* context) {
  error_word* word = static_cast<error_word*>(context);
  int expected = 0;
  // Stores the code only while the word is still 0; a later code fails the exchange and the first
  // one stays.
  word->code.compare_exchange_strong(expected, code);
  ++word->calls;
}

// Takes the output device away and gives it back, replays one scripted sequence, and compares the
// captured file with the mix kept by the tap. The fixture's start() makes a new engine and empties
// the kept mix, so a test that needs an earlier mix has to copy it first.
class audio_device_test : public audio_engine_test {
 protected:
  // A lost device stays lost after the engine is shut down. It is returned and the loss codes are
  // taken until none is left, or the next test would begin with them.
  void TearDown() override {
    audio_output_test_return_device();
    while (audio_output_take_loss_code() != 0) {
    }
    audio_engine_test::TearDown();
  }

  // Five seconds of a scripted sequence: a looping 2D cue paused, resumed and filtered, a Vorbis 3D
  // cue started at an offset and moving past the listener with its gain changing every 10 ms, and
  // the reverb.
  std::vector<float> scripted_mix() {
    const audio_cue_id loop = prepare(0);
    const audio_cue_id moving = prepare(1);
    EXPECT_TRUE(audio_cue_play(loop));
    EXPECT_TRUE(audio_engine_set_environment(0.4f));
    // Gathers the results of all calls in the loop for one check at the end. The &= evaluates its
    // right side even when asked is already false, so a failure does not change the sequence.
    bool asked = true;
    for (int ms = 0; ms < 5000; ms += 10) {
      if (ms == 500) asked &= audio_cue_play(moving, 120);
      if (ms == 2000) asked &= audio_cue_pause(loop, true);
      if (ms == 3000) asked &= audio_cue_pause(loop, false);
      if (ms == 3500) asked &= audio_cue_set_filter(loop, 0.7f, 0.8f);
      audio_emitter e;
      // Moves 0.004 units a millisecond, which matches the velocity of 4 units a second below: x
      // runs from -10 through 0 at 2500 ms to 9.96 in the last step.
      e.position = {-10.0f + static_cast<float>(ms) * 0.004f, 1.0f, 3.0f};
      e.velocity = {4.0f, 0.0f, 0.0f};
      e.max_distance = 40.0f;
      asked &= audio_cue_set_emitters(moving, &e, 1);
      // Cycles through seven gains, from 0.5 up to about 0.93.
      asked &= audio_cue_set_gain(moving, 0.5f + 0.5f * static_cast<float>((ms / 10) % 7) / 7.0f);
      run_ms(10);
    }
    EXPECT_TRUE(asked) << audio_last_error();
    return mix_.samples;
  }

  audio_test_banks sine_banks() const {
    return audio_test_make_banks({audio_test_wave("sine", audio_test_sine(440.0, 1.0)),
                                  audio_test_wave("noise", audio_test_sine(2500.0, 0.5), true)},
                                 false, {true, false});
  }
};

TEST_F(audio_device_test, a_lost_device_is_reported_once_and_the_engine_starts_again_over_the_kept_banks) {
  error_word word;
  // start() copies these two from params_ into each engine it makes, so the second engine reports
  // to the same word.
  params_.critical_error = on_critical_error;
  params_.critical_error_context = &word;
  start();
  // Has to outlive the first engine, because the same bytes are loaded into the second.
  const audio_test_banks kept = sine_banks();
  load(kept);
  const audio_cue_id cue = prepare(0);
  ASSERT_TRUE(audio_cue_play(cue));
  run_ms(50);
  // Two losses before any work: the first code, -7, is the one reported, and -9 must not turn up
  // later.
  audio_output_test_lose_device(-7);
  audio_output_test_lose_device(-9);
  // Calls the work directly because run_ms() asserts that it succeeds. It fails both times, yet
  // the callback runs only once.
  EXPECT_FALSE(audio_engine_work(clock_us_ += 10000));
  EXPECT_FALSE(audio_engine_work(clock_us_ += 10000));
  EXPECT_EQ(word.calls.load(), 1);
  EXPECT_EQ(word.code.load(), -7);
  audio_engine_shutdown();
  EXPECT_FALSE(audio_engine_create(audio_engine_params())) << "the device is still gone";
  audio_output_test_return_device();
  start();
  load(kept);
  const audio_cue_id again = prepare(0);
  ASSERT_TRUE(audio_cue_play(again));
  const size_t first = mix_.frames() + 480;
  run_ms(100);
  EXPECT_EQ(audio_cue_get_state(again), AUDIO_CUE_PLAYING);
  EXPECT_GT(rms(0, first), 0.05);
  EXPECT_EQ(word.calls.load(), 1);
}

TEST_F(audio_device_test, the_same_sequence_on_the_driven_clock_gives_the_same_mix) {
  std::vector<std::vector<float>> runs;
  // Each run has its own engine and freshly loaded banks, so nothing carries over from the first.
  for (int run = 0; run < 2; ++run) {
    start();
    load(sine_banks());
    runs.push_back(scripted_mix());
    audio_engine_shutdown();
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  // Two channels of 48000 frames a second for five seconds. Equal sizes also keep the byte
  // comparison below within both buffers.
  ASSERT_EQ(runs[0].size(), 2u * 48000u * 5u);
  EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
  // Rules out two runs that are equal only because they are silent.
  EXPECT_GT(audio_rms(runs[0], 2, 1, 0, 240000), 0.01);
}

TEST_F(audio_device_test, the_capture_file_holds_the_rendered_mix_up_to_its_bound) {
  struct capture_case {
    int seconds;  // the bound
    int ms;       // rendered
    size_t frames;
    bool said;  // a line says the bound was reached
  };
  // The first case stays under its bound: 700 ms * 48 = 33600 frames. The second renders 72000
  // frames against a bound of one second, so the file keeps 48000.
  for (const capture_case& c : {capture_case{600, 700, 33600, false}, capture_case{1, 1500, 48000, true}}) {
    const std::string path = dir_.path + "mix.wav";
    testing::internal::CaptureStderr();
    start(2, path, c.seconds);
    load(sine_banks());
    const audio_cue_id cue = prepare(1);
    ASSERT_TRUE(audio_cue_play(cue));
    run_ms(c.ms);
    const std::vector<float> rendered = mix_.samples;
    // The file is read only after the shutdown, and stderr is collected up to here too, so a line
    // written while closing is included.
    audio_engine_shutdown();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("holds the mix's first 1 s") != std::string::npos, c.said) << said;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte header, then two channels of 4-byte floats: 33600 frames give 268844 bytes in all.
    ASSERT_EQ(bytes.size(), 44 + c.frames * 2 * 4) << c.seconds << " s";
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(bytes[20], 3) << "IEEE float";
    EXPECT_EQ(bytes[22], 2) << "channels";
    EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 48000);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
    EXPECT_EQ(bytes[40] | bytes[41] << 8 | bytes[42] << 16 | bytes[43] << 24, static_cast<int>(c.frames * 8));
    // The file must equal the start of the mix bit for bit; in the second case the 24000 frames
    // rendered past the bound are left out.
    EXPECT_EQ(std::memcmp(bytes.data() + 44, rendered.data(), c.frames * 8), 0) << c.seconds << " s";
    EXPECT_GT(audio_rms(rendered, 2, 0, 0, c.frames), 0.01);
  }
}

}  // namespace

namespace {

// The output's configuration from ZVK_AUDIO, ZVK_AUDIO_CHANNELS and ZVK_AUDIO_CAPTURE.
TEST(audio_output_config, the_environment_chooses_the_output) {
  struct env_case {
    const char* audio;  // null: unset
    const char* channels;
    bool headless;
    bool taken;
    audio_output_mode mode;
    int count;
    const char* reason;
  };
  // With ZVK_AUDIO unset, headless decides between loopback and device; a set value wins over it.
  // In the two refused rows the mode and count are not compared, only the reason in the error
  // text.
  const env_case cases[] = {
      {nullptr, nullptr, true, true, AUDIO_OUTPUT_LOOPBACK, 2, ""},
      {nullptr, nullptr, false, true, AUDIO_OUTPUT_DEVICE, 2, ""},
      {"loopback", "6", false, true, AUDIO_OUTPUT_LOOPBACK, 6, ""},
      {"device", "8", true, true, AUDIO_OUTPUT_DEVICE, 8, ""},
      {"off", nullptr, false, true, AUDIO_OUTPUT_OFF, 2, ""},
      {"speakers", nullptr, true, false, AUDIO_OUTPUT_OFF, 0, "ZVK_AUDIO=\"speakers\""},
      {"loopback", "4", true, false, AUDIO_OUTPUT_OFF, 0, "ZVK_AUDIO_CHANNELS=\"4\""},
  };
  for (const env_case& c : cases) {
    // A null has to unset the variable, or the value of the row before would still apply.
    if (c.audio)
      setenv("ZVK_AUDIO", c.audio, 1);
    else
      unsetenv("ZVK_AUDIO");
    if (c.channels)
      setenv("ZVK_AUDIO_CHANNELS", c.channels, 1);
    else
      unsetenv("ZVK_AUDIO_CHANNELS");
    setenv("ZVK_AUDIO_CAPTURE", "/tmp/mix.wav", 1);
    audio_output_config config;
    const bool taken = audio_output_config_from_environment(c.headless, &config);
    const std::string what = std::string(c.audio ? c.audio : "(unset)") + " / " + (c.channels ? c.channels : "(unset)");
    EXPECT_EQ(taken, c.taken) << what;
    if (taken) {
      EXPECT_EQ(config.mode, c.mode) << what;
      EXPECT_EQ(config.channels, c.count) << what;
      EXPECT_STREQ(config.capture_path, "/tmp/mix.wav") << what;
    } else {
      EXPECT_NE(std::string(audio_last_error()).find(c.reason), std::string::npos) << audio_last_error();
    }
  }
  // The environment belongs to the whole process, so the variables are removed before other tests
  // run.
  unsetenv("ZVK_AUDIO");
  unsetenv("ZVK_AUDIO_CHANNELS");
  unsetenv("ZVK_AUDIO_CAPTURE");
  // Off is a valid choice for the configuration above, but an engine cannot be created with it.
  audio_output_config off;
  off.mode = AUDIO_OUTPUT_OFF;
  audio_engine_params params;
  params.output = off;
  EXPECT_FALSE(audio_engine_create(params));
  EXPECT_NE(std::string(audio_last_error()).find("off"), std::string::npos) << audio_last_error();
}

}  // namespace
