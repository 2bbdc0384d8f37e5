#pragma once
// Cues: one sound bank cue with a chosen variation, prepared, then played, paused, resumed, stopped
// and destroyed. Each call records the change; the next regular work applies it and reads the
// cue's state back. A cue is 2D (relative to the listener) until it is given emitters: then it is
// 3D, one OpenAL source per emitter (at most AUDIO_CUE_EMITTER_MAX, started on the same sample),
// with distance roll-off (linear between the minimum and the maximum distance, silent beyond),
// a cone, Doppler and a send to the shared reverb. Each cue has one low-pass filter.
//
// Positions are in the game's axes (left-handed: +x east, +y up, +z north); they are turned into
// OpenAL's once, here, so that a source on the listener's right sounds on the right.

#include <cstdint>

constexpr int AUDIO_CUE_CAPACITY = 256;
constexpr int AUDIO_CUE_EMITTER_MAX = 16;

// Cue handles: -1 is a refusal (audio_last_error); a destroyed cue's handle goes stale.
using audio_cue_id = int32_t;

enum audio_cue_state {
  AUDIO_CUE_INVALID,
  AUDIO_CUE_PREPARING,
  AUDIO_CUE_PREPARED,
  AUDIO_CUE_PLAYING,
  AUDIO_CUE_PAUSED,
  AUDIO_CUE_STOPPED,
};

struct audio_vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct audio_emitter {
  audio_vec3 position;
  audio_vec3 velocity;
  audio_vec3 front = {0.0f, 0.0f, 1.0f};  // the cone's axis
  float min_distance = 1.0f;              // full gain up to here
  float max_distance = 100.0f;            // silent beyond
  float cone_inner_degrees = 360.0f;      // full gain inside
  float cone_outer_degrees = 360.0f;      // outer gain outside
  float cone_outer_gain = 1.0f;
};

// The listener's place and its three axes; OpenAL takes the front and up axes, the right one follows
// from them (it is kept for callers that hold all three).
struct audio_listener {
  audio_vec3 position;
  audio_vec3 front = {0.0f, 0.0f, 1.0f};
  audio_vec3 up = {0.0f, 1.0f, 0.0f};
  audio_vec3 right = {1.0f, 0.0f, 0.0f};
  audio_vec3 velocity;
};

// A cue of a sound bank with a variation (-1 picks one by the variations' weights).
audio_cue_id audio_cue_prepare(int sound_bank, int cue_index, int variation);
// Plays from `start_offset_ms` (taken modulo the wave's length).
bool audio_cue_play(audio_cue_id cue, uint32_t start_offset_ms = 0);
bool audio_cue_pause(audio_cue_id cue, bool paused);
bool audio_cue_stop(audio_cue_id cue);
bool audio_cue_destroy(audio_cue_id cue);
// The state the last work read (AUDIO_CUE_INVALID for a stale handle).
audio_cue_state audio_cue_get_state(audio_cue_id cue);
// The sample frame the cue's wave is at, as the last work read it (-1 for a stale handle).
int64_t audio_cue_sample_position(audio_cue_id cue);
// The chosen variation and its wave's length in milliseconds.
int audio_cue_variation(audio_cue_id cue);
int audio_cue_length_ms(audio_cue_id cue);

// 0 to 4 (times the bank's volume).
bool audio_cue_set_gain(audio_cue_id cue, float gain);
// A ratio of 0.25 to 4; refused for a cue without pitch control.
bool audio_cue_set_pitch(audio_cue_id cue, float pitch);
// The low-pass: `amount` 0 (none) to 1 (the most) and its volume 0 to 1.
bool audio_cue_set_filter(audio_cue_id cue, float amount, float volume);
// Makes the cue 3D with `count` emitters (1 to AUDIO_CUE_EMITTER_MAX); 0 makes it 2D again.
bool audio_cue_set_emitters(audio_cue_id cue, const audio_emitter* emitters, int count);

void audio_listener_set(const audio_listener& listener);
