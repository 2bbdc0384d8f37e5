#pragma once
// The vehicles' stand-ins for what they ask of the audio (audio_services: sound ids by name for the
// vehicle tables, the foley sounds and the engine loop): the audio's installer in game/ fills the
// foley lookup and the foley sounds; the engine loop keeps these recording stand-ins, which tests
// read.

#include <cstdint>

#include "base/vector.h"

// The stand-ins' engine sounds, for tables and tests that name them.
constexpr int VEHICLE_AUDIO_ENGINE_SOUNDS = 4;
extern const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS];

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
// Puts the stand-ins back in the audio slots they answer (tests).
void vehicle_audio_reset();
// Every recorded sound stops and the counts return to zero.
void vehicle_audio_record_clear();
// The foley instances of a sound that the stand-ins play now.
int vehicle_audio_playing_count(int foley);

// Makes this file's recording stand-ins the defaults of the audio slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void vehicle_audio_hooks_stand_ins(bool reset);
