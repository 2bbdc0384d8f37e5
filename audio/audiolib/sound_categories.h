#pragma once
// The sound categories: each foley's category with its volume and the fade towards its target,
// its instance count against the limit, the file's flags, attenuation kind and cone; and ducking,
// which lowers every category but the focused one. The foley loader lays the table over the
// library pool (one category per record of the file); the category job moves the volumes and the
// duck level on the audio thread. Everything here is under the category lock.

#include <cstdint>

struct voice_instance;

// Category flags.
constexpr uint8_t CATEGORY_DUCKED = 0x04;
constexpr uint8_t CATEGORY_FLAG_08 = 0x08;
constexpr uint8_t CATEGORY_FLAG_10 = 0x10;

constexpr float CATEGORY_CONE_ANGLE_DEFAULT = 90.0f;
constexpr float CATEGORY_CONE_VOLUME_DEFAULT = 0.8f;
// A category at or below this volume plays nothing new.
constexpr float CATEGORY_SILENT_VOLUME = 0.00001f;

struct audiolib_category {
  uint32_t name_crc = 0;
  int16_t index = 0;
  float cone_angle = CATEGORY_CONE_ANGLE_DEFAULT;
  float cone_volume = CATEGORY_CONE_VOLUME_DEFAULT;
  float volume = 1.0f;
  float target_volume = 1.0f;
  int64_t fade_end_ms = 0;  // 0: no fade
  uint8_t attenuation_kind = 0;
  uint8_t user_category = 4;
  uint8_t max_instances = 0;  // 0: no limit
  uint8_t live_count = 0;
  uint8_t flags = 0;
};

// Lays the table over `table` (count records, already filled by the foley loader); null forgets it.
void audiolib_categories_attach(audiolib_category* table, int count);
audiolib_category* audiolib_category_at(int index);
int audiolib_category_count();
// The index of a category by the CRC of its exact name (the name map), -1 when none.
int audiolib_category_find_crc(uint32_t name_crc);
int audiolib_category_find(const char* name);

// The category's volume now; with `apply_duck`, times the duck level when ducking is on, the
// category is ducked and user category 2 is above 0, unless the instance carries the no-duck mark
// (the instance's ducked mark records whether the duck was applied). -1 without categories, -100
// for a null `out`, -106 for a bad index.
int audiolib_category_get_volume_scaled(int category, float* out, bool apply_duck, voice_instance* instance);
// True when the live count was below the limit and was raised / was above 0 and was lowered.
bool audiolib_category_count_inc(int index);
bool audiolib_category_count_dec(int index);
bool audiolib_category_flag08(int index);
// The category exists and is at the silent volume.
bool audiolib_category_silent(int index);
bool audiolib_category_flag10(int index);
int audiolib_category_kind(int index);
// 90 and 0.8 for an index with bit 15 set or past the table.
void audiolib_category_cone(int index, float* angle, float* volume);

// A user category's volume reaches every category of it as its target (and as its volume when the
// user volume was 0: no fade from silence).
void audiolib_categories_user_volume(int user_category, float volume, float previous);
// Ducking back at its defaults: level 1.0, off, no focused category, the duck level and fade time
// of the foley settings.
void audiolib_ducking_reset();

// The duck level now (1.0 when not ducking).
float audiolib_duck_level();

// The category job of the audio thread: the duck level and every category volume step towards
// their targets.
bool audiolib_foley_cat_process(void* user, int64_t now_ms, int64_t elapsed_ms);
