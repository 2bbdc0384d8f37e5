#pragma once
// The gameplay folders' sound calls over the audio library, in the shapes their tables ask: ids by
// name, one-shots and loops at a position (or heard everywhere) with a volume, the attack-loop-release
// sounds, and one handle space for both kinds of instance so that a caller holding "a sound" can
// move, stop and test it without knowing which kind it started.
//
// A plain foley's handle is the library's instance handle; an attack-loop-release instance's handle
// is its own with GAME_SOUND_ALR_TAG set. Both are positive; -1 is none. Every call answers -1,
// false or nothing while the library is not started.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int32_t GAME_SOUND_ALR_TAG = 0x40000000;

// The foley id of a name (any case), -1 for a null, empty or unknown name.
foley_id game_sounds_foley_find(const char* name);
// The attack-loop-release sound of a name, as the id of its near loop (which plays it), -1 for none.
foley_id game_sounds_alr_find(const char* name);
bool game_sounds_looping(foley_id id);
// The longest variation of the foley in ms, -1 when the library cannot tell.
int32_t game_sounds_length_ms(foley_id id);

// Plays the foley at the position (null: heard everywhere) at `volume` times its own volume, after
// `delay_ms`; the handle or -1.
int32_t game_sounds_play(foley_id id, const vector3* position, float volume = 1.0f, int32_t delay_ms = 0);
// By name; the handle or -1.
int32_t game_sounds_play_named(const char* name, const vector3* position);
// A sound named by the interface's callers: the game sound kind of that name ("Map_scroll",
// "Alert_changed"), else the foley of that name; -1 for neither.
foley_id game_sounds_named_id(const char* name);
// Plays it heard everywhere, `value` in its play parameters; the handle or -1.
int32_t game_sounds_play_2d(const char* name, float value = 0.0f);
// Plays the foley at the object (game_audio_play_at_object), else at `fallback` when the object is
// gone or none; the handle or -1.
int32_t game_sounds_play_at_object(foley_id id, object_handle object, const vector3& fallback, float volume = 1.0f);
// Plays the attack-loop-release sound one of whose layers is `id` at the position (null: heard
// everywhere); the tagged handle or -1. A foley without a record plays once and answers -1.
int32_t game_sounds_alr_play(foley_id id, const vector3* position, float volume = 1.0f);

// The instance calls, for either kind of handle. A stop of an attack-loop-release instance is its
// release over the fade.
void game_sounds_set_position(int32_t handle, const vector3& position);
void game_sounds_stop(int32_t handle, int32_t fade_ms);
bool game_sounds_playing(int32_t handle);
void game_sounds_set_volume(int32_t handle, float volume, int32_t ramp_ms);
// The instance's state (audio_sound_state's values), AUDIO_STATE_INVALID (-104) for an unknown handle.
int game_sounds_state(int32_t handle);
void game_sounds_resume(int32_t handle);
// The length of the instance's variation in ms, -1 when the library cannot tell (not yet started).
int32_t game_sounds_instance_length_ms(int32_t handle);
// The instance's audible (maximum) distance, 0 for none.
float game_sounds_audible_distance(int32_t handle);
// Gives the instance its last position and lets it end by itself: a looping foley fades out over
// GAME_SOUNDS_RELEASE_FADE_MS, as the cue engine has no release of a loop; a one-shot plays out.
constexpr int32_t GAME_SOUNDS_RELEASE_FADE_MS = 100;
void game_sounds_release(int32_t handle, const vector3& position);

// The library's listener position; false while the library is not started.
bool game_sounds_listener(vector3* out);
