/*
 * Gathers figures over a run and prints them as one line. The mix tap adds up every block it is
 * given, audio_exit_take copies what can only be asked while the audio runs, and the text function
 * joins both with the library's counters. The take therefore has to come before the library goes,
 * and the line after it.
 */
#include "audio/audio_exit_line.h"

#include <cmath>
#include <cstdio>

#include "audio/audiolib/alr_sounds.h"
#include "audio/audiolib/audiolib_banks.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/audiolib/voice_layer.h"
#include "audio/game_audio.h"
#include "audio/music.h"

namespace {

struct mix_figures {
  double sum_squares = 0.0;
  double samples = 0.0;
  float peak = 0.0f;
};

// Written by the audio thread's mix, read once the run is over.
mix_figures g_mix;
bool g_on = false;
int g_banks_ready = 0;
float g_wind = 0.0f;

}  // namespace

// The samples of all channels count alike: 512 frames of 2 channels add 1024 values.
void audio_exit_mix_tap(const float* samples, int frames, int channels, void*) {
  const int count = frames * channels;
  for (int i = 0; i < count; ++i) {
    const float v = samples[i];
    g_mix.sum_squares += static_cast<double>(v) * v;
    if (std::fabs(v) > g_mix.peak) g_mix.peak = std::fabs(v);
  }
  g_mix.samples += count;
}

void audio_exit_take() {
  g_on = game_audio_sound_on();
  g_banks_ready = audiolib_banks_ready_count();
  g_wind = game_audio_wind_intensity();
}

void audio_exit_line_text(char* out, size_t size) {
  const library_state& s = audiolib_state();
  static const int channels[3] = {2, 6, 8};
  int n = std::snprintf(out, size, "zvk: audio: %s, layout %d (%d channels), plays %d", g_on ? "on" : "off",
                        s.speaker_layout,
                        channels[s.speaker_layout >= 0 && s.speaker_layout < 3 ? s.speaker_layout : 0], s.plays);
  // The kinds are read up to the first zero count; counts 2 and 1 for codes -3 and -7 give "
  // (refused -3:2 -7:1)".
  for (int k = 0; k < library_state::REFUSAL_KINDS && s.refusal_counts[k] != 0; ++k) {
    if (n < 0 || static_cast<size_t>(n) >= size) return;
    n += std::snprintf(out + n, size - n, "%s%d:%d", k == 0 ? " (refused " : " ", s.refusal_codes[k],
                       s.refusal_counts[k]);
    if (k + 1 == library_state::REFUSAL_KINDS || s.refusal_counts[k + 1] == 0)
      n += std::snprintf(out + n, size - n, ")");
  }
  // snprintf returns the length the whole text needs, so n at or above size means a cut, and size
  // - n would wrap.
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  // Samples 0.6 and -0.8 give the square root of 1.0 / 2, printed as 0.7071; a run without samples
  // gives 0.
  const double rms = g_mix.samples > 0.0 ? std::sqrt(g_mix.sum_squares / g_mix.samples) : 0.0;
  n +=
      std::snprintf(out + n, size - n,
                    ", instances peak %d, attack-loop-release peak %d, banks ready %d, mode changes %d, wind %.1f, mix "
                    "peak %.3f rms %.4f",
                    voice_instance_peak(), audiolib_alr_peak(), g_banks_ready, s.mode_changes,
                    static_cast<double>(g_wind), static_cast<double>(g_mix.peak), rms);
  if (n < 0 || static_cast<size_t>(n) >= size) return;
  music_exit_text(out + n, size - n);
}

void audio_exit_line() {
  char line[512];
  audio_exit_line_text(line, sizeof line);
  std::printf("%s\n", line);
}
