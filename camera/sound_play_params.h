#pragma once
// The parameter block a caller hands to the audio library's play call; every instance keeps a copy.
// The camera code fills one for the sounds it starts; sound_play_params_init gives the defaults.

#include <cstdint>

#include "base/vector.h"

// Play flags.
constexpr uint16_t SOUND_PLAY_POSITIONAL = 0x0001;
constexpr uint16_t SOUND_PLAY_START_PAUSED = 0x0002;  // waits until the instance is resumed
constexpr uint16_t SOUND_PLAY_FADE_IN = 0x0008;       // from silence over fade_in_ms
constexpr uint16_t SOUND_PLAY_FAR_VARIANT = 0x0010;
constexpr uint16_t SOUND_PLAY_NO_CULL = 0x0040;    // neither distance culling nor the mode gate
constexpr uint16_t SOUND_PLAY_POSITIONS = 0x0080;  // several positions (position_count of them)
constexpr uint16_t SOUND_PLAY_LOAD_ONLY = 0x0100;  // readies the cue and its bank, never heard; priority 0
constexpr uint16_t SOUND_PLAY_ALR_LAYER = 0x0200;
constexpr uint16_t SOUND_PLAY_NO_DUCK = 0x0400;

constexpr int SOUND_PLAY_POSITIONS_MAX = 16;

struct sound_play_params {
  uint16_t flags = 0;
  uint16_t word1 = 0;
  uint32_t reserved = 0;  // not set by the defaults
  uint32_t word2 = 0;
  uint8_t priority = 4;
  float volume = 0.0f;  // 0: the foley's own volume
  float pitch = 0.0f;
  float value = 0.0f;
  uint8_t attenuation_kind = 0;  // 0: the foley category's kind
  float attenuation_value = 0.0f;
  uint16_t flags2 = 0;  // bit 0: the instance takes words[1]
  uint32_t words[4] = {};
  float min_distance = 0.0f;  // 0: the category's or the library's
  float max_distance = 0.0f;
  uint32_t delay_ms = 0;
  uint32_t fade_in_ms = 0;  // with SOUND_PLAY_FADE_IN; at least 100
  uint32_t start_offset_ms = 0;
  vector3 position;
  vector3 velocity;
  vector3 orientation;
  int16_t position_count = 0;  // 0..SOUND_PLAY_POSITIONS_MAX
  vector3 positions[SOUND_PLAY_POSITIONS_MAX];
};

// All flags, counts and values 0, priority 4, the three vectors zero; the reserved word is left as
// it was.
void sound_play_params_init(sound_play_params* params);
