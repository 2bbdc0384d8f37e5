#pragma once
// The engine's bank files, read into native records: sound banks (".xsb_pc": cues and their
// variations), wave banks (".xwb_pc": the table of waves and their data) and global settings
// (".xgs_pc": named global variables). The layouts are in docs/formats.md ("Audio banks"). Every
// count, offset, size, encoding, rate and channel count is checked against the file before anything
// uses it; a damaged file is refused with its name and the reason (audio_last_error).

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t AUDIO_SOUND_BANK_MAGIC = 0x4253585a;  // "ZXSB"
constexpr uint32_t AUDIO_WAVE_BANK_MAGIC = 0x4257585a;   // "ZXWB"
constexpr uint32_t AUDIO_SETTINGS_MAGIC = 0x5347585a;    // "ZXGS"
constexpr uint32_t AUDIO_BANK_VERSION = 1;

constexpr size_t AUDIO_SOUND_BANK_HEADER_SIZE = 32;
constexpr size_t AUDIO_CUE_RECORD_SIZE = 16;
constexpr size_t AUDIO_VARIATION_RECORD_SIZE = 12;
constexpr size_t AUDIO_WAVE_BANK_HEADER_SIZE = 32;
constexpr size_t AUDIO_WAVE_RECORD_SIZE = 32;
constexpr size_t AUDIO_SETTINGS_HEADER_SIZE = 16;
constexpr size_t AUDIO_VARIABLE_RECORD_SIZE = 36;
constexpr size_t AUDIO_VARIABLE_NAME_SIZE = 32;

// The data of every wave starts at a multiple of this (a streaming bank reads whole packets).
constexpr uint32_t AUDIO_WAVE_ALIGNMENT = 2048;

constexpr uint32_t AUDIO_BANK_CUE_MAX = 4096;
constexpr uint32_t AUDIO_CUE_VARIATION_MAX = 64;
constexpr uint32_t AUDIO_BANK_VARIATION_MAX = 65536;
constexpr uint32_t AUDIO_BANK_WAVE_MAX = 4096;
constexpr uint32_t AUDIO_SETTINGS_VARIABLE_MAX = 256;
constexpr uint32_t AUDIO_RATE_MIN = 8000;
constexpr uint32_t AUDIO_RATE_MAX = 192000;
constexpr float AUDIO_CUE_VOLUME_MAX = 16.0f;

// Cue flags.
constexpr uint16_t AUDIO_CUE_LOOPING = 1;
constexpr uint16_t AUDIO_CUE_PITCH_CONTROL = 2;
constexpr uint16_t AUDIO_CUE_KNOWN_FLAGS = AUDIO_CUE_LOOPING | AUDIO_CUE_PITCH_CONTROL;

// Wave bank flags.
constexpr uint32_t AUDIO_WAVE_BANK_STREAMING = 1;

enum audio_wave_encoding : uint16_t { AUDIO_WAVE_PCM16 = 0, AUDIO_WAVE_VORBIS = 1 };

struct audio_variation_record {
  uint32_t wave_bank_crc = 0;  // the CRC-32 of the wave bank's name
  uint32_t wave_index = 0;
  float weight = 1.0f;  // chance among the cue's variations, relative to their sum
};

struct audio_cue_record {
  uint32_t name_crc = 0;
  uint16_t flags = 0;
  float volume = 1.0f;
  uint32_t first_variation = 0;  // into audio_sound_bank_image::variations
  uint32_t variation_count = 0;
};

struct audio_sound_bank_image {
  uint32_t name_crc = 0;
  std::vector<audio_cue_record> cues;
  std::vector<audio_variation_record> variations;
};

struct audio_wave_record {
  uint32_t name_crc = 0;
  uint16_t encoding = AUDIO_WAVE_PCM16;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint32_t length = 0;  // sample frames
  uint32_t loop_start = 0;
  uint32_t loop_length = 0;  // 0: the loop is the whole wave
  uint32_t data_offset = 0;  // from the start of the file
  uint32_t data_size = 0;
};

struct audio_wave_bank_image {
  uint32_t name_crc = 0;
  uint32_t flags = 0;
  std::vector<audio_wave_record> waves;
};

struct audio_global_variable {
  char name[AUDIO_VARIABLE_NAME_SIZE] = {};
  float value = 0.0f;
};

struct audio_settings_image {
  std::vector<audio_global_variable> variables;
};

// A sound bank image whole. Variations are checked against the bank only: the wave banks they
// name are found when a cue is prepared.
bool audio_sound_bank_parse(const char* name, const uint8_t* data, size_t size, audio_sound_bank_image* out);

// The bytes a wave bank's header and table take (header first, then the table), from its first
// AUDIO_WAVE_BANK_HEADER_SIZE bytes; 0 with a reason when the header is damaged. A streaming bank
// reads this much before the table.
size_t audio_wave_bank_table_end(const char* name, const uint8_t* header, size_t size, uint64_t file_size);
// A wave bank from its first `size` bytes (at least the header and table) of a file of `file_size`
// bytes: every wave's data must lie inside the file. The wave data is not decoded here.
bool audio_wave_bank_parse(const char* name, const uint8_t* data, size_t size, uint64_t file_size,
                           audio_wave_bank_image* out);

bool audio_settings_parse(const char* name, const uint8_t* data, size_t size, audio_settings_image* out);

struct audio_pcm;
// Wave `index`'s samples from the image of its whole bank (`data`, already parsed into `wave`):
// 16-bit PCM copied, Vorbis decoded. False with a reason when the Vorbis stream does not decode or
// does not hold the channels, rate and length its table entry says.
bool audio_wave_decode(const char* name, uint32_t index, const audio_wave_record& wave, const uint8_t* data,
                       audio_pcm* out);

// The wave's length in milliseconds (rounded down).
uint32_t audio_wave_length_ms(const audio_wave_record& wave);
const char* audio_wave_encoding_name(uint16_t encoding);
