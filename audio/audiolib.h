#pragma once
// The audio library's foley calls.
//
// MINIMAL: the audio subsystem is not built; a foley call is only recorded, and the listener is a
// position that the camera code (or a test) sets.

#include "base/vector.h"

// Plays a foley sound at a world position.
void audiolib_foley_play_3d(int sound_id, const vector3& position);

// What was asked of the foley player: the number of calls and the last one.
struct audiolib_foley_log {
  int calls = 0;
  int last_sound = -1;
  vector3 last_position;
};
const audiolib_foley_log& audiolib_foley_calls();
void audiolib_foley_calls_clear();

// Stops a playing sound by its handle. MINIMAL: only counted, with the last handle.
void audiolib_sound_stop(int sound);
int audiolib_sounds_stopped();
int audiolib_last_sound_stopped();
void audiolib_sounds_stopped_clear();

// The listener's world position.
vector3 audio_listener_position();
void audio_listener_set_position(const vector3& position);
