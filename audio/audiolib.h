#pragma once
// The audio library's foley calls.
//
// MINIMAL: the audio subsystem: the sound playback; a foley call plays nothing, and the listener is
// a position that the camera code (or a test) sets.

#include "base/vector.h"

// Plays a foley sound at a world position.
void audio_standin_foley_play_3d(int sound_id, const vector3& position);

// Stops a playing sound by its handle.
// MINIMAL: the audio subsystem: the sound playback; no sound plays, so there is nothing to stop.
void audio_standin_sound_stop(int sound);

// The listener's world position.
vector3 audio_listener_position();
void audio_listener_set_position(const vector3& position);

// Foley ids by name: 0 and the id; -100 for a null name; -109 (id -1) for an unknown name.
// MINIMAL: the audio subsystem: the foley table; every name has a stable id (its name checksum, 31
// bits) unless a test marked it unknown.
int audio_standin_foley_get_id(const char* name, int* id);
void audio_standin_foley_mark_unknown(const char* name);
void audiolib_foley_unknown_clear();
// The foley id of a name (any case) as audio_standin_foley_get_id gives it; -1 for an empty or unknown name.
int audio_standin_foley_find(const char* name);
