#pragma once
// The audio engine's bank files from their parts (layouts in docs/formats.md, "Audio banks"):
// wave banks from 16-bit PCM (kept, or encoded to Ogg Vorbis) and Ogg files, sound banks of cues
// whose variations name a wave bank and a wave, global settings; their XML descriptions; 16-bit PCM
// WAV files. Refusals leave their reason in the thread's
// message (msg_set).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_bank_files.h"
#include "platform/audio/audio_vorbis.h"

struct audio_wave_input {
  std::string name;
  audio_pcm pcm;                // the samples (16-bit PCM waves and those to encode)
  std::vector<uint8_t> vorbis;  // an Ogg Vorbis stream as it is (its samples in `pcm` when known)
  bool encode_vorbis = false;   // `pcm` is encoded to Vorbis
  float quality = 0.4f;
  uint32_t loop_start = 0;
  uint32_t loop_length = 0;
};

struct audio_wave_bank_input {
  std::string name;
  bool streaming = false;
  std::vector<audio_wave_input> waves;
};

struct audio_variation_input {
  std::string wave_bank;
  uint32_t wave_index = 0;
  float weight = 1.0f;
};

struct audio_cue_input {
  std::string name;
  bool looping = false;
  bool pitch_control = false;
  float volume = 1.0f;
  std::vector<audio_variation_input> variations;
};

struct audio_sound_bank_input {
  std::string name;
  std::vector<audio_cue_input> cues;
};

// A wave bank file (".xwb_pc"). Names are stored as the CRC-32 of their exact text (crc_string).
bool audio_wave_bank_write(const audio_wave_bank_input& bank, std::vector<uint8_t>* out);
// A sound bank file (".xsb_pc").
bool audio_sound_bank_write(const audio_sound_bank_input& bank, std::vector<uint8_t>* out);
// A global settings file (".xgs_pc") of named values.
bool audio_settings_write(const std::vector<std::pair<std::string, float>>& variables, std::vector<uint8_t>* out);

// The descriptions (docs/formats.md, "Audio descriptions"). File names are taken beside the
// description. A sound bank description names the wave bank files its variations use; their waves
// are found by name in them.
bool audio_wave_desc_read(const std::string& desc_file, audio_wave_bank_input* out);
bool audio_sound_desc_read(const std::string& desc_file, audio_sound_bank_input* out);
bool audio_settings_desc_read(const std::string& desc_file, std::vector<std::pair<std::string, float>>* out);

// A sine of `frequency` Hz at `amplitude` (1: full scale) for `seconds`, the same in every channel
// (silence at 0 Hz): the tests', seeds' and benchmarks' waves.
audio_pcm audio_pcm_sine(double frequency, double seconds, double amplitude, int channels = 1, int rate = 48000);

// A 16-bit PCM WAV file of 1 or 2 channels.
bool audio_wav_read(const char* name, const uint8_t* data, size_t size, audio_pcm* out);
std::vector<uint8_t> audio_wav_write(const audio_pcm& pcm);
