#pragma once
// What effects ask of the audio subsystem: sound ids by name, plain (foley) sounds at a position or
// following an object, attack-loop-release sounds, their stop with a fade and whether they still
// play. The game installs the audio subsystem's functions; tests install what they need.

#include "base/vector.h"
#include "world/object_handle.h"

struct effect_sound_hooks {
  // The id of a plain or attack-loop-release sound by name; -1 when the audio library lacks it.
  // The audio library's; the defaults know no sound.
  int (*foley_id)(const char* name);
  int (*alr_id)(const char* name);
  // Whether a plain sound loops.
  bool (*foley_looping)(int sound);
  // Starts a plain sound at the object (its position when it is gone or none) at the volume; the
  // playing instance or -1.
  int (*play_at_object)(int sound, object_handle object, const vector3& position, float volume);
  // Starts an attack-loop-release sound at the position; the playing instance or -1.
  int (*alr_play)(int sound, const vector3& position, float volume);
  // Moves a playing instance (plain or attack-loop-release).
  void (*set_position)(int instance, const vector3& position);
  // Fades a plain instance out over the time; releases an attack-loop-release instance over it.
  void (*stop)(int instance, int fade_ms);
  void (*alr_release)(int instance, int fade_ms);
  // Whether the instance still plays.
  bool (*is_playing)(int instance);
};

// The installed hooks (every entry non-null).
effect_sound_hooks& effect_sound_hooks_get();
// Installs `hooks`; null entries take their defaults.
void effect_sound_hooks_install(const effect_sound_hooks& hooks);
// Back to the defaults.
void effect_sound_hooks_reset();
