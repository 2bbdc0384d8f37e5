#pragma once
// The audio library started for a test: on a stereo loopback with the mix kept, its thread stepped
// by the test, banks of synthesised waves written into a scratch folder and registered through the
// bank registry, and a small fixture foley data image made by the writer ("Music", "SFX", "SYSTEM"
// categories; foleys added by each test, the image built and loaded again for each). The library's
// own tests stand over it (audiolib_fixture.h); other folders' tests start one to hear their sounds.

#include <gtest/gtest.h>

#include <string>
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
#include "tools/foley_writer.h"

// The waves of the fixture's banks: cue i plays wave i, the first three loop.
enum audiolib_test_cue { CUE_TONE, CUE_LOW_TONE, CUE_HIGH_TONE, CUE_SHORT, CUE_SECOND };

// A category of the fixture's descriptions.
inline foley_desc_category audiolib_test_category(const char* name, uint8_t user_category) {
  foley_desc_category c;
  c.name = name;
  c.user_category = user_category;
  return c;
}

class audiolib_harness {
 public:
  // The library up with the fixture's banks and no foleys (the seeded random draws repeat).
  ~audiolib_harness() {
    if (started_) harness_stop();
  }
  void harness_start() {
    started_ = true;
    random_seed(1234);
    audiolib_tables_reset();
    start();
  }
  void harness_stop() {
    started_ = false;
    voice_set_state_observer(nullptr, nullptr);
    audiolib_shutdown();
    audiolib_tables_reset();
    cf_shutdown();
  }

  // The library started as the game starts it, over the fixture's folder: the foley data holds the
  // fixture's categories until the tests add foleys; the bank files are registered by name.
  void start() {
    audiolib_thread_set_stepped(true);
    pool_.reset();
    cf_init(files_.path.c_str());
    banks_ = audio_test_make_banks(
        {audio_test_wave("tone", audio_test_sine(440.0, 1.0)), audio_test_wave("low", audio_test_sine(220.0, 1.0)),
         audio_test_wave("high", audio_test_sine(880.0, 1.0)), audio_test_wave("short", audio_test_sine(440.0, 0.2)),
         audio_test_wave("second", audio_test_sine(330.0, 1.0))},
        false, {true, true, true, false, false});
    put_audio_file("test_waves.xwb_pc", banks_.waves);
    put_audio_file("test_sounds.xsb_pc", banks_.sounds);
    desc_ = foley_desc();
    desc_.categories = {audiolib_test_category("Music", 1), audiolib_test_category("SFX", 0),
                        audiolib_test_category("SYSTEM", 5)};
    put_audio_file("foley.aud_pc", foley_image_build(desc_));
    output_.mode = AUDIO_OUTPUT_LOOPBACK;
    output_.channels = 2;
    audiolib_settings settings;
    settings.memory_pool = &pool_;
    settings.output = &output_;
    ASSERT_EQ(audiolib_init(&settings), 0) << thread_scratch_text();
    voice_lock();
    mix_ = audio_test_mix();
    audio_engine_set_mix_tap(audio_test_tap, &mix_);
    voice_unlock();
    ASSERT_EQ(audiolib_bank_register("test_waves", "", &wave_bank_, BANK_TYPE_WAVE_MEMORY, -1, true, nullptr), 0)
        << thread_scratch_text();
    ASSERT_EQ(audiolib_bank_register("test_sounds", "", &sound_bank_, BANK_TYPE_SOUND, -1, true, nullptr), 0)
        << thread_scratch_text();
    reload();
    music_ = audiolib_category_find("Music");
    sfx_ = audiolib_category_find("SFX");
    system_ = audiolib_category_find("SYSTEM");
    run_ms(10);  // the mix's first frame is the library's time now
  }

  // A file of the audio folder ("audio/pc/" of the scratch folder).
  void put_audio_file(const std::string& relative, const std::vector<uint8_t>& bytes) {
    files_.folder.put("audio/pc/" + relative, std::string(bytes.begin(), bytes.end()));
  }

  // The fixture's image built and loaded again; each foley finds its banks in the registry by name.
  void reload() {
    audiolib_foley_unload();
    const std::vector<uint8_t> image = foley_image_build(desc_);
    ASSERT_EQ(audiolib_foley_load_image(image.data(), image.size(), 0, "fixture"), 0) << thread_scratch_text();
  }

  // A foley of the fixture's banks; `edit` changes its description before the image is made.
  template <typename edit_fn>
  foley_id add_foley(const char* name, int cue, edit_fn edit) {
    foley_desc_foley f;
    f.name = name;
    f.category = "SFX";
    f.sound_bank = "test_sounds";
    f.wave_bank = "test_waves";
    f.cue = static_cast<uint16_t>(cue);
    f.volume = 1.0f;
    f.group = 1;
    f.variation_lengths = {cue == CUE_SHORT ? 200u : 1000u};
    edit(f);
    desc_.foleys.push_back(f);
    reload();
    const foley_id id = audiolib_foley_lookup(name);
    EXPECT_NE(id, -1);
    return id;
  }
  foley_id add_foley(const char* name, int cue = CUE_TONE) {
    return add_foley(name, cue, [](foley_desc_foley&) {});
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

 protected:
  foley_desc desc_;
  audio_test_mix mix_;
  scratch_dir files_;
  audio_test_banks banks_;
  static_mempool pool_{32u << 20, "audiolib test"};
  audio_output_config output_;
  int sound_bank_ = -1;
  int wave_bank_ = -1;
  int music_ = -1, sfx_ = -1, system_ = -1;
  int unloading_ = -1;
  bool started_ = false;
};

// Default play parameters with flags.
inline sound_play_params audiolib_test_params(uint16_t flags = 0) {
  sound_play_params p;
  sound_play_params_init(&p);
  p.flags = flags;
  return p;
}
