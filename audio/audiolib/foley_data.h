#pragma once
// The foley table: every named sound of the game (a cue of a sound bank with its wave bank,
// volume, distance class, priority, limits and variations), read from "foley.aud_pc".
//
// MINIMAL: the audio subsystem: the foley data file, its name map and voice-data slots are not
// read yet; the records are filled through audiolib_foley_add (by the library's tests until the
// loader lands).

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"

constexpr int AUDIOLIB_FOLEY_CAPACITY = 1024;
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

// Empties the table.
void audiolib_foley_table_reset();

// Adds a record in the next free slot (marked in use, its tag advanced); its id, or -1 when full.
foley_id audiolib_foley_add(const audiolib_foley_record& record);
// The record of an id, or null: the index inside the table, the slot in use, the tag matching.
audiolib_foley_record* audiolib_foley_get(foley_id id);
// The id of the record with the name's CRC, -1 when none.
foley_id audiolib_foley_find_crc(uint32_t name_crc);
