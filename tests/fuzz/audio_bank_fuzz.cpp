// The audio engine's sound bank and global settings readers: every input is read as both.
#include "platform/audio/audio_bank_files.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/audio_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  audio_sound_bank_image bank;
  if (audio_sound_bank_parse("fuzz.xsb_pc", data, size, &bank)) {
    // Every variation a cue names lies inside the table the reader made (the sanitizer sees a read past it).
    volatile float weights = 0.0f;
    for (const audio_cue_record& c : bank.cues)
      for (uint32_t i = 0; i < c.variation_count; ++i)
        weights = weights + bank.variations[c.first_variation + i].weight;
  }
  audio_settings_image settings;
  audio_settings_parse("fuzz.xgs_pc", data, size, &settings);
}

void seeds(fuzz_seed_list& out) {
  audio_sound_bank_input bank;
  bank.name = "fuzz_sounds";
  for (int i = 0; i < 3; ++i) {
    audio_cue_input cue;
    cue.name = "cue" + std::to_string(i);
    cue.looping = i == 1;
    cue.pitch_control = i == 2;
    cue.volume = 0.5f + static_cast<float>(i);
    for (int v = 0; v <= i; ++v)
      cue.variations.push_back({"fuzz_waves", static_cast<uint32_t>(v), 1.0f + static_cast<float>(v)});
    bank.cues.push_back(cue);
  }
  std::vector<uint8_t> bytes;
  if (audio_sound_bank_write(bank, &bytes)) out.push_back(bytes);
  if (audio_settings_write({{"SpeedOfSound", 343.0f}, {"Reverb", 0.25f}}, &bytes)) out.push_back(bytes);
}

}  // namespace

ZVK_FUZZ_TARGET(audio_bank, seeds, run, nullptr);
