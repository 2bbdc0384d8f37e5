// The audio descriptions of the data tool (`zvktool audio wave|bank|settings create`, `zvktool foley
// create`, `zvktool foley voicedata create`): one input is a description and a wave file beside it
// (fuzz_join); the description is read by each reader (the one its root names goes on), and what a
// reader accepts is written as the file it describes.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/audio_writer.h"
#include "tools/foley_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::vector<fuzz_input> parts = fuzz_split(data, size, 2);
  // The wave files the demo's descriptions name, all over the one wave given.
  for (const char* wave : {"footstep_concrete.wav", "footstep_grass.wav", "gunshot.wav", "rocket_launch.wav",
                           "explosion.wav", "ui_select.wav", "ui_back.wav", "horn.wav", "tone.wav"})
    if (fuzz_put_file(wave, parts[1].data(), parts[1].size()).empty()) return;
  const std::string desc = fuzz_put_file("desc.xml", parts[0].data(), parts[0].size());
  if (desc.empty()) return;
  std::vector<uint8_t> bytes;
  audio_wave_bank_input waves;
  if (audio_wave_desc_read(desc, &waves)) audio_wave_bank_write(waves, &bytes);
  audio_sound_bank_input sounds;
  if (audio_sound_desc_read(desc, &sounds)) audio_sound_bank_write(sounds, &bytes);
  std::vector<std::pair<std::string, float>> variables;
  audio_settings_desc_read(desc, &variables);
  foley_desc foleys;
  if (foley_desc_read(desc, &foleys)) bytes = foley_image_build(foleys);
  std::vector<voice_desc_record> records;
  if (voice_desc_read(desc, &records)) bytes = voice_data_build(records);
}

void seeds(fuzz_seed_list& out) {
  const std::vector<uint8_t> wave = audio_wav_write(audio_pcm_sine(440.0, 0.05, 0.5, 1));
  const fuzz_input wav(wave.begin(), wave.end());
  for (const char* desc : {"content/audio/zvk_sfx_waves.xml", "content/audio/zvk_sfx_sounds.xml",
                           "content/audio/zvk_global.xml", "content/audio/foley.xml"}) {
    const fuzz_input text = fuzz_source_file(desc);
    if (!text.empty()) out.push_back(fuzz_join({text, wav}));
  }
  out.push_back(fuzz_join({fuzz_bytes("<wave_bank><name>w</name><wave><name>t</name><file>tone.wav</file>"
                                      "<encoding>vorbis</encoding><loop_start>9</loop_start></wave></wave_bank>"),
                           wav}));
  out.push_back(fuzz_join({fuzz_bytes("<voice_data><record><name>line</name><category>VOICE</category>"
                                      "<wave_bank>w</wave_bank><length>120</length><flag>streaming</flag>"
                                      "</record><record><name></name></record></voice_data>"),
                           wav}));
  out.push_back(fuzz_join({fuzz_bytes("<foley_data><version>7</version><category><name>S</name><kind>300</kind>"
                                      "</category><foley><name>f</name><lengths>1 2 3 4 5 6 7 8 9</lengths>"
                                      "</foley></foley_data>"),
                           wav}));
}

}  // namespace

ZVK_FUZZ_TARGET(audio_desc, seeds, run, nullptr);
