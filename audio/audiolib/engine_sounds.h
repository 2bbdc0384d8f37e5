#pragma once
// Engine sounds: the table of engine-sound records (allocated once), the pool of playing
// engine-sound instances, and the hold timer that silences them for a while. A record's reference is
// its 16-bit id | (index + 1) << 16; an instance's handle is its index | generation << 16.
//
// The records come from "foley_engine.xtbl" (Table / Engine_Sound: "Name", "Loop_Foley" and an
// optional "Full_Intensity", 85 by default) or are added by name (full intensity 1). An instance
// plays the record's looping foley: its first driving value over the record's full intensity is its
// volume (clamped 0..1), its second its low-pass amount (clamped 0..1).
//
// MINIMAL: the audio subsystem: the vehicle engine sounds: a record is one looping foley driven by
// two values; the vehicles' engines (their layers over the speed, load and gear, the start and stop
// sounds) are not built, so only the wind plays through here.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "base/vector.h"

struct xml_node;

constexpr int ENGINE_SOUND_RECORDS_MAX = 256;
constexpr int ENGINE_SOUND_INSTANCES = 32;
constexpr int ENGINE_SOUND_NAME_SIZE = 32;
// The first driving value at which a table's record plays at full volume (the wind's intensity).
constexpr float ENGINE_SOUND_FULL_INTENSITY = 85.0f;

struct engine_sound_record {
  char name[ENGINE_SOUND_NAME_SIZE] = {};
  uint16_t id = 0;
  foley_id foley = -1;
  float full_intensity = 1.0f;
};

struct engine_sound_instance {
  bool used = false;
  uint16_t generation = 0;
  int32_t reference = -1;
  foley_instance_handle voice = -1;
  vector3 position, velocity;
  float values[2] = {1.0f, 0.0f};
};

// Allocates `count` records once; true again for the same count, false for another (or too many).
bool audiolib_engine_sound_table_alloc(int count);
// Adds a record; its reference, or -1 when the table is full or not allocated.
int32_t audiolib_engine_sound_add(const char* name, uint16_t id, foley_id foley);
// The reference of the named record (any case), -1 when none.
int32_t audiolib_engine_sound_find(const char* name);
// Reads "foley_engine.xtbl" from the tables folder once the foley data is loaded: the table is sized
// by its rows and each row is added with its foley (an unknown foley is named and the row kept with
// -1). 0; 0 for a missing file; -1 when the table does not read or a row is refused (the rows before
// it stay).
int audiolib_engine_sound_table_read();
int audiolib_engine_sound_table_read_parsed(const xml_node* table, const char* label);
// The reader's check for `zvktool xtbl check` (table_check_fn): every row's fields, without the
// foley data.
bool engine_sound_table_check(const xml_node* table, const char* label);
// The record of a reference: null below 0x10000, beyond the table, or when its id does not match.
engine_sound_record* audiolib_engine_sound_get(int32_t reference);
// The instance of a handle: null for a bad or stale handle or an unused record.
engine_sound_instance* audiolib_engine_sound_instance(int32_t handle);
// The hold timer: the engine sounds stay silent until now + ms (the library's time).
void audiolib_engine_sounds_hold(int32_t ms);
bool audiolib_engine_sounds_held();
// Empties the table, the instances and the hold (the library's start and stop).
void audiolib_engine_sounds_reset();

int32_t engine_sound_lookup(const char* name);
bool engine_sound_ref_valid(int32_t reference);
// Starts an instance of the record at the position; its handle, -1 when none can be had.
int32_t engine_sound_start(int32_t reference, const vector3& position, const vector3& velocity);
bool engine_sound_instance_valid(int32_t handle);
// Moves an instance (the wind follows the listener).
void engine_sound_set_position(int32_t handle, const vector3& position, const vector3& velocity);
void engine_sound_set_params(int32_t handle, float first, float second, float third, float fourth);
void engine_sound_stop(int32_t handle);
// Stops the engine sounds whose foley uses the bank.
void engine_sound_bank_drop(int bank_id);
// Stops every engine sound.
void engine_sound_stop_all();
// Stops every engine sound and removes their job.
void engine_sound_shutdown();
// The engine sounds' job: the instances follow their values and the hold.
bool audiolib_veh_engine_process(void* user, int64_t now_ms, int64_t elapsed_ms);
