#pragma once
// Engine sounds: the table of engine-sound records (allocated once), the pool of playing
// engine-sound instances, and the hold timer that silences them for a while. A record's reference is
// its 16-bit id | (index + 1) << 16; an instance's handle is its index | generation << 16.
//
// MINIMAL: the audio subsystem: the vehicle engine sounds: the records are added by name (the
// engine table is not read yet); a record plays one looping foley, its first driving value is the
// instance's volume and its second its pitch.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "base/vector.h"

constexpr int ENGINE_SOUND_RECORDS_MAX = 256;
constexpr int ENGINE_SOUND_INSTANCES = 32;
constexpr int ENGINE_SOUND_NAME_SIZE = 32;

struct engine_sound_record {
  char name[ENGINE_SOUND_NAME_SIZE] = {};
  uint16_t id = 0;
  foley_id foley = -1;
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
