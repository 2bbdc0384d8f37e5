// The audio library's overhead over the platform's audio engine: 200 looping foleys played through
// audiolib_foley_play as 3D instances around the listener, each moved every 10 ms, then stopped
// with fades of 100 ms, the library's passes (voice pass and engine work) run on the calling
// thread, stepped 10 ms a pass, for 5 s of output a round. The anchor ("peer") plays the same cues
// straight through platform/audio in the same engine: it prepares and plays them, sets their
// emitters every 10 ms, ramps their gains down over the same 100 ms and stops them. The anchor's
// blocks are rendered by the same stepped passes over an empty instance pool, so the ratio is the
// cost of the library's instances: their requests, lock and pass over the cues. Both sides' rounds
// are timed on the thread's CPU clock, alternating within the round; "pass_us" is one pass's mean
// time with 200 instances playing.
//
// Measured on the default preset (RelWithDebInfo), `taskset -c 3` on the shared machine at a load of
// about 8, 5 rounds a run, three runs; the ratio is the anchor's time over ours (1: no overhead):
// minimums 0.94 to 1.01, medians 0.77 to 0.95 (124 ms against 116 ms a round at the best); a pass
// with 200 instances playing takes 234 us, most of it the engine's mix of the block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/voice_layer.h"
#include "base/cfile.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "bench/bench_side_by_side.h"
#include "platform/audio/audio_banks.h"
#include "platform/audio/audio_cues.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_errors.h"
#include "tools/audio_writer.h"
#include "tools/foley_writer.h"

namespace {

constexpr int VOICES = 200;
constexpr int BLOCKS = 500;  // 5 s of 10 ms blocks
constexpr int FADE_MS = 100;

audio_pcm wave(double frequency) { return audio_pcm_sine(frequency, 1.0, 9000.0 / 32767.0); }

// Voice `i` at block `b`: circling the listener at its own radius and speed.
vector3 place_of(int i, int b) {
  const float t = static_cast<float>(b) * 0.01f;
  const float angle = t * (0.3f + 0.01f * static_cast<float>(i % 17)) + static_cast<float>(i);
  const float radius = 3.0f + static_cast<float>(i % 10);
  return {radius * std::sin(angle), 0.5f * static_cast<float>(i % 3), radius * std::cos(angle)};
}

struct scene {
  int sound_bank = -1;
  foley_id foleys[2] = {};
  bool ok = false;
  std::string folder;
  static_mempool pool{8u << 20, "audiolib bench"};

  scene() {
    char pattern[] = "/tmp/zvk_bench_XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    audio_wave_bank_input waves;
    waves.name = "bench_waves";
    audio_wave_input low, high;
    low.name = "low";
    low.pcm = wave(300.0);
    high.name = "high";
    high.pcm = wave(520.0);
    waves.waves = {low, high};
    audio_sound_bank_input sounds;
    sounds.name = "bench_sounds";
    for (uint32_t i = 0; i < 2; ++i)
      sounds.cues.push_back({i ? "high" : "low", true, false, 1.0f, {{"bench_waves", i, 1.0f}}});
    std::vector<uint8_t> wave_bytes, sound_bytes;
    if (!audio_wave_bank_write(waves, &wave_bytes) || !audio_sound_bank_write(sounds, &sound_bytes)) return;
    // The banks' files in a scratch folder, registered as the game's bank tables do.
    if (!put_audio_file("bench_waves.xwb_pc", wave_bytes) || !put_audio_file("bench_sounds.xsb_pc", sound_bytes))
      return;
    foley_desc desc;
    for (int i = 0; i < 2; ++i) {
      foley_desc_foley f;
      f.name = i ? "bench_high" : "bench_low";
      f.sound_bank = "bench_sounds";
      f.wave_bank = "bench_waves";
      f.cue = static_cast<uint16_t>(i);
      f.volume = 0.3f;
      f.variation_lengths = {1000};
      desc.foleys.push_back(f);
    }
    // The library started as the game starts it, its passes run on this thread.
    if (!put_audio_file("foley.aud_pc", foley_image_build(desc))) return;
    cf_init(folder.c_str());
    audio_output_config output;
    output.mode = AUDIO_OUTPUT_LOOPBACK;
    audiolib_settings settings;
    settings.memory_pool = &pool;
    settings.output = &output;
    settings.run_thread = false;
    audiolib_thread_set_stepped(true);
    if (audiolib_init(&settings) != 0) return;
    int bank = -1;
    if (audiolib_bank_register("bench_waves", "", nullptr, BANK_TYPE_WAVE_MEMORY, -1, true, nullptr) != 0 ||
        audiolib_bank_register("bench_sounds", "", &bank, BANK_TYPE_SOUND, -1, true, nullptr) != 0)
      return;
    sound_bank = audiolib_bank_get(bank)->engine_bank;
    // Loaded again now that the banks are known, so that the foleys name them.
    const std::vector<uint8_t> image = foley_image_build(desc);
    audiolib_foley_unload();
    if (audiolib_foley_load_image(image.data(), image.size(), 0, "bench") != 0) return;
    for (int i = 0; i < 2; ++i) foleys[i] = audiolib_foley_lookup(desc.foleys[i].name.c_str());
    audiolib_thread_step(10);
    ok = true;
  }
  ~scene() {
    audiolib_shutdown();
    audiolib_tables_reset();
    cf_shutdown();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  bool put_audio_file(const char* name, const std::vector<uint8_t>& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/audio/pc", ignored);
    std::ofstream out(folder + "/audio/pc/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }

  // Ours: the plays, moves and stops through the library.
  void run_library(double* pass_seconds) {
    std::vector<foley_instance_handle> handles;
    for (int i = 0; i < VOICES; ++i) {
      sound_play_params p;
      sound_play_params_init(&p);
      p.flags = SOUND_PLAY_POSITIONAL;
      p.position = place_of(i, 0);
      p.max_distance = 60.0f;
      handles.push_back(audiolib_foley_play(foleys[i % 2], &p));
    }
    double passes = 0.0;
    for (int b = 0; b < BLOCKS; ++b) {
      for (int i = 0; i < VOICES; ++i) {
        const vector3 at = place_of(i, b);
        audiolib_foley_set_position(handles[static_cast<size_t>(i)], &at);
      }
      const double before = bench_thread_seconds();
      audiolib_thread_step(10);
      passes += bench_thread_seconds() - before;
    }
    *pass_seconds = passes / BLOCKS;
    for (foley_instance_handle h : handles) audiolib_foley_stop_fade(h, FADE_MS);
    audiolib_thread_step(FADE_MS + 50);
  }

  // The anchor: the same cues straight through the engine.
  void run_engine() {
    std::vector<audio_cue_id> cues;
    std::vector<audio_emitter> emitters(VOICES);
    for (int i = 0; i < VOICES; ++i) {
      cues.push_back(audio_cue_prepare(sound_bank, i % 2, 0));
      audio_cue_set_gain(cues.back(), 0.3f);
    }
    const auto move = [&](int b) {
      for (int i = 0; i < VOICES; ++i) {
        const vector3 at = place_of(i, b);
        audio_emitter& e = emitters[static_cast<size_t>(i)];
        e.position = {at.x, at.y, at.z};
        e.min_distance = 5.0f;
        e.max_distance = 60.0f;
        audio_cue_set_emitters(cues[static_cast<size_t>(i)], &e, 1);
      }
    };
    move(0);
    for (audio_cue_id cue : cues) audio_cue_play(cue);
    for (int b = 0; b < BLOCKS; ++b) {
      move(b);
      audiolib_thread_step(10);
    }
    for (int t = 10; t <= FADE_MS; t += 10) {
      for (audio_cue_id cue : cues) audio_cue_set_gain(cue, 0.3f * (1.0f - static_cast<float>(t) / FADE_MS));
      audiolib_thread_step(10);
    }
    for (audio_cue_id cue : cues) audio_cue_stop(cue);
    audiolib_thread_step(10);
    for (audio_cue_id cue : cues) audio_cue_destroy(cue);
    audiolib_thread_step(40);
  }
};

void audiolib_play_voices(benchmark::State& state) {
  scene s;
  if (!s.ok) {
    state.SkipWithError(audio_last_error());
    return;
  }
  bench_side_by_side sides;
  double pass_seconds = 0.0;
  for (auto _ : state)
    sides.round(
        state, [&] { s.run_library(&pass_seconds); }, [&] { s.run_engine(); });
  sides.report(state);
  state.counters["voices"] = VOICES;
  state.counters["pass_us"] = pass_seconds * 1e6;
}

}  // namespace

BENCHMARK(audiolib_play_voices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
