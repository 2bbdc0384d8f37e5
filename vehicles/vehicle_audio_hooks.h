#pragma once
// The vehicles' stand-ins for their engine sounds (audio_services' engine slots): a recording
// engine loop, which tests read. The foley sounds are the audio library's (game/ installs them).

#include <cstdint>

#include "base/vector.h"

// The stand-ins' engine sounds, for tables and tests that name them.
constexpr int VEHICLE_AUDIO_ENGINE_SOUNDS = 4;
extern const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS];

// What the engine stand-ins were asked, for the tests.
struct vehicle_audio_record {
  int engine_starts = 0, engine_restarts = 0, engine_fades = 0, engine_stops = 0;
  int engine_sound = -1;
  bool engine_running = false;
  float engine_speed = 0.0f, engine_rpm = 0.0f, engine_load = 0.0f, engine_damage = 0.0f;
};
vehicle_audio_record& vehicle_audio_record_get();
// Puts the stand-ins back in the audio slots they answer (tests).
void vehicle_audio_reset();
// The counts return to zero.
void vehicle_audio_record_clear();

// Makes this file's recording stand-ins the defaults of the audio slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void vehicle_audio_hooks_stand_ins(bool reset);
