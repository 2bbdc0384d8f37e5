#pragma once
// The audio library's ids, handles and result codes, shared by its interface, its foley table, the
// voice layer and the audio thread.

#include <cstdint>

// A foley record: index in the foley table in the low 16 bits, the slot's check tag (its
// generation, advanced each time the slot is filled) in the high 16 bits. 0 and -1 name none.
using foley_id = int32_t;
// A playing instance: slot (0..199) in bits 0-11, sub-position of a multi-position instance in bits
// 12-15, the slot's generation in bits 16-31. 0 and -1 name none.
using foley_instance_handle = int32_t;

// Result codes (0 is success).
enum audiolib_code : int {
  AUDIOLIB_OK = 0,
  AUDIOLIB_NOT_STARTED = -1,
  AUDIOLIB_THREAD_FAILED = -7,
  AUDIOLIB_JOBS_FULL = -10,
  AUDIOLIB_NO_INSTANCE = -12,
  AUDIOLIB_ALR_FULL = -14,  // no attack-loop-release instance for the play
  AUDIOLIB_STOPPING = -16,
  AUDIOLIB_FILTER_LIST_FULL = -19,
  AUDIOLIB_BAD_ARGUMENT = -100,
  AUDIOLIB_NO_POOL = -101,
  AUDIOLIB_BAD_FOLEY = -102,
  AUDIOLIB_BAD_BANK = -103,
  AUDIOLIB_BAD_HANDLE = -104,
  AUDIOLIB_BAD_CATEGORY = -106,
  AUDIOLIB_UNKNOWN_NAME = -109,
  AUDIOLIB_TOO_FAR = -113,
  AUDIOLIB_SKIPPED = -114,
  AUDIOLIB_FOLEY_LIMIT = -115,
  AUDIOLIB_CATEGORY_LIMIT = -116,
  AUDIOLIB_CATEGORY_SILENT = -118,
  AUDIOLIB_NO_VARIATION = -119,
  AUDIOLIB_MODE_MUSIC_ONLY = -122,
  AUDIOLIB_NOT_POSITIONAL = -201,
  AUDIOLIB_SINGLE_POSITION = -202,
  AUDIOLIB_ENGINE_FAILED = -300,
};

// What audiolib_pause, audiolib_resume and audiolib_stop_all answer on success.
constexpr int AUDIOLIB_GROUPS_DONE = 0;

constexpr int AUDIOLIB_USER_CATEGORIES = 7;
constexpr int AUDIOLIB_REFLECTION_PROBES = 26;
constexpr int AUDIOLIB_PROBE_HITS = 3;
constexpr int AUDIOLIB_FILTER_CATEGORIES = 10;
constexpr int AUDIOLIB_FOLEY_VARIATIONS_MAX = 15;
constexpr int32_t AUDIOLIB_MODE_TIMER_MS = 3500;

// The library's modes (audiolib_set_mode).
constexpr int AUDIOLIB_MODE_NORMAL = 0;
constexpr int AUDIOLIB_MODE_MUSIC = 1;  // only music is heard
constexpr int AUDIOLIB_MODE_MENU = 4;

struct foley_info {
  char name[64];
  foley_id id;
  int16_t category;
  foley_id far_variant;
  float volume;
  float min_distance, max_distance;
  uint8_t always_audible;
  uint8_t always_2d;
  int32_t max_instances;
  int32_t instance_group;
  int32_t looping;
  float pitch_min, pitch_max;
  uint32_t variation_lengths[AUDIOLIB_FOLEY_VARIATIONS_MAX];
};

struct audiolib_status {
  uint8_t initialised;
  uint8_t enabled;
  uint8_t game_paused;
  uint8_t music_paused;
  int32_t speaker_layout;  // 0 stereo, 1 six channels, 2 eight channels
  float listener[3];
};
