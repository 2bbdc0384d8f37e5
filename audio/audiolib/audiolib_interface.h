#pragma once
// The audio library's interface: foleys played as instances, the instances' control, the seven
// user volume categories, the listener, pause, the modes and the mix values. Every operation checks
// that the library is started (-1 when not), then its arguments in order, and answers 0 or a small
// negative code (audiolib_types.h); none waits for the cue engine. Instance requests are handed to
// the voice layer, which the audio thread carries out.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "base/vector.h"
#include "camera/sound_play_params.h"
#include "platform/audio/audio_engine.h"

// True between audiolib_init and audiolib_shutdown (audiolib_startup.h).
bool audiolib_is_started();

// Foleys and instances.
int audiolib_foley_get_id(const char* name, foley_id* out);
int audiolib_foley_get_id_by_crc(uint32_t name_crc, foley_id* out);
foley_instance_handle audiolib_foley_play(foley_id id, const sound_play_params* params = nullptr, int* code = nullptr);
// Readies the foley's cue and bank without sounding it (a load-only play); keeps no handle.
int audiolib_foley_play_once(foley_id id);
foley_instance_handle audiolib_foley_play_3d(foley_id id, const vector3* position, const vector3* velocity = nullptr,
                                             const vector3* orientation = nullptr, int* code = nullptr);
int audiolib_foley_get_info(foley_id id, foley_info* out);
int audiolib_foley_is_looping(foley_id id);
bool audiolib_foley_bank_is_loaded(foley_id id);
bool audiolib_bank_is_loaded(int32_t cue_reference);
int audiolib_foley_get_state(foley_instance_handle handle, int* state);
bool audiolib_foley_is_playing(foley_instance_handle handle, bool also_paused);
int audiolib_foley_is_paused(foley_instance_handle handle, bool* paused);
int audiolib_foley_pause(foley_instance_handle handle, bool pause);
int audiolib_foley_stop(foley_instance_handle handle);
int audiolib_foley_stop_fade(foley_instance_handle handle, int32_t fade_ms);
int audiolib_foley_get_volume(foley_instance_handle handle, float* volume);
int audiolib_foley_set_volume(foley_instance_handle handle, float volume, int32_t ramp_ms);
int audiolib_foley_set_volume_now(foley_instance_handle handle, float volume);
int audiolib_foley_set_pitch(foley_instance_handle handle, float pitch);
int audiolib_foley_set_aux(foley_instance_handle handle, float value);
int audiolib_foley_set_position(foley_instance_handle handle, const vector3* position,
                                const vector3* velocity = nullptr, const vector3* orientation = nullptr);
int audiolib_foley_set_transform(foley_instance_handle handle, const vector3* position,
                                 const vector3* velocity = nullptr, const vector3* orientation = nullptr);
int audiolib_foley_remove_position(foley_instance_handle handle, const vector3* point);
int audiolib_foley_get_distances(foley_instance_handle handle, float* min_distance, float* max_distance);
int audiolib_foley_get_variation(foley_instance_handle handle, int* wave, int* variation);
int audiolib_foley_is_2d(foley_instance_handle handle);

// Global control.
int audiolib_is_enabled();
int audiolib_set_enabled(bool enabled);
int audiolib_set_focus_mute(bool muted);
int audiolib_category_get_volume(int category, float* volume);
int audiolib_category_set_volume(int category, float volume);
// 0 on success (a success answered -10000 reads as a failure to every caller that tests for a
// negative code).
int audiolib_pause(bool game_sounds, bool music);
int audiolib_resume(bool game_sounds, bool music);
int audiolib_stop_all(bool game_sounds, bool music);
int audiolib_get_paused(bool* game_sounds, bool* music);
int audiolib_set_mode(int mode);
int audiolib_get_mode();
int audiolib_mode_timer_restart();
int audiolib_mode_timer_elapsed();
int audiolib_get_listener(vector3* position, vector3* forward, vector3* velocity);
int audiolib_set_listener(const vector3& position, const vector3 orientation[3], const vector3& velocity);
int audiolib_set_environment_factor(float factor);
int audiolib_set_reflection_probe(int probe, int hits, const float* distances, const vector3* positions,
                                  const int* materials);
// Whether a probe takes part in the reflections (false for a probe out of range).
bool audiolib_reflection_probe_enabled(int probe);
int audiolib_set_filter_amount(float amount);
int audiolib_set_filter_volume(float volume);
int audiolib_filter_category_add(int category);
int audiolib_set_alternate_distances(bool alternate);
int audiolib_category_get_index(const char* name, int* index);
int audiolib_duck_start(int category, float level);
int audiolib_duck_end();
int audiolib_is_ducking();
int audiolib_get_status(audiolib_status* out);
// The bank tables' operations (bank_tables.cpp).
int audiolib_frontend_music_ready();
int audiolib_load_dlc_banks(int content, void* pool);
int audiolib_unload_dlc_banks();
// The downloadable content whose banks are loaded (-1: none), as the content loads set it.
void audiolib_set_active_content(int content);
int audiolib_active_content();
// The code of the last refused play.
int audiolib_last_error();
