#pragma once
// Named foley sounds: one-shots and loops that follow a character (ladders, movers).

#include <cstdint>

#include "base/vector.h"

// Starts a loop (at the position when `positioned`, else heard everywhere); its handle or -1.
int foley_loop_start(const char* name, const vector3& position, bool positioned);
// Moves a running loop and sets its volume (0..1).
void foley_loop_update(int handle, const vector3& position, float volume);
void foley_loop_stop(int handle);
// Plays a one-shot at the position.
void foley_play(const char* name, const vector3& position);

// MINIMAL: the audio subsystem: the sound playback; a loop is only given a handle; one-shots,
// object sounds, radio lines and prepared sounds play nothing.
// Plays a foley sound by id at an object (0xffffffff: no object).
void game_audio_play_at_object(int foley_id, uint32_t object);
// Queues a radio line spoken by a character with a priority.
void radio_line_request_from_character(int line, uint32_t speaker, int priority);
// The play-once call with flags; flag 256 only makes the sound ready.
void audio_sound_play_once(int sound, uint32_t flags);

// Effect sounds: plain (foley) and attack-loop-release sounds by id, played at a position or for
// an object, moved, stopped with a fade, and asked whether they still play (on the game clock).
// MINIMAL: the audio subsystem: the audio library. Every name is a sound (interned, at most 256); a
// plain sound lasts FOLEY_SOUND_DEFAULT_MS unless audio_sound_set_length gave it another length,
// and loops when its name ends in "_loop"; attack-loop-release sounds play until released.
constexpr int FOLEY_SOUNDS_MAX = 256;
constexpr int FOLEY_SOUND_INSTANCES = 128;
constexpr int32_t FOLEY_SOUND_DEFAULT_MS = 1000;
int audio_foley_id(const char* name);
int audio_alr_id(const char* name);
bool audio_foley_looping(int sound);
// The length of a plain sound (tests); nothing for an unknown id.
void audio_sound_set_length(int sound, int32_t length_ms);
int audio_sound_play(int sound, const vector3& position, float volume);
int audio_alr_play(int sound, const vector3& position, float volume);
void audio_sound_set_position(int instance, const vector3& position);
void audio_sound_stop(int instance, int fade_ms);
bool audio_sound_is_playing(int instance);
int audio_sounds_playing();
void audio_sounds_clear();

// Foley instance states: AUDIO_STATE_INVALID (-104) for no such instance, 4 while it plays, 0 once
// it has finished or was stopped (the full set is characters/human_voice.h's audio_sound_state).
int audio_standin_foley_get_state(int instance);
// The instance's audible distance (the sound's own, 0 unless set): 0 and the distance, -104 for no
// such instance.
// MINIMAL: the audio subsystem: the audio library's attenuation curves.
int audio_standin_foley_get_distances(int instance, float* audible);
void audio_sound_set_audible_distance(int sound, float distance);
// The sound's length in milliseconds: 0 and the length, -104 for an unknown sound.
int audio_standin_sound_length(int sound, int32_t* length_ms);
// Sets the instance's volume over the ramp.
// MINIMAL: the audio subsystem: the sound playback; nothing plays, so there is nothing to change.
void audio_standin_foley_set_volume(int instance, float volume, int32_t ramp_ms);
// Resumes a paused instance.
// MINIMAL: the audio subsystem: the pause of instances; they never pause, so there is nothing to
// do.
void audio_standin_foley_resume(int instance);
