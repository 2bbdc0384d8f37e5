#pragma once
// The foley table, the sound categories, the bank records and the foley settings that the play
// operation and the voice layer read.
//
// MINIMAL: the audio subsystem: the library's start-up, tables and banks: the foley data file,
// its name map and voice-data slots, the category fades and ducking, the bank tables and their job,
// and the foley settings file are not read yet; the records are filled through the add calls below
// (by the library's tests until the loader lands), the categories keep their volume at 1.0, and a
// bank's state is the one it was added with.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"

constexpr int AUDIOLIB_FOLEY_CAPACITY = 1024;
constexpr int AUDIOLIB_CATEGORY_CAPACITY = 64;
constexpr int AUDIOLIB_BANK_CAPACITY = 252;
constexpr int AUDIOLIB_DISTANCE_CLASSES = 16;
constexpr int AUDIOLIB_FOLEY_RECORD_VARIATIONS = 8;

// Foley flags, first byte.
constexpr uint8_t FOLEY_STREAMING = 0x01;
constexpr uint8_t FOLEY_PITCH_CONTROL = 0x02;
constexpr uint8_t FOLEY_SKIPPED = 0x04;
constexpr uint8_t FOLEY_ALWAYS_AUDIBLE = 0x08;
constexpr uint8_t FOLEY_ALWAYS_2D = 0x10;
constexpr uint8_t FOLEY_LOOPING = 0x80;
// Second byte.
constexpr uint8_t FOLEY_HAS_FAR_VARIANT = 0x01;
constexpr uint8_t FOLEY_NO_DUCK = 0x02;
constexpr uint8_t FOLEY_LISTENER_HEIGHT = 0x04;
constexpr uint8_t FOLEY_IN_USE = 0x08;

// Category flags.
constexpr uint8_t CATEGORY_FLAG_08 = 0x08;
constexpr uint8_t CATEGORY_FLAG_10 = 0x10;

struct audiolib_foley_record {
  uint32_t name_crc = 0;
  int32_t cue_reference = -1;  // sound bank id | cue index << 16; -1 until resolved
  uint16_t cue_index = 0;
  int16_t sound_bank = -1;  // the library's bank ids
  int16_t wave_bank = -1;
  int16_t category = -1;
  uint8_t volume_percent = 80;
  uint8_t distance_class = 0;
  uint8_t skip_chance = 0;
  uint8_t priority = 4;       // 0..11
  uint8_t max_instances = 0;  // 0..15, 0: no limit
  uint8_t live_count = 0;     // 4 bits
  uint8_t variation_count = 1;
  uint8_t group = 0;  // 0..15
  uint8_t flags = 0;
  uint8_t flags2 = 0;
  uint16_t tag = 0;
  // MINIMAL: the audio subsystem: the foley settings' far-variant table: the far variant is kept on the record.
  foley_id far_variant = -1;
  uint32_t variation_lengths[AUDIOLIB_FOLEY_RECORD_VARIATIONS] = {};
};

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

// A bank's place among the bank lists.
enum audiolib_bank_state { BANK_NEW, BANK_LOADING, BANK_READY, BANK_UNLOADING, BANK_FAILED };

struct audiolib_bank {
  bool used = false;
  uint8_t generation = 0;
  audiolib_bank_state state = BANK_NEW;
  int engine_bank = -1;  // the platform engine's sound bank (or wave bank) handle
};

// One row of the category distance table: the pair and its alternate.
struct audiolib_distance_class {
  float min_distance = 5.0f, max_distance = 100.0f;
  float alternate_min = 5.0f, alternate_max = 100.0f;
};

struct audiolib_foley_settings {
  float speed_of_sound = 343.5f;
  float default_min_distance = 5.0f;
  float default_max_distance = 100.0f;
  float default_volume = 0.8f;
  int32_t default_stop_fade_ms = 500;
  float listener_height_offset = 0.0f;
  audiolib_distance_class distances[AUDIOLIB_DISTANCE_CLASSES];
};

// Empties the tables and restores the default settings.
void audiolib_foley_table_reset();
audiolib_foley_settings& audiolib_foley_settings_get();

// Adds a record in the next free slot (marked in use, its tag advanced); its id, or -1 when full.
foley_id audiolib_foley_add(const audiolib_foley_record& record);
// The record of an id, or null: the index inside the table, the slot in use, the tag matching.
audiolib_foley_record* audiolib_foley_get(foley_id id);
// The id of the record with the name's CRC, -1 when none.
foley_id audiolib_foley_find_crc(uint32_t name_crc);

// Adds a category under the CRC of its exact name; its index, or -1 when full.
int audiolib_category_add(const char* name, const audiolib_category& category);
audiolib_category* audiolib_category_at(int index);
int audiolib_category_count();
// The index of the category with the name's CRC, -1 when none.
int audiolib_category_find_crc(uint32_t name_crc);
// True when the live count was below the limit and was raised / was above 0 and was lowered.
bool audiolib_category_count_inc(int index);
bool audiolib_category_count_dec(int index);

// Adds a bank record over an engine bank in a state; its id (index | generation << 8), or -1.
int audiolib_bank_add(int engine_bank, audiolib_bank_state state);
audiolib_bank* audiolib_bank_get(int bank_id);
void audiolib_bank_set_state(int bank_id, audiolib_bank_state state);
