// The WAV reader of the audio tool's inputs: any bytes read as a 16-bit PCM WAV file.
#include "platform/audio/audio_vorbis.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/audio_writer.h"

namespace {

void run(const uint8_t* data, size_t size) {
  audio_pcm pcm;
  audio_wav_read("fuzz.wav", data, size, &pcm);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(audio_wav_write(audio_pcm_sine(440.0, 0.05, 0.5)));
  out.push_back(audio_wav_write(audio_pcm_sine(880.0, 0.02, 0.25, 2, 22050)));
}

}  // namespace

ZVK_FUZZ_TARGET(wav_file, seeds, run, nullptr);
