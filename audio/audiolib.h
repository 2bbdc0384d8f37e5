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

// The listener's world position.
vector3 audio_listener_position();
void audio_listener_set_position(const vector3& position);

// MINIMAL: the audio subsystem's foley table is not built. A foley id by name (any case): the same
// name always answers the same id; -1 for an empty name, or once 256 names are known.
int audiolib_foley_find(const char* name);
