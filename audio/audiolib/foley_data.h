#pragma once
// The foley table: every named sound of the game (a cue of a sound bank with its wave bank,
// volume, distance class, priority, limits and variations), read from "foley.aud_pc" into native
// records, with the persona voice data loaded into reserved slots of the same table at run time.
// The file's layout and the voice data's are in docs/formats.md ("Foley data", "Persona voice
// data"); every offset and count is checked against the bytes before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/audiolib/audiolib_types.h"

// The file.
constexpr uint32_t FOLEY_FILE_MAGIC = 0x20444651;     // "QFD "
constexpr uint32_t FOLEY_FILE_PLATFORM = 0x20204350;  // "PC  "
constexpr uint16_t FOLEY_FILE_VERSION_MAX = 6;
constexpr size_t FOLEY_FILE_HEADER_SIZE = 56;
constexpr size_t FOLEY_CATEGORY_RECORD_SIZE = 20;
constexpr size_t FOLEY_FILE_RECORD_SIZE = 228;
constexpr size_t FOLEY_VARIATION_ENTRY_SIZE = 24;
constexpr size_t FOLEY_VARIATIONS_OFFSET = 36;
// The voice data of a persona.
constexpr size_t VOICE_DATA_HEADER_SIZE = 16;
constexpr size_t VOICE_DATA_RECORD_SIZE = 48;

constexpr int AUDIOLIB_FOLEY_RECORD_VARIATIONS = 8;

// The flags byte of a file record (byte 33; byte 32 of a voice-data record).
constexpr uint8_t FOLEY_FILE_ALWAYS_AUDIBLE = 0x01;
constexpr uint8_t FOLEY_FILE_ALWAYS_2D = 0x02;
constexpr uint8_t FOLEY_FILE_VOICE_BIT2 = 0x04;
constexpr uint8_t FOLEY_FILE_VOICE_BIT3 = 0x08;
constexpr uint8_t FOLEY_FILE_PITCH_CONTROL = 0x10;
constexpr uint8_t FOLEY_FILE_STREAMING = 0x40;

// The table's layout: the file's N records, then (from the next multiple of 395 above N) 16
// general voice-data slots of 395 records and six named ones; the capacity is
// (N - N mod 395) + 8109.
constexpr int FOLEY_GENERAL_SLOT_SIZE = 395;
constexpr int FOLEY_GENERAL_SLOTS = 16;
constexpr int FOLEY_NAMED_SLOTS = 6;
constexpr int FOLEY_NAMED_SLOT_SIZES[FOLEY_NAMED_SLOTS] = {469, 345, 265, 210, 38, 47};
constexpr int FOLEY_TABLE_RESERVE = 8109;
constexpr int FOLEY_SLOT_NAME_SIZE = 32;

// Foley flags, first byte.
constexpr uint8_t FOLEY_STREAMING = 0x01;
constexpr uint8_t FOLEY_PITCH_CONTROL = 0x02;
constexpr uint8_t FOLEY_SKIPPED = 0x04;
constexpr uint8_t FOLEY_ALWAYS_AUDIBLE = 0x08;
constexpr uint8_t FOLEY_ALWAYS_2D = 0x10;
constexpr uint8_t FOLEY_VOICE_BIT2 = 0x20;
constexpr uint8_t FOLEY_VOICE_BIT3 = 0x40;
constexpr uint8_t FOLEY_LOOPING = 0x80;
// Second byte.
constexpr uint8_t FOLEY_HAS_FAR_VARIANT = 0x01;
constexpr uint8_t FOLEY_NO_DUCK = 0x02;
constexpr uint8_t FOLEY_LISTENER_HEIGHT = 0x04;
constexpr uint8_t FOLEY_IN_USE = 0x08;

struct audiolib_foley_record {
  uint32_t name_crc = 0;
  // One variation: its length in ms; two or more: the first of their entries in the variation pool.
  uint32_t variation_length = 0;
  int32_t cue_reference = -1;  // sound bank id | cue index << 16; -1 until resolved
  uint16_t cue_index = 0;
  int32_t sound_bank = -1;  // the library's bank ids (16 bits), -1 when none
  int32_t wave_bank = -1;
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
};

// Load codes besides 0 and AUDIOLIB_NOT_STARTED.
constexpr int FOLEY_LOAD_NO_MEMORY = -2;
constexpr int FOLEY_LOAD_MISSING = -3;
constexpr int FOLEY_LOAD_DAMAGED = -4;
// Voice-data codes.
constexpr int VOICE_DATA_NO_SLOT = -15;
constexpr int VOICE_DATA_SHORT = -69;
constexpr int VOICE_DATA_NAME_TAKEN = -99;
constexpr int VOICE_DATA_NO_BANK = -112;

// Reads "foley.aud_pc" from the audio folder through the file layer; with `flag` 1 a file whose
// word at 48 is not 0 is refused. 0, -3 when it is missing or empty, else the image's codes.
int audiolib_foley_load(int flag);
// The foley data from a buffer (`label` names it in messages): 0; -4 for a file that disagrees with
// itself or its size (one message naming the field); -2 when the library's pool cannot hold the
// table (or holds one of other sizes). Everything is checked before anything is allocated, so a
// refused image leaves the table as it was.
int audiolib_foley_load_image(const uint8_t* data, size_t size, int flag, const char* label);
// The checks of the image loader alone (nothing is loaded): 0, or -4 with the field named.
int audiolib_foley_image_check(const uint8_t* data, size_t size, int flag, const char* label);
// Forgets the table, the categories and the name map (their memory is the library pool's); the
// table answers nothing afterwards.
void audiolib_foley_unload();
// The foley names (their CRCs) of the foley data file at `path` (a file-layer name), appended in
// file order; false when the file is missing or does not read as the loader would read it. The
// tables' reference check reads it so.
bool audiolib_foley_names_read(const char* path, std::vector<uint32_t>* crcs);
bool audiolib_foley_loaded();
// The table's size and the file's record count.
int audiolib_foley_capacity();
int audiolib_foley_file_count();

// The record of an id, or null: the index below the capacity (at or past the file's records,
// inside a slot in use), the record in use and its tag matching.
audiolib_foley_record* audiolib_foley_get(foley_id id);
// The id under the name's CRC in the name map, -1 when none.
foley_id audiolib_foley_find_crc(uint32_t name_crc);
// The id of a name (the CRC of its exact text), -1 when none.
foley_id audiolib_foley_lookup(const char* name);
// The length in ms of one of the record's variations; 0 past its count.
uint32_t audiolib_foley_variation_length(const audiolib_foley_record& record, int variation);

// A persona's voice data (the body of its stream file): -1 when the library or the table is not
// up, -100 for null arguments or size 0, -69 when the data is shorter than its header says, -112
// when the group's wave bank is unknown or loaded at boot; then as audiolib_voice_data_place.
int audiolib_voice_data_load(const char* persona, const uint8_t* data, size_t size);
// The records into the persona's slot (chosen by its name): 0; -15 when no slot takes them (the
// slot stays free); -99 when a record's name is taken (what was placed is taken back); -100 and
// -69 as above.
int audiolib_voice_data_place(const char* persona, const uint8_t* data, size_t size);
// The voice data's record count after its header is checked against the size, or -100 / -69.
int audiolib_voice_data_count(const uint8_t* data, size_t size, const char* persona);
// Frees the persona's slot and removes its names from the name map; -15 when no slot holds it.
int audiolib_voice_data_unload(const char* persona);
// The first table index of the persona's slot (for the tests and the tool), -1 when none holds it.
int audiolib_voice_data_slot_start(const char* persona);
