#pragma once
// The audio tests' set-up: the engine on a stereo (or 5.1, 7.1) loopback device with its mix kept,
// a clock that the test drives, and banks written by the data tool's writer from synthesised waves.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_cues.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_errors.h"
#include "tests/base/scratch_dir.h"
#include "tools/audio_writer.h"

constexpr double AUDIO_TEST_PI = 3.14159265358979323846;

// The loopback's mix, every block appended.
struct audio_test_mix {
  int channels = 2;
  std::vector<float> samples;
  size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

inline void audio_test_tap(const float* samples, int frames, int channels, void* context) {
  audio_test_mix* mix = static_cast<audio_test_mix*>(context);
  mix->channels = channels;
  mix->samples.insert(mix->samples.end(), samples, samples + static_cast<size_t>(frames) * channels);
}

// The RMS of one channel over frames [first, last).
inline double audio_rms(const std::vector<float>& samples, int channels, int channel, size_t first, size_t last) {
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) {
    const double v = samples[i * static_cast<size_t>(channels) + static_cast<size_t>(channel)];
    sum += v * v;
  }
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0.0;
}

// A sine of `frequency` Hz (or silence at 0), 48 kHz.
inline audio_pcm audio_test_sine(double frequency, double seconds, double amplitude = 0.5, int channels = 1) {
  return audio_pcm_sine(frequency, seconds, amplitude, channels);
}

// A ramp that tells every frame from every other (the position in a wave can be read from a sample).
inline audio_pcm audio_test_ramp(size_t frames) {
  audio_pcm pcm;
  pcm.channels = 1;
  pcm.rate = 48000;
  for (size_t i = 0; i < frames; ++i) pcm.samples.push_back(static_cast<int16_t>(i % 30000));
  return pcm;
}

inline audio_wave_input audio_test_wave(const char* name, audio_pcm pcm, bool vorbis = false) {
  audio_wave_input w;
  w.name = name;
  w.pcm = std::move(pcm);
  w.encode_vorbis = vorbis;
  return w;
}

// A wave bank "test_waves" and a sound bank "test_sounds" whose cue i plays wave i (looping when
// `looping` says so for it).
struct audio_test_banks {
  std::vector<uint8_t> waves, sounds;
};

inline audio_test_banks audio_test_make_banks(const std::vector<audio_wave_input>& waves, bool streaming = false,
                                              const std::vector<bool>& looping = {}) {
  audio_test_banks out;
  audio_wave_bank_input wave_bank;
  wave_bank.name = "test_waves";
  wave_bank.streaming = streaming;
  wave_bank.waves = waves;
  EXPECT_TRUE(audio_wave_bank_write(wave_bank, &out.waves));
  audio_sound_bank_input sound_bank;
  sound_bank.name = "test_sounds";
  for (size_t i = 0; i < waves.size(); ++i) {
    audio_cue_input cue;
    cue.name = waves[i].name;
    cue.looping = i < looping.size() && looping[i];
    cue.pitch_control = true;
    cue.variations.push_back({"test_waves", static_cast<uint32_t>(i), 1.0f});
    sound_bank.cues.push_back(cue);
  }
  EXPECT_TRUE(audio_sound_bank_write(sound_bank, &out.sounds));
  return out;
}

class audio_engine_test : public testing::Test {
 protected:
  void TearDown() override { audio_engine_shutdown(); }

  // The engine on a loopback of `channels` channels, the mix kept from the first block (and
  // recorded into `capture` when one is named).
  void start(int channels = 2, const std::string& capture = "", int capture_seconds = AUDIO_CAPTURE_SECONDS_MAX) {
    audio_engine_params params;
    params.output.capture_seconds = capture_seconds;
    params.output.mode = AUDIO_OUTPUT_LOOPBACK;
    params.output.channels = channels;
    snprintf(params.output.capture_path, sizeof params.output.capture_path, "%s", capture.c_str());
    params.critical_error = params_.critical_error;
    params.critical_error_context = params_.critical_error_context;
    ASSERT_TRUE(audio_engine_create(params)) << audio_last_error();
    mix_ = audio_test_mix();
    mix_.channels = channels;
    audio_engine_set_mix_tap(audio_test_tap, &mix_);
    clock_us_ = 0;
    ASSERT_TRUE(audio_engine_work(clock_us_)) << audio_last_error();
  }

  // The banks, loaded (the wave bank in memory, or streamed from a file of the scratch folder).
  void load(const audio_test_banks& banks, bool streaming = false) {
    if (streaming) {
      const std::string path = dir_.path + "test_waves.xwb_pc";
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(banks.waves.data()), static_cast<std::streamsize>(banks.waves.size()));
      wave_bank_ = audio_wave_bank_create_streaming(path.c_str());
    } else {
      wave_bank_ = audio_wave_bank_create("test_waves", banks.waves.data(), banks.waves.size());
    }
    ASSERT_GE(wave_bank_, 0) << audio_last_error();
    sound_bank_ = audio_sound_bank_create("test_sounds", banks.sounds.data(), banks.sounds.size());
    ASSERT_GE(sound_bank_, 0) << audio_last_error();
  }

  // Moves the clock on by `ms` and runs the work.
  void run_ms(int ms) {
    clock_us_ += static_cast<int64_t>(ms) * 1000;
    ASSERT_TRUE(audio_engine_work(clock_us_)) << audio_last_error();
  }

  // A cue of the test sound bank, prepared by one work.
  audio_cue_id prepare(int cue_index) {
    const audio_cue_id cue = audio_cue_prepare(sound_bank_, cue_index, 0);
    EXPECT_GE(cue, 0) << audio_last_error();
    return cue;
  }

  // The RMS of a channel over the mix from frame `first` to the end.
  double rms(int channel, size_t first) const {
    return audio_rms(mix_.samples, mix_.channels, channel, first, mix_.frames());
  }

  audio_engine_params params_;
  audio_test_mix mix_;
  int64_t clock_us_ = 0;
  int wave_bank_ = -1;
  int sound_bank_ = -1;
  scratch_dir dir_;
};
