#include "tools/audio_demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int RATE = 48000;
constexpr double PI = 3.14159265358979323846;

// A fixed noise sequence (the same for every build and run).
struct noise {
  uint32_t state;
  explicit noise(uint32_t seed) : state(seed) {}
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// A one-pole low-pass of the noise: `a` near 1 keeps only the low end.
struct low_pass {
  double a, y = 0.0;
  explicit low_pass(double coefficient) : a(coefficient) {}
  double step(double x) { return y = a * y + (1.0 - a) * x; }
};

int16_t sample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// The noises are scaled to this peak: full scale without clipping, their levels in the game the
// foleys' volumes.
constexpr double NOISE_PEAK = 0.9;

audio_pcm mono(const std::vector<double>& v) {
  audio_pcm pcm;
  pcm.channels = 1;
  pcm.rate = RATE;
  pcm.samples.reserve(v.size());
  for (double x : v) pcm.samples.push_back(sample(x));
  return pcm;
}

// A noise scaled to NOISE_PEAK.
audio_pcm noise_at_peak(std::vector<double> v) {
  double peak = 0.0;
  for (double x : v) peak = std::max(peak, std::fabs(x));
  if (peak > 0.0)
    for (double& x : v) x *= NOISE_PEAK / peak;
  return mono(v);
}

// A short click: a noise burst through a low-pass, decaying in `decay` seconds.
audio_pcm footstep(uint32_t seed, double coefficient, double decay) {
  noise n(seed);
  low_pass lp(coefficient);
  std::vector<double> v(RATE / 5);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    v[i] = lp.step(n.next()) * std::exp(-t / decay);
  }
  return noise_at_peak(v);
}

// A gunshot: a sharp crack of bright noise over a short low thump. Shots of its variations that start
// together (a squad's burst) do not add up sample for sample.
audio_pcm gunshot(uint32_t seed, double thump_hz) {
  noise n(seed);
  low_pass lp(0.35);
  std::vector<double> v(RATE * 2 / 5);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double crack = lp.step(n.next()) * std::exp(-t * 40.0);
    const double thump = std::sin(2.0 * PI * thump_hz * t) * std::exp(-t * 12.0);
    v[i] = std::min(1.0, t * 2000.0) * (1.6 * crack + 0.5 * thump);
  }
  return noise_at_peak(v);
}

audio_pcm rocket_launch() {
  noise n(7);
  low_pass lp(0.7);
  std::vector<double> v(RATE * 3 / 2);
  double phase = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    phase += 2.0 * PI * (120.0 + 500.0 * t) / RATE;
    const double envelope = std::min(1.0, t * 20.0) * std::exp(-t * 1.5);
    v[i] = envelope * (0.6 * lp.step(n.next()) + 0.3 * std::sin(phase));
  }
  return noise_at_peak(v);
}

audio_pcm explosion() {
  noise n(11);
  low_pass lp(0.9);
  std::vector<double> v(RATE * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    v[i] = lp.step(n.next()) * std::min(1.0, t * 400.0) * std::exp(-t * 2.5);
  }
  return noise_at_peak(v);
}

// Wind: slowly swelling low noise; the last half second fades into the first so that it loops.
audio_pcm wind_loop() {
  noise n(23);
  low_pass lp(0.98);
  const size_t length = RATE * 4, fade = RATE / 2;
  std::vector<double> v(length + fade);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    v[i] = lp.step(n.next()) * (0.7 + 0.3 * std::sin(2.0 * PI * t / 4.0));
  }
  for (size_t i = 0; i < fade; ++i) {
    const double k = static_cast<double>(i) / fade;
    v[i] = v[i] * k + v[length + i] * (1.0 - k);
  }
  v.resize(length);
  return noise_at_peak(v);
}

audio_pcm beep(double frequency, double seconds) {
  std::vector<double> v(static_cast<size_t>(seconds * RATE));
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double edge = std::min({1.0, t * 200.0, (seconds - t) * 200.0});
    v[i] = 0.4 * edge * std::sin(2.0 * PI * frequency * t);
  }
  return mono(v);
}

// An engine's idle hum: a low fundamental with two harmonics and a slow throb, a whole number of
// cycles of each so that it loops without a click.
audio_pcm engine_hum(double frequency) {
  std::vector<double> v(RATE * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    const double throb = 0.8 + 0.2 * std::sin(2.0 * PI * 4.0 * t);
    v[i] = 0.35 * throb *
           (std::sin(2.0 * PI * frequency * t) + 0.5 * std::sin(4.0 * PI * frequency * t) +
            0.25 * std::sin(6.0 * PI * frequency * t));
  }
  return mono(v);
}

// A car horn: two detuned square-ish tones a major third apart, a whole number of cycles of each in
// its half second so that it loops.
audio_pcm horn() {
  std::vector<double> v(RATE / 2);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / RATE;
    double tone = 0.0;
    for (double f : {400.0, 500.0})
      for (int k = 1; k <= 5; k += 2) tone += std::sin(2.0 * PI * f * k * t) / k;
    v[i] = 0.18 * tone;
  }
  return mono(v);
}

// A stereo loop of notes (in semitones from `root`), one every `step` seconds.
audio_pcm music_loop(double root, const std::vector<int>& notes, double step) {
  const size_t per_note = static_cast<size_t>(step * RATE);
  audio_pcm pcm;
  pcm.channels = 2;
  pcm.rate = RATE;
  for (size_t k = 0; k < notes.size(); ++k) {
    const double f = root * std::pow(2.0, notes[k] / 12.0);
    const double pan = k % 2 ? 0.35 : 0.65;
    for (size_t i = 0; i < per_note; ++i) {
      const double t = static_cast<double>(i) / RATE;
      const double v = 0.3 * std::exp(-t * 3.0) * std::min(1.0, t * 400.0) *
                       (std::sin(2.0 * PI * f * t) + 0.3 * std::sin(4.0 * PI * f * t));
      pcm.samples.push_back(sample(v * (1.0 - pan) * 1.4));
      pcm.samples.push_back(sample(v * pan * 1.4));
    }
  }
  return pcm;
}

}  // namespace

std::vector<std::pair<std::string, audio_pcm>> audio_demo_sounds() {
  std::vector<std::pair<std::string, audio_pcm>> sounds;
  sounds.emplace_back("footstep_concrete.wav", footstep(3, 0.2, 0.015));
  sounds.emplace_back("footstep_grass.wav", footstep(5, 0.85, 0.04));
  sounds.emplace_back("gunshot.wav", gunshot(17, 70.0));
  sounds.emplace_back("gunshot_b.wav", gunshot(29, 64.0));
  sounds.emplace_back("gunshot_c.wav", gunshot(41, 77.0));
  sounds.emplace_back("rocket_launch.wav", rocket_launch());
  sounds.emplace_back("explosion.wav", explosion());
  sounds.emplace_back("wind_loop.wav", wind_loop());
  sounds.emplace_back("ui_select.wav", beep(880.0, 0.08));
  sounds.emplace_back("ui_back.wav", beep(440.0, 0.12));
  sounds.emplace_back("music_loop_a.wav", music_loop(220.0, {0, 4, 7, 12, 7, 4, 0, -5}, 0.5));
  sounds.emplace_back("horn.wav", horn());
  sounds.emplace_back("engine_hum_light.wav", engine_hum(55.0));
  sounds.emplace_back("engine_hum_heavy.wav", engine_hum(36.0));
  sounds.emplace_back("music_loop_b.wav", music_loop(196.0, {0, 3, 7, 10, 7, 3, 0, 5}, 0.5));
  return sounds;
}
