#pragma once
// The audio library's tests: the library started on a stereo loopback with the mix kept, its
// thread stepped by the test, banks of synthesised waves written into a scratch folder and
// registered through the bank registry, and a small fixture foley table
// ("Music", "SFX", "SYSTEM" categories; foleys added by each test).

#include <gtest/gtest.h>

#include <vector>

#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_foley_table.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/voice_layer.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/hash.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "tests/base/scratch_dir.h"
#include "tests/platform/audio/audio_fixture.h"

// The waves of the fixture's banks: cue i plays wave i, the first three loop.
enum audiolib_test_cue { CUE_TONE, CUE_LOW_TONE, CUE_HIGH_TONE, CUE_SHORT };

class audiolib_test : public testing::Test {
 protected:
  void SetUp() override {
    random_seed(1234);
    audiolib_tables_reset();
    start();
  }
  void TearDown() override {
    voice_set_state_observer(nullptr, nullptr);
    audiolib_stop();
    audiolib_tables_reset();
    cf_shutdown();
  }

  void start() {
    audiolib_start_params params;
    params.engine.output.mode = AUDIO_OUTPUT_LOOPBACK;
    params.engine.output.channels = 2;
    ASSERT_EQ(audiolib_start(params), 0);
    voice_lock();
    mix_ = audio_test_mix();
    audio_engine_set_mix_tap(audio_test_tap, &mix_);
    voice_unlock();
    start_banks();
    audiolib_category music, sfx, system;
    music.user_category = 1;
    sfx.user_category = 0;
    system.user_category = 5;
    music_ = audiolib_category_add("Music", music);
    sfx_ = audiolib_category_add("SFX", sfx);
    system_ = audiolib_category_add("SYSTEM", system);
    run_ms(10);  // the mix's first frame is the library's time now
  }

  // The fixture's bank files, written into the scratch folder's audio folder, registered and loaded
  // into the fixture's pool.
  void start_banks() {
    pool_.reset();
    cf_init(files_.path.c_str());
    audiolib_settings settings;
    settings.memory_pool = &pool_;
    audiolib_settings_apply(settings);
    banks_ = audio_test_make_banks(
        {audio_test_wave("tone", audio_test_sine(440.0, 1.0)), audio_test_wave("low", audio_test_sine(220.0, 1.0)),
         audio_test_wave("high", audio_test_sine(880.0, 1.0)), audio_test_wave("short", audio_test_sine(440.0, 0.2))},
        false, {true, true, true, false});
    put_audio_file("test_waves.xwb_pc", banks_.waves);
    put_audio_file("test_sounds.xsb_pc", banks_.sounds);
    ASSERT_EQ(audiolib_bank_register("test_waves", "", &wave_bank_, BANK_TYPE_WAVE_MEMORY, -1, true, nullptr), 0)
        << thread_scratch_text();
    ASSERT_EQ(audiolib_bank_register("test_sounds", "", &sound_bank_, BANK_TYPE_SOUND, -1, true, nullptr), 0)
        << thread_scratch_text();
  }

  // A file of the audio folder ("audio/pc/" of the scratch folder).
  void put_audio_file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    files_.folder.put("audio/pc/" + relative, std::string(bytes.begin(), bytes.end()));
  }

  // A foley of the fixture's banks; `edit` changes the record before it is added.
  template <typename edit_fn>
  foley_id add_foley(const char* name, int cue, edit_fn edit) {
    audiolib_foley_record r;
    r.name_crc = crc_string(name, 0);
    r.cue_index = static_cast<uint16_t>(cue);
    r.sound_bank = static_cast<int16_t>(sound_bank_);
    r.wave_bank = static_cast<int16_t>(wave_bank_);
    r.category = static_cast<int16_t>(sfx_);
    r.volume_percent = 100;
    r.group = 1;
    r.variation_lengths[0] = cue == CUE_SHORT ? 200 : 1000;
    edit(r);
    const foley_id id = audiolib_foley_add(r);
    EXPECT_NE(id, -1);
    return id;
  }
  foley_id add_foley(const char* name, int cue = CUE_TONE) {
    return add_foley(name, cue, [](audiolib_foley_record&) {});
  }

  // The library's passes for `ms` of its time.
  void run_ms(int ms) { audiolib_thread_step(ms); }

  // The mix's frame of the library's time now (between passes).
  size_t frame_now() const { return mix_.frames(); }

  // The RMS of the left channel over the 10 ms block that starts at `frame`.
  double block_level(size_t frame) const {
    return audio_rms(mix_.samples, mix_.channels, 0, frame, frame + AUDIO_BLOCK_FRAMES);
  }

  // The first block at or after `from` whose level is above `threshold`, as ms after `from`; -1.
  int onset_ms(size_t from, double threshold = 0.01) const {
    for (size_t f = from; f + AUDIO_BLOCK_FRAMES <= mix_.frames(); f += AUDIO_BLOCK_FRAMES / 10)
      if (block_level(f) > threshold) return static_cast<int>((f - from) / 48);
    return -1;
  }

  audio_test_mix mix_;
  scratch_dir files_;
  audio_test_banks banks_;
  std::vector<uint8_t> pool_bytes_ = std::vector<uint8_t>(8u << 20);
  static_mempool_base pool_{pool_bytes_.data(), pool_bytes_.size(), "audiolib test"};
  int sound_bank_ = -1;
  int wave_bank_ = -1;
  int music_ = -1, sfx_ = -1, system_ = -1;
  int unloading_ = -1;
};

// Default play parameters with flags.
inline sound_play_params audiolib_test_params(uint16_t flags = 0) {
  sound_play_params p;
  sound_play_params_init(&p);
  p.flags = flags;
  return p;
}
