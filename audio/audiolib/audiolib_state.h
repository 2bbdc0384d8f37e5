#pragma once
// The audio library's own state, shared by its interface and its start-up.

#include <atomic>
#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"

enum audiolib_life : uint8_t { LIBRARY_NOT_STARTED, LIBRARY_STARTING, LIBRARY_LIVE, LIBRARY_STOPPING };

struct library_state {
  bool initialised = false;
  bool enabled = true;
  bool focus_mute = false;
  bool game_paused = false;
  bool music_paused = false;
  int last_error = 0;
  int mode = 0;
  bool mode_flag = false;
  timestamp mode_timer;
  vector3 listener_position, listener_forward{0.0f, 0.0f, 1.0f}, listener_velocity;
  vector3 listener_up, listener_right;
  int speaker_layout = 0;
  bool alternate_distances = false;
  int content = -1;
  uint32_t last_requested = 0;
  uint32_t last_played = 0;
  // The categories the mode gate lets through.
  int music_category = -1, system_category = -1, radio_category = -1, pc_voice_category = -1;
  int bank_count_at_start = 0;
  // The run's figures: plays that got an instance, refused plays by code, mode changes.
  static constexpr int REFUSAL_KINDS = 12;
  int plays = 0;
  int refusal_codes[REFUSAL_KINDS] = {};
  int refusal_counts[REFUSAL_KINDS] = {};
  int mode_changes = 0;
  // The engine and its recovery after a lost device.
  bool engine_running = false;
  bool engine_lost = false;
  bool saved_enabled = true;  // the enabled flag while the engine is lost
};

library_state& audiolib_state();

// The library's own random draws (variations, skip chances, loop offsets): a generator apart from
// the game's, so that the sounds a frame plays never change what the game draws next; reseeded
// with AUDIOLIB_RANDOM_SEED at each start. Any thread may draw.
constexpr uint32_t AUDIOLIB_RANDOM_SEED = 0x6175646f;
uint32_t audiolib_random_uint();
void audiolib_random_seed(uint32_t seed);
