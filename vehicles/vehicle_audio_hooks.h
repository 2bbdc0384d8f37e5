#pragma once
// What vehicles/ asks of the audio: sound ids by name for the vehicle tables, the foley sounds
// (engine start and stop, impacts, scrapes, tyres, landings, pass-bys) and the engine loop. The
// audio's installer in game/ fills the table (the foley lookup and the foley sounds); the engine
// loop keeps its recording stand-ins, which tests read.

#include <cstdint>

#include "base/vector.h"

struct vehicle_audio_hooks {
  // The foley id of a name: 0 and the id, else non-zero with -1 (unknown, empty or null name).
  int (*foley_get_id)(const char* name, int* id);
  // ---- foley sounds: an instance, or -1 ----
  // Plays the foley at the position, or heard everywhere when the position is null.
  int (*foley_play)(int foley, const vector3* position);
  void (*foley_set_volume)(int instance, float volume, int32_t ramp_ms);
  void (*foley_set_position)(int instance, const vector3& position);
  // Lets a playing sound end by itself (its tail plays at the position).
  void (*foley_release)(int instance, const vector3& position);
  void (*foley_stop)(int instance, int32_t fade_ms);
  bool (*foley_playing)(int instance);
  // Releases an attack-loop-release sound over the time.
  void (*alr_release)(int instance, int32_t ms);
  // The listener's position while the audio library runs; false otherwise.
  bool (*listener_position)(vector3* out);
};
vehicle_audio_hooks& vehicle_audio_hooks_get();
void vehicle_audio_hooks_reset();

// The stand-ins' engine sounds and wave banks, for tables and tests that name them.
constexpr int VEHICLE_AUDIO_ENGINE_SOUNDS = 4;
extern const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS];
constexpr int VEHICLE_AUDIO_WAVEBANKS = 3;
extern const char* const VEHICLE_AUDIO_WAVEBANK_NAMES[VEHICLE_AUDIO_WAVEBANKS];

// What the stand-ins of the foley and engine slots were asked, for the tests.
constexpr int VEHICLE_AUDIO_RECORDED = 64;
struct vehicle_audio_instance {
  int sound = -1;
  bool playing = false;
  bool positional = false;
  vector3 position;
  float volume = 1.0f;
  int32_t stop_fade_ms = -1;
};
struct vehicle_audio_record {
  vehicle_audio_instance foley[VEHICLE_AUDIO_RECORDED];
  int foley_plays = 0, foley_stops = 0, foley_releases = 0, alr_releases = 0;
  int last_foley = -1;  // the sound of the last play
  int engine_starts = 0, engine_restarts = 0, engine_fades = 0, engine_stops = 0;
  int engine_sound = -1;
  bool engine_running = false;
  float engine_speed = 0.0f, engine_rpm = 0.0f, engine_load = 0.0f, engine_damage = 0.0f;
};
vehicle_audio_record& vehicle_audio_record_get();
// Every recorded sound stops and the counts return to zero.
void vehicle_audio_record_clear();
// The foley instances of a sound that the stand-ins play now.
int vehicle_audio_playing_count(int foley);

// Makes this file's recording stand-ins the defaults of the audio slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void vehicle_audio_hooks_stand_ins(bool reset);
