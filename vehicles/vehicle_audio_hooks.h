#pragma once
// What vehicles/ asks of the audio: sound ids by name for the vehicle tables. The audio's installer
// in game/ fills the table (today the foley lookup); the other slots keep their stand-ins.

#include <cstdint>

struct vehicle_audio_hooks {
  // The foley id of a name: 0 and the id, else non-zero with -1 (unknown, empty or null name).
  int (*foley_get_id)(const char* name, int* id);
  // The engine sound of a name, -1 when unknown.
  int (*engine_sound_find)(const char* name);
  // The wave bank an engine sound plays from, -1 for none.
  int (*engine_sound_wavebank)(int engine_sound);
  // The wave bank of a name, -1 when unknown.
  int (*wavebank_find)(const char* name);
};
vehicle_audio_hooks& vehicle_audio_hooks_get();
void vehicle_audio_hooks_reset();

// The stand-ins' engine sounds and wave banks, for tables and tests that name them.
constexpr int VEHICLE_AUDIO_ENGINE_SOUNDS = 4;
extern const char* const VEHICLE_AUDIO_ENGINE_SOUND_NAMES[VEHICLE_AUDIO_ENGINE_SOUNDS];
constexpr int VEHICLE_AUDIO_WAVEBANKS = 3;
extern const char* const VEHICLE_AUDIO_WAVEBANK_NAMES[VEHICLE_AUDIO_WAVEBANKS];
