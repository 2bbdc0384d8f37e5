#pragma once
// The mix a test hears: every block the loopback renders, kept (audiolib_set_mix_tap with
// audio_test_tap and tap_context), with its level per channel in a window of time (in full or its
// upper band), the onset of a sound above a floor or rising over the level before it, and the
// balance of the right channel against the left. Times are milliseconds of the mix
// (48 kHz) from its first block.

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tests/platform/audio/audio_fixture.h"

struct mix_probe : audio_test_mix {
  // The tap's context: the mix the blocks are appended to.
  audio_test_mix* tap_context() { return this; }

  double ms() const { return frames() * 1000.0 / AUDIO_MIX_RATE; }
  static size_t frame_at(double ms) { return ms <= 0.0 ? 0 : static_cast<size_t>(ms * AUDIO_MIX_RATE / 1000.0); }

  // The RMS of one channel over [from_ms, to_ms) of the mix (0 for an empty window).
  double rms(int channel, double from_ms, double to_ms) const {
    return audio_rms(samples, channels, channel, frame_at(from_ms), std::min(frame_at(to_ms), frames()));
  }
  // Both channels' RMS together.
  double rms(double from_ms, double to_ms) const {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c) sum += rms(c, from_ms, to_ms) * rms(c, from_ms, to_ms);
    return channels > 0 ? std::sqrt(sum / channels) : 0.0;
  }
  // The first 10 ms window from `from_ms` on whose level is above `floor`, as ms of the mix; -1.
  double onset(double from_ms, double floor) const {
    for (double t = from_ms; t + 10.0 <= ms(); t += 1.0)
      if (rms(t, t + 10.0) > floor) return t;
    return -1.0;
  }
  // The level of the mix's upper band over [from_ms, to_ms), both channels: the RMS of its first
  // difference, which keeps a footstep's or a shot's crack and all but drops a low rumble such as
  // the wind's.
  double rms_high(double from_ms, double to_ms) const {
    const size_t first = std::max<size_t>(frame_at(from_ms), 1), last = std::min(frame_at(to_ms), frames());
    const size_t n = static_cast<size_t>(channels);
    double sum = 0.0;
    for (size_t i = first * n; i < last * n; ++i) sum += (samples[i] - samples[i - n]) * (samples[i] - samples[i - n]);
    return last > first ? std::sqrt(sum / static_cast<double>((last - first) * n)) : 0.0;
  }
  // The first moment of [from_ms, to_ms), in 1 ms steps, at which a sound starts in the upper band:
  // its level over the next 5 ms is above `floor` and `rise` times its level over the 10 ms before;
  // -1 for none.
  double rise_onset(double from_ms, double to_ms, double floor, double rise = 2.0) const {
    for (double t = from_ms; t < to_ms && t + 5.0 <= ms(); t += 1.0) {
      const double level = rms_high(t, t + 5.0);
      if (level > floor && level >= rise * rms_high(t - 10.0, t)) return t;
    }
    return -1.0;
  }
  // The right channel's level against the left's over the window, in dB (positive: louder right).
  double balance_db(double from_ms, double to_ms) const {
    const double left = rms(0, from_ms, to_ms), right = rms(1, from_ms, to_ms);
    return left > 0.0 && right > 0.0 ? 20.0 * std::log10(right / left) : 0.0;
  }
};
