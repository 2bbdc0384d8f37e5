// What the mix holds on the loopback: a 2D cue as OpenAL Soft alone plays the same source, panning
// of 3D cues by the listener's axes, the distance roll-off, the front-left speaker of 5.1 and 7.1
// and the low-pass filter.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/platform/audio/audio_fixture.h"

namespace {

// The same mono wave through OpenAL Soft alone: a source at the listener, relative to it, at `gain`,
// on a stereo loopback made with the attributes the engine sets; the mix of `frames` frames.
std::vector<float> openal_alone(const audio_pcm& pcm, float gain, int frames) {
  // Both functions belong to the loopback extension rather than to core ALC, so they are fetched
  // by name, which ALC allows with a null device.
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  // Whatever context is current now is put back at the end, so that a caller with an engine
  // running finds that engine's context current again.
  ALCcontext* previous = alcGetCurrentContext();
  ALCdevice* device = open(nullptr);
  // A loopback device has no output of its own to take a format from, so the rate, channels and
  // sample type have to be given here. HRTF and the limiter are off because either would change
  // the levels being compared. The 0 ends the list.
  const ALCint attributes[] = {ALC_FREQUENCY,
                               48000,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_FLOAT_SOFT,
                               0};
  ALCcontext* context = alcCreateContext(device, attributes);
  alcMakeContextCurrent(context);
  ALuint buffer = 0, source = 0;
  alGenBuffers(1, &buffer);
  // The size is in bytes, two for each 16-bit sample: a 2 s mono wave of 96000 samples is 192000
  // bytes.
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * 2), 48000);
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  // A relative source left at its default position (0, 0, 0) sits on the listener itself, so
  // neither distance nor direction changes its level.
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSourcef(source, AL_GAIN, gain);
  alSourcePlay(source);
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  // Each call writes a full block of interleaved stereo, hence the step of `at * 2` floats.
  // `frames` has to be a multiple of AUDIO_BLOCK_FRAMES, or the last block would not fit in `mix`.
  for (int at = 0; at < frames; at += AUDIO_BLOCK_FRAMES) render(device, mix.data() + at * 2, AUDIO_BLOCK_FRAMES);
  // The order matters: a buffer still attached to a source cannot be deleted, a context should not
  // be current when it is destroyed, and a device closes only once its contexts are gone.
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(previous);
  alcDestroyContext(context);
  alcCloseDevice(device);
  return mix;
}

// An emitter `distance` metres from the origin at `degrees` to the right of north.
audio_emitter emitter_at(float degrees, float distance, float min_distance = 1.0f, float max_distance = 20.0f) {
  audio_emitter e;
  const float r = degrees * static_cast<float>(AUDIO_TEST_PI) / 180.0f;
  // North is +z and right is +x: 90 degrees at 5 m gives (5, 0, 0), and -30 degrees at 3 m gives
  // about (-1.5, 0, 2.6).
  e.position = {distance * std::sin(r), 0.0f, distance * std::cos(r)};
  e.min_distance = min_distance;
  e.max_distance = max_distance;
  return e;
}

// A listener turned `degrees` to the right of north, its front and right kept as perpendicular
// unit vectors. At 180 degrees front is (0, 0, -1) and right is (-1, 0, 0), so a source on +x is
// then on the left.
audio_listener facing(float degrees) {
  audio_listener l;
  const float r = degrees * static_cast<float>(AUDIO_TEST_PI) / 180.0f;
  l.front = {std::sin(r), 0.0f, std::cos(r)};
  l.right = {std::cos(r), 0.0f, -std::sin(r)};
  return l;
}

// Measures cues by ear, so to speak: a test calls start() and load_sines(), then compares the
// channel levels that play() returns for different settings. Tests that need a pitch, a stop or a
// frequency drive the cue themselves.
class audio_levels_test : public audio_engine_test {
 protected:
  // Plays a cue of the sine bank for 300 ms (as 3D from `emitters` when given) and answers the
  // RMS of every channel over the last 200 ms.
  std::vector<double> play(int cue_index, const std::vector<audio_emitter>& emitters = {}, float gain = 1.0f,
                           float filter = 0.0f) {
    // The checks in here are EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    const audio_cue_id cue = prepare(cue_index);
    EXPECT_TRUE(audio_cue_set_gain(cue, gain));
    // Without emitters the call is left out and the cue plays as 2D, which the tests use as the
    // reference level.
    if (!emitters.empty()) {
      EXPECT_TRUE(audio_cue_set_emitters(cue, emitters.data(), static_cast<int>(emitters.size())));
    }
    if (filter > 0.0f) {
      EXPECT_TRUE(audio_cue_set_filter(cue, filter, 1.0f));
    }
    EXPECT_TRUE(audio_cue_play(cue));
    // The first 4800 frames, 100 ms at 48000 Hz, are left out so that the fade-in does not lower
    // the RMS. The start is taken from the current end of the mix, as earlier plays are still in
    // it.
    const size_t first = mix_.frames() + 4800;
    run_ms(300);
    std::vector<double> levels;
    for (int c = 0; c < mix_.channels; ++c) levels.push_back(rms(c, first));
    // The waves last 2 s and only 300 ms have run, so a cue left alive would sound into the next
    // measurement.
    EXPECT_TRUE(audio_cue_destroy(cue));
    run_ms(10);
    return levels;
  }

  void load_sines() {
    // The order sets the cue indices the tests use: 0 is 1 kHz, 1 is 8 kHz and 2 is 200 Hz. Two
    // seconds outlast every measured run, even at double pitch.
    load(audio_test_make_banks({audio_test_wave("sine_1k", audio_test_sine(1000.0, 2.0)),
                                audio_test_wave("sine_8k", audio_test_sine(8000.0, 2.0)),
                                audio_test_wave("sine_200", audio_test_sine(200.0, 2.0))}));
    run_ms(10);
  }
};

TEST_F(audio_levels_test, a_2d_cue_mixes_as_openal_alone_plays_the_source) {
  start();
  load_sines();
  const std::vector<double> ours = play(0, {}, 0.5f);
  // 14400 frames are the 300 ms that play() runs, and the RMS below covers frames 4800 to 14400,
  // the same last 200 ms.
  const std::vector<float> alone = openal_alone(audio_test_sine(1000.0, 2.0), 0.5f, 14400);
  for (int c = 0; c < 2; ++c) {
    const double theirs = audio_rms(alone, 2, c, 4800, 14400);
    // The floor keeps two silent mixes from passing, since 0 lies within 1% of 0.
    EXPECT_GT(theirs, 0.05);
    EXPECT_NEAR(ours[c], theirs, theirs * 0.01) << "channel " << c;
  }
}

TEST_F(audio_levels_test, a_source_on_the_listeners_right_sounds_on_the_right_until_the_listener_turns) {
  start();
  load_sines();
  const audio_emitter right = emitter_at(90.0f, 5.0f, 1.0f, 50.0f);
  // `loud` and `quiet` are channel indices, 0 for left and 1 for right. The emitter stays on +x:
  // facing north it is heard on channel 1, facing south on channel 0.
  struct turn {
    float degrees;
    int loud, quiet;
  };
  for (const turn& t : {turn{0.0f, 1, 0}, turn{180.0f, 0, 1}}) {
    audio_listener_set(facing(t.degrees));
    const std::vector<double> levels = play(0, {right});
    EXPECT_GT(levels[t.loud], 0.05) << "facing " << t.degrees;
    // 6 dB: twice the amplitude.
    EXPECT_GE(levels[t.loud], levels[t.quiet] * std::pow(10.0, 6.0 / 20.0)) << "facing " << t.degrees;
  }
}

TEST_F(audio_levels_test, the_roll_off_is_full_at_the_minimum_distance_lower_between_and_silent_beyond) {
  start();
  load_sines();
  // The 2D level of each channel is the reference. An emitter straight ahead favours neither side,
  // so at the minimum distance it should match within 1%.
  const std::vector<double> flat = play(0);
  struct distance_case {
    float distance;
    double low, high;  // of the 2D level
  };
  // Straight ahead, minimum 2 m, maximum 12 m.
  for (const distance_case& d :
       {distance_case{2.0f, 0.99, 1.01}, distance_case{7.0f, 0.2, 0.9}, distance_case{14.0f, 0.0, 0.0}}) {
    // 7 m is halfway between 2 m and 12 m. Its wide bounds only ask for a level clearly below full
    // and above silence, leaving the shape of the curve open.
    const std::vector<double> levels = play(0, {emitter_at(0.0f, d.distance, 2.0f, 12.0f)});
    for (int c = 0; c < 2; ++c) {
      // A `high` of 0 marks the silent case. It gets a small absolute limit, because a bound of
      // `flat * 0` would fail on the slightest residue.
      if (d.high == 0.0) {
        EXPECT_LT(levels[c], 1e-4) << "at " << d.distance << " m";
      } else {
        EXPECT_GE(levels[c], flat[c] * d.low) << "at " << d.distance << " m";
        EXPECT_LE(levels[c], flat[c] * d.high) << "at " << d.distance << " m";
      }
    }
  }
}

TEST_F(audio_levels_test, a_front_left_source_plays_mostly_on_the_front_left_speaker) {
  for (int channels : {6, 8}) {
    // The engine is started anew for each channel count and shut down at the end of the pass, so
    // that the next start() can take another layout.
    start(channels);
    load_sines();
    const std::vector<double> levels = play(0, {emitter_at(-30.0f, 3.0f)});
    double energy = 0.0;
    for (double l : levels) energy += l * l;
    // Fatal, because the share below divides by this sum.
    ASSERT_GT(energy, 0.0) << channels << " channels";
    // Squared RMS is proportional to power, so this asks channel 0 to carry more than half the
    // power of all 6 or 8 channels together.
    EXPECT_GT(levels[0] * levels[0] / energy, 0.5) << channels << " channels";
    audio_engine_shutdown();
  }
}

TEST_F(audio_levels_test, the_low_pass_removes_the_highs_and_keeps_the_lows) {
  start();
  load_sines();
  struct filter_case {
    int cue;
    double low, high;  // of the unfiltered level
  };
  // The 8 kHz cue has to fall to a tenth or less, while the 200 Hz cue has to stay within 10%. The
  // second case catches a filter that merely turns everything down.
  for (const filter_case& f : {filter_case{1, 0.0, 0.1}, filter_case{2, 0.9, 1.1}}) {
    const std::vector<double> open = play(f.cue);
    const std::vector<double> filtered = play(f.cue, {}, 1.0f, 1.0f);
    for (int c = 0; c < 2; ++c) {
      EXPECT_GE(filtered[c], open[c] * f.low) << "cue " << f.cue;
      EXPECT_LE(filtered[c], open[c] * f.high) << "cue " << f.cue;
    }
  }
}

TEST_F(audio_levels_test, the_reverb_follows_the_environment_factor) {
  start();
  load_sines();
  std::vector<double> tails;
  for (float environment : {0.0f, 0.5f, 1.0f}) {
    ASSERT_TRUE(audio_engine_set_environment(environment));
    const audio_cue_id cue = prepare(0);
    // The cue is given an emitter here, unlike the 2D cues of most other tests.
    const audio_emitter ahead = emitter_at(0.0f, 3.0f);
    ASSERT_TRUE(audio_cue_set_emitters(cue, &ahead, 1));
    ASSERT_TRUE(audio_cue_play(cue));
    run_ms(200);
    ASSERT_TRUE(audio_cue_stop(cue));
    run_ms(10);
    // What is heard after the dry sound stopped is the reverb's tail.
    const size_t first = mix_.frames();
    run_ms(200);
    tails.push_back(rms(0, first));
    EXPECT_TRUE(audio_cue_destroy(cue));
    // Two seconds let this tail die away before the next factor is set; what remained of it would
    // add to the next reading.
    run_ms(2000);
  }
  // A factor of 0 must leave practically nothing, and going from 0.5 to 1 must raise the tail by
  // more than half.
  EXPECT_LT(tails[0], 1e-5);
  EXPECT_GT(tails[1], 1e-3);
  EXPECT_GT(tails[2], tails[1] * 1.5);
}

// Rising zero crossings of channel 0 per second, over frames [first, last).
double frequency(const std::vector<float>& samples, size_t first, size_t last) {
  int crossings = 0;
  // The samples are interleaved stereo, so channel 0 of frame i is at `i * 2`. One period of a
  // sine crosses upwards once: 1 kHz over 9600 frames gives 200 crossings, and 200 * 48000 / 9600
  // is 1000. `last` has to be greater than `first`.
  for (size_t i = first + 1; i < last; ++i) crossings += samples[(i - 1) * 2] < 0.0f && samples[i * 2] >= 0.0f;
  return crossings * 48000.0 / static_cast<double>(last - first);
}

TEST_F(audio_levels_test, doppler_follows_the_speed_of_sound) {
  start();
  load_sines();
  struct doppler_case {
    float speed_of_sound;
    float approach;  // metres per second towards the listener
    double ratio;    // of the heard frequency to the wave's
  };
  // The expected ratio is c / (c - v) for a listener at rest: 343 / 308.7 is about 1.11, 100 / 80
  // is 1.25, and moving away at 34.3 m/s gives about 0.91.
  for (const doppler_case& d :
       {doppler_case{343.0f, 0.0f, 1.0}, doppler_case{343.0f, 34.3f, 343.0 / (343.0 - 34.3)},
        doppler_case{100.0f, 20.0f, 100.0 / 80.0}, doppler_case{343.0f, -34.3f, 343.0 / 377.3}}) {
    ASSERT_TRUE(audio_engine_set_global("SpeedOfSound", d.speed_of_sound));
    const audio_cue_id cue = prepare(0);
    audio_emitter ahead = emitter_at(0.0f, 3.0f);
    ahead.velocity = {0.0f, 0.0f, -d.approach};  // ahead is north: approaching moves south
    // The emitter's position is set once and stays at 3 m, so the shift comes from its velocity
    // alone and the level does not change with distance.
    ASSERT_TRUE(audio_cue_set_emitters(cue, &ahead, 1));
    ASSERT_TRUE(audio_cue_play(cue));
    const size_t first = mix_.frames() + 4800;
    run_ms(600);
    // Dividing by 1000 turns hertz into a ratio to the 1 kHz wave. The window holds 24000 frames,
    // where one crossing more or less is 2 Hz, well within the 10 Hz allowed.
    EXPECT_NEAR(frequency(mix_.samples, first, mix_.frames()) / 1000.0, d.ratio, 0.01)
        << d.approach << " m/s at a speed of sound of " << d.speed_of_sound;
    EXPECT_TRUE(audio_cue_destroy(cue));
    run_ms(10);
  }
}

TEST_F(audio_levels_test, a_cone_turned_away_plays_at_its_outer_gain) {
  start();
  load_sines();
  std::vector<double> levels;
  // Ahead of the listener (north), its cone facing south (at the listener), then north (away).
  for (float facing : {-1.0f, 1.0f}) {
    audio_emitter e = emitter_at(0.0f, 3.0f);
    e.front = {0.0f, 0.0f, facing};
    // Turned away, the cone's axis points 180 degrees from the listener, outside the outer cone,
    // so the outer gain applies in full.
    e.cone_inner_degrees = 60.0f;
    e.cone_outer_degrees = 120.0f;
    e.cone_outer_gain = 0.1f;
    levels.push_back(play(0, {e})[0]);
  }
  ASSERT_GT(levels[0], 0.05);
  EXPECT_NEAR(levels[1], 0.1 * levels[0], 0.005 * levels[0]);
}

TEST_F(audio_levels_test, gain_pitch_and_the_master_volume_scale_the_mix) {
  start();
  load_sines();
  struct scale_case {
    float gain, pitch, master;
    double level, frequency;  // of the plain cue's
  };
  const std::vector<double> plain = play(0);
  // The expected level is gain times master, as in 2.0 * 0.5 = 1.0. Pitch changes only the
  // frequency, since the RMS of a sine does not depend on it.
  for (const scale_case& c : {scale_case{0.5f, 1.0f, 1.0f, 0.5, 1.0}, scale_case{1.0f, 2.0f, 1.0f, 1.0, 2.0},
                              scale_case{1.0f, 0.5f, 0.25f, 0.25, 0.5}, scale_case{2.0f, 1.0f, 0.5f, 1.0, 1.0}}) {
    ASSERT_TRUE(audio_engine_set_master_volume(c.master));
    const audio_cue_id cue = prepare(0);
    ASSERT_TRUE(audio_cue_set_gain(cue, c.gain));
    ASSERT_TRUE(audio_cue_set_pitch(cue, c.pitch));
    ASSERT_TRUE(audio_cue_play(cue));
    const size_t first = mix_.frames() + 4800;
    run_ms(300);
    EXPECT_NEAR(rms(0, first), plain[0] * c.level, plain[0] * 0.01) << c.gain << " " << c.pitch << " " << c.master;
    EXPECT_NEAR(frequency(mix_.samples, first, mix_.frames()) / 1000.0, c.frequency, 0.01)
        << c.gain << " " << c.pitch << " " << c.master;
    EXPECT_TRUE(audio_cue_destroy(cue));
    run_ms(10);
  }
  // Values out of range are refused with false: a negative master volume, and a pitch of 8.
  EXPECT_FALSE(audio_engine_set_master_volume(-1.0f));
  EXPECT_FALSE(audio_cue_set_pitch(prepare(0), 8.0f));
}

}  // namespace
