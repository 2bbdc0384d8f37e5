#pragma once
// The sound categories: each foley's category with its volume and the fade towards its target,
// its instance count against the limit, the file's flags, attenuation kind and cone; and ducking,
// which lowers every category but the focused one.
//
// MINIMAL: the audio subsystem: the categories are filled through audiolib_category_add (by the
// library's tests until the foley data is read), keep their volume at 1.0, and nothing ducks.

#include <cstdint>

constexpr int AUDIOLIB_CATEGORY_CAPACITY = 64;

// Category flags.
constexpr uint8_t CATEGORY_DUCKED = 0x04;
constexpr uint8_t CATEGORY_FLAG_08 = 0x08;
constexpr uint8_t CATEGORY_FLAG_10 = 0x10;

struct audiolib_category {
  uint32_t name_crc = 0;
  float cone_angle = 90.0f;
  float cone_volume = 0.8f;
  float volume = 1.0f;
  float target_volume = 1.0f;
  uint8_t attenuation_kind = 0;
  uint8_t user_category = 4;
  uint8_t max_instances = 0;  // 0: no limit
  uint8_t live_count = 0;
  uint8_t flags = 0;
};

void audiolib_categories_reset();
// Adds a category under the CRC of its exact name; its index, or -1 when full.
int audiolib_category_add(const char* name, const audiolib_category& category);
audiolib_category* audiolib_category_at(int index);
int audiolib_category_count();
// The index of the category with the name's CRC, -1 when none.
int audiolib_category_find_crc(uint32_t name_crc);
// True when the live count was below the limit and was raised / was above 0 and was lowered.
bool audiolib_category_count_inc(int index);
bool audiolib_category_count_dec(int index);
