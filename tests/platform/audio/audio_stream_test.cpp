// A streaming Vorbis wave played through the engine is the decoded wave, sample for sample, with no
// gap where the stream's buffers meet.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/audio_bank_files.h"
#include "tests/platform/audio/audio_fixture.h"

namespace {

// Ten seconds that repeat nowhere: a chirp from 100 Hz to 4 kHz over noise.
audio_pcm chirp_over_noise() {
  audio_pcm pcm;
  pcm.channels = 1;
  pcm.rate = 48000;
  uint32_t state = 12345;
  double phase = 0.0;
  for (int i = 0; i < 480000; ++i) {
    const double t = i / 48000.0;
    phase += 2.0 * AUDIO_TEST_PI * (100.0 + 390.0 * t) / 48000.0;
    state = state * 1664525u + 1013904223u;
    const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    pcm.samples.push_back(static_cast<int16_t>(std::lround((0.4 * std::sin(phase) + 0.1 * noise) * 32767.0)));
  }
  return pcm;
}

// The normalised cross-correlation of `a` and `b` (b shifted by `lag`) over [first, last).
double correlation(const std::vector<double>& a, const std::vector<double>& b, int lag, size_t first, size_t last) {
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (size_t i = first; i < last; ++i) {
    const double x = a[i], y = b[static_cast<size_t>(static_cast<int64_t>(i) + lag)];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return ab / std::sqrt(aa * bb);
}

TEST_F(audio_engine_test, a_streaming_vorbis_wave_plays_as_it_decodes) {
  start();
  const audio_test_banks banks = audio_test_make_banks({audio_test_wave("chirp", chirp_over_noise(), true)}, true);
  audio_wave_bank_image image;
  ASSERT_TRUE(audio_wave_bank_parse("bank", banks.waves.data(), banks.waves.size(), banks.waves.size(), &image));
  ASSERT_EQ(image.waves[0].encoding, AUDIO_WAVE_VORBIS);
  audio_pcm decoded;
  ASSERT_TRUE(audio_wave_decode("bank", 0, image.waves[0], banks.waves.data(), &decoded)) << audio_last_error();
  ASSERT_EQ(decoded.frames(), 480000u);
  load(banks, true);
  run_ms(10);
  EXPECT_EQ(audio_wave_bank_get_state(wave_bank_), AUDIO_WAVE_BANK_PREPARED);
  const audio_cue_id cue = prepare(0);
  run_ms(10);
  ASSERT_EQ(audio_cue_get_state(cue), AUDIO_CUE_PREPARED);
  ASSERT_TRUE(audio_cue_play(cue));
  const size_t first = mix_.frames();
  for (int i = 0; i < 205; ++i) run_ms(50);
  EXPECT_EQ(audio_cue_get_state(cue), AUDIO_CUE_STOPPED);
  ASSERT_GE(mix_.frames(), first + 480000);

  std::vector<double> heard(480000), wave(480000);
  for (size_t i = 0; i < 480000; ++i) {
    heard[i] = mix_.samples[(first + i) * 2];
    wave[i] = decoded.samples[i] / 32768.0;
  }
  // The mix's gain (the 2D source's pan), fitted past the fade-in of the first block.
  double hw = 0.0, ww = 0.0;
  for (size_t i = 480; i < 480000; ++i) {
    hw += heard[i] * wave[i];
    ww += wave[i] * wave[i];
  }
  const double gain = hw / ww;
  ASSERT_GT(gain, 0.5);
  int best = 0;
  double best_value = -1.0;
  for (int lag = -64; lag <= 64; ++lag) {
    const double c = correlation(heard, wave, lag, 480 + 64, 480000 - 64);
    if (c > best_value) {
      best_value = c;
      best = lag;
    }
  }
  EXPECT_EQ(best, 0);
  EXPECT_GT(best_value, 0.99);
  // Sample for sample, every packet boundary included.
  double worst = 0.0;
  size_t worst_at = 0;
  for (size_t i = 480; i < 480000; ++i) {
    const double error = std::fabs(heard[i] - gain * wave[i]);
    if (error > worst) {
      worst = error;
      worst_at = i;
    }
  }
  EXPECT_LT(worst, 1e-4) << "at frame " << worst_at;
  EXPECT_TRUE(audio_cue_destroy(cue));
}

}  // namespace
