// The audio engine's mix on the loopback device against OpenAL Soft alone (the anchor): 64 and 200
// looping voices (mono 48 kHz, half 16-bit PCM and half Vorbis decoded at the bank's creation)
// moving around the listener in 3D, every voice's position and gain changed every 10 ms, for 10 s
// of output a round. Ours goes through platform/audio (cues, the regular work rendering the
// clock's blocks); the anchor makes the same sources, buffers and updates with the OpenAL API on a
// loopback device of the same format. Both sides render in the calling thread, so each round is
// timed on its thread's CPU clock, the sides alternating within the round. The counters
// "ours_rms" and "peer_rms" (the last block's level) show that both mixed the same scene.
//
// Measured on the default preset (RelWithDebInfo), `taskset -c 6` on the shared 8-core machine at
// a load of 0.7 to 3.7, 5 rounds a run, three runs; the ratio is OpenAL Soft alone's time over ours
// (1: as fast as OpenAL Soft alone), medians: 64 voices 0.89 to 0.92 (77 ms against 69 ms for 10 s
// of output), 200 voices 0.92 to 0.94 (240 ms against 224 ms). Both sides' last blocks are the same
// to the counters' digits. What ours adds is the work's reading of every cue's place and state;
// before the work sent OpenAL only the values that changed and stopped running the reverb of a
// silent environment the ratios were 0.21 and 0.29 (OpenAL Soft mixes every send and runs the
// reverb even at a slot gain of 0), and before the state of a looping cue went unasked 0.84 and 0.85.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_side_by_side.h"
#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_cues.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_errors.h"
#include "tools/audio_writer.h"

namespace {

constexpr int BLOCKS = 1000;  // 10 s of 10 ms blocks

audio_pcm wave(double frequency) { return audio_pcm_sine(frequency, 1.0, 9000.0 / 32767.0); }

struct voice_update {
  audio_vec3 position;
  float gain;
};

// Voice `i` at block `b`: circling the listener at its own radius and speed, its gain swaying.
voice_update update_of(int i, int b) {
  const float t = static_cast<float>(b) * 0.01f;
  const float angle = t * (0.3f + 0.01f * static_cast<float>(i % 17)) + static_cast<float>(i);
  const float radius = 3.0f + static_cast<float>(i % 10);
  return {{radius * std::sin(angle), 0.5f * static_cast<float>(i % 3), radius * std::cos(angle)},
          0.3f + 0.2f * std::sin(t * 3.0f + static_cast<float>(i))};
}

double last_block_rms(const float* block, int channels) {
  double sum = 0.0;
  for (int i = 0; i < AUDIO_BLOCK_FRAMES * channels; ++i) sum += static_cast<double>(block[i]) * block[i];
  return std::sqrt(sum / (AUDIO_BLOCK_FRAMES * channels));
}

void keep_block(const float* samples, int frames, int channels, void* context) {
  std::vector<float>* last = static_cast<std::vector<float>*>(context);
  last->assign(samples, samples + frames * channels);
}

// The engine with a PCM and a Vorbis wave and `voices` playing 3D cues alternating between them.
struct ours_scene {
  std::vector<audio_cue_id> cues;
  std::vector<float> last;
  std::vector<audio_pcm> decoded;  // the waves as the anchor gets them
  int64_t clock_us = 0;
  bool ok = false;

  explicit ours_scene(int voices) {
    audio_engine_params params;
    params.output.mode = AUDIO_OUTPUT_LOOPBACK;
    if (!audio_engine_create(params)) return;
    audio_wave_bank_input waves;
    waves.name = "bench_waves";
    audio_wave_input pcm, vorbis;
    pcm.name = "pcm";
    pcm.pcm = wave(300.0);
    vorbis.name = "vorbis";
    vorbis.pcm = wave(520.0);
    vorbis.encode_vorbis = true;
    waves.waves = {pcm, vorbis};
    audio_sound_bank_input sounds;
    sounds.name = "bench_sounds";
    for (uint32_t i = 0; i < 2; ++i)
      sounds.cues.push_back({i ? "vorbis" : "pcm", true, false, 1.0f, {{"bench_waves", i, 1.0f}}});
    std::vector<uint8_t> wave_bytes, sound_bytes;
    if (!audio_wave_bank_write(waves, &wave_bytes) || !audio_sound_bank_write(sounds, &sound_bytes)) return;
    audio_wave_bank_image image;
    audio_wave_bank_parse("bench", wave_bytes.data(), wave_bytes.size(), wave_bytes.size(), &image);
    decoded.resize(2);
    for (uint32_t i = 0; i < 2; ++i) audio_wave_decode("bench", i, image.waves[i], wave_bytes.data(), &decoded[i]);
    const int sound_bank = audio_sound_bank_create("bench_sounds", sound_bytes.data(), sound_bytes.size());
    if (audio_wave_bank_create("bench_waves", wave_bytes.data(), wave_bytes.size()) < 0 || sound_bank < 0) return;
    audio_engine_set_mix_tap(keep_block, &last);
    audio_engine_work(clock_us);
    for (int i = 0; i < voices; ++i) {
      cues.push_back(audio_cue_prepare(sound_bank, i % 2, 0));
      set(i, 0);
      audio_cue_play(cues.back());
    }
    ok = audio_engine_work(clock_us);
  }
  ~ours_scene() { audio_engine_shutdown(); }

  void set(int i, int b) {
    const voice_update u = update_of(i, b);
    audio_emitter e;
    e.position = u.position;
    e.max_distance = 60.0f;
    audio_cue_set_emitters(cues[static_cast<size_t>(i)], &e, 1);
    audio_cue_set_gain(cues[static_cast<size_t>(i)], u.gain);
  }

  void render() {
    for (int b = 0; b < BLOCKS; ++b) {
      for (int i = 0; i < static_cast<int>(cues.size()); ++i) set(i, b);
      clock_us += 10000;
      audio_engine_work(clock_us);
    }
  }
};

// The same voices made with OpenAL alone.
struct peer_scene {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  LPALCRENDERSAMPLESSOFT render_samples = nullptr;
  ALuint buffers[2] = {};
  std::vector<ALuint> sources;
  std::vector<float> block = std::vector<float>(AUDIO_BLOCK_FRAMES * 2);

  peer_scene(int voices, const std::vector<audio_pcm>& waves) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render_samples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    device = open(nullptr);
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 48000,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 ALC_MONO_SOURCES,
                                 1000,
                                 ALC_STEREO_SOURCES,
                                 24,
                                 ALC_MAX_AUXILIARY_SENDS,
                                 1,
                                 ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 0};
    context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    alGenBuffers(2, buffers);
    for (int i = 0; i < 2; ++i)
      alBufferData(buffers[i], AL_FORMAT_MONO16, waves[i].samples.data(),
                   static_cast<ALsizei>(waves[i].samples.size() * 2), 48000);
    sources.resize(static_cast<size_t>(voices));
    alGenSources(voices, sources.data());
    for (int i = 0; i < voices; ++i) {
      alSourcei(sources[i], AL_BUFFER, static_cast<ALint>(buffers[i % 2]));
      alSourcei(sources[i], AL_LOOPING, AL_TRUE);
      alSourcef(sources[i], AL_MAX_DISTANCE, 60.0f);
      set(i, 0);
    }
    alSourcePlayv(voices, sources.data());
  }
  ~peer_scene() {
    alcMakeContextCurrent(context);
    alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    alDeleteBuffers(2, buffers);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void set(int i, int b) {
    const voice_update u = update_of(i, b);
    alSource3f(sources[static_cast<size_t>(i)], AL_POSITION, u.position.x, u.position.y, -u.position.z);
    alSourcef(sources[static_cast<size_t>(i)], AL_GAIN, u.gain);
  }

  void render() {
    alcMakeContextCurrent(context);
    for (int b = 0; b < BLOCKS; ++b) {
      for (int i = 0; i < static_cast<int>(sources.size()); ++i) set(i, b);
      render_samples(device, block.data(), AUDIO_BLOCK_FRAMES);
    }
  }
};

void audio_mix_voices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  ours_scene ours(voices);
  if (!ours.ok) {
    state.SkipWithError(audio_last_error());
    return;
  }
  peer_scene peer(voices, ours.decoded);
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { ours.render(); }, [&] { peer.render(); });
  sides.report(state);
  state.counters["voices"] = voices;
  state.counters["ours_rms"] = ours.last.empty() ? 0.0 : last_block_rms(ours.last.data(), 2);
  state.counters["peer_rms"] = last_block_rms(peer.block.data(), 2);
}

}  // namespace

BENCHMARK(audio_mix_voices)->Arg(64)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
