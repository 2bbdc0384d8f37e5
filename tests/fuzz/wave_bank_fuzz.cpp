// The audio engine's wave bank reader: the table, then every wave's samples as the engine decodes
// an in-memory bank (16-bit PCM copied, Ogg Vorbis through libvorbisfile).
#include <cmath>

#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_vorbis.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/audio_writer.h"

namespace {

// The input is taken as a whole bank in memory: its table is parsed first, and only then is each
// wave decoded from the same bytes. A table end of 0 or a failed parse stops before any decoding.
// The seeds are written banks, one streaming and one not, each with a PCM and a Vorbis wave.
void run(const uint8_t* data, size_t size) {
  const size_t table_end = audio_wave_bank_table_end("fuzz.xwb_pc", data, size, size);
  audio_wave_bank_image bank;
  if (table_end == 0 || !audio_wave_bank_parse("fuzz.xwb_pc", data, size, size, &bank)) return;
  for (uint32_t i = 0; i < bank.waves.size(); ++i) {
    audio_pcm pcm;
    audio_wave_decode("fuzz.xwb_pc", i, bank.waves[i], data, &pcm);
  }
}

audio_pcm tone(double frequency, int frames, int channels) {
  // Frames become seconds at 22050 Hz: 600 frames last about 0.027 s.
  return audio_pcm_sine(frequency, frames / 22050.0, 8000.0 / 32767.0, channels, 22050);
}

void seeds(fuzz_seed_list& out) {
  for (bool streaming : {false, true}) {
    audio_wave_bank_input bank;
    bank.name = "fuzz_waves";
    bank.streaming = streaming;
    audio_wave_input pcm;
    pcm.name = "pcm";
    pcm.pcm = tone(440.0, 600, 1);
    // The loop runs from 100 to 300, inside the tone's 600 frames.
    pcm.loop_start = 100;
    pcm.loop_length = 200;
    audio_wave_input vorbis;
    vorbis.name = "vorbis";
    vorbis.pcm = tone(660.0, 2000, 2);
    vorbis.encode_vorbis = true;
    vorbis.quality = 0.0f;
    bank.waves = {pcm, vorbis};
    std::vector<uint8_t> bytes;
    if (audio_wave_bank_write(bank, &bytes)) out.push_back(bytes);
  }
}

}  // namespace

ZVK_FUZZ_TARGET(wave_bank, seeds, run, nullptr);
