#pragma once
// The foley data ("foley.aud_pc") and a persona's voice data (".qfdvp_pc") from their parts, their
// XML descriptions, and what a file holds for listing. Layouts and descriptions: docs/formats.md
// ("Foley data", "Persona voice data"). Names are stored as the CRC-32 of their exact text
// (crc_string). Refusals leave their reason in the thread's message (msg_set).

#include <cstdint>
#include <string>
#include <vector>

struct foley_desc_category {
  std::string name;
  float cone_angle = 90.0f;
  float cone_volume = 0.8f;
  uint8_t instance_limit = 0;
  uint8_t kind = 0;  // the file's byte: 1 gives attenuation kind 1, 3 gives 2, others 0
  uint8_t user_category = 4;
  uint8_t flags = 0;  // bit 0 and bit 1
};

// What a foley of the foley data and a record of a persona's voice data both give.
struct foley_desc_fields {
  std::string name;
  std::string category;
  std::string sound_bank;
  std::string wave_bank;
  float volume = 1.0f;
  uint16_t cue = 0;
  uint8_t priority = 4;
  uint8_t distance_class = 0;
  uint8_t instance_limit = 0;
  uint8_t skip_chance = 0;
  bool looping = false;
  uint8_t group = 0;
  uint8_t flags = 0;  // FOLEY_FILE_* (audio/audiolib/foley_data.h)
};

struct foley_desc_foley : foley_desc_fields {
  std::vector<uint32_t> variation_lengths;  // ms, at most 8
};

struct foley_desc {
  uint16_t version = 6;
  std::vector<foley_desc_category> categories;
  std::vector<foley_desc_foley> foleys;
};

// The file's bytes (no check of the parts beyond what the layout can hold: a foley with more than 8
// variations keeps its first 8).
std::vector<uint8_t> foley_image_build(const foley_desc& desc);

struct voice_desc_record : foley_desc_fields {
  uint16_t length_ms = 0;
};

std::vector<uint8_t> voice_data_build(const std::vector<voice_desc_record>& records);

// The descriptions. A foley description whose root has a <banks> folder takes each foley's
// variation lengths from its sound bank's cue and its wave bank in that folder (beside the
// description), unless the foley lists its own.
bool foley_desc_read(const std::string& desc_file, foley_desc* out);
bool voice_desc_read(const std::string& desc_file, std::vector<voice_desc_record>* out);
// The lengths of a cue's variations from the bank files "SOUND_BANK.xsb_pc" and "WAVE_BANK.xwb_pc" in
// `folder` (every variation of the cue must name that wave bank).
bool foley_variation_lengths(const std::string& folder, const std::string& sound_bank, const std::string& wave_bank,
                             uint16_t cue, std::vector<uint32_t>* out);

// What a file holds, as the tool lists it (the names' CRCs; the reader checks the layout as the
// game's loader does).
struct foley_list_category {
  uint32_t name_crc = 0;
  float cone_angle = 0.0f, cone_volume = 0.0f;
  uint8_t instance_limit = 0, kind = 0, user_category = 0, flags = 0;
};
struct foley_list_foley {
  uint32_t name_crc = 0, category_crc = 0, sound_bank_crc = 0, wave_bank_crc = 0;
  float volume = 0.0f;
  uint16_t cue = 0;
  uint8_t priority = 0, distance_class = 0, instance_limit = 0, skip_chance = 0, looping = 0, group = 0, flags = 0;
  std::vector<uint32_t> variation_lengths;
};
struct foley_list {
  uint16_t version = 0;
  uint32_t file_size = 0;
  std::vector<foley_list_category> categories;
  std::vector<foley_list_foley> foleys;
};
bool foley_image_read(const char* name, const uint8_t* data, size_t size, foley_list* out);
bool voice_data_read(const char* name, const uint8_t* data, size_t size, std::vector<foley_list_foley>* out);
