#pragma once
// Attack-loop-release sounds: sounds of up to three phases (an attack played once, a loop that runs
// until the sound is released, a release tail), each with a near and a far layer, all ordinary
// foleys. "foley_alr.xtbl" (tables folder) names them; a play starts every layer of the sound at
// once, choosing the near or far layers by the distance, and a release fades the loops and lets the
// release tails, started paused, play.
//
// The table's layout: Table / Attack_Loop_Release with "Name" (required), "Near" (Near_Attack,
// Near_Loop, Near_Release), "Far" (Far_Attack, Far_Loop, Far_Release), "Num_Shots", "Repeat_Rate"
// (ms) and "IS_3D" ("true" in any case makes the sound positional); every field but "Name" is
// optional.
//
// The sound set runs from audiolib_alr_process to audiolib_alr_shutdown. Its lock guards the records
// and the pool of instances (the pool's list lock is taken inside it); plays and releases come from
// any thread, only the job frees instances.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "base/vector.h"

struct xml_node;

constexpr int ALR_INSTANCES = 100;
constexpr int ALR_NAME_SIZE = 64;
constexpr int ALR_LAYERS = 6;
// The generations wrap below 0x4000 so that a handle stays positive (the game's callers read a
// negative one as none) and leaves bit 30 free for the game's tag of these handles.
constexpr uint16_t ALR_GENERATION_MAX = 0x3fff;
// A positional play leaves this many instances free unless a non-positional sound plays.
constexpr int ALR_RESERVED_FREE = 2;

// Table codes besides 0.
constexpr int ALR_TABLE_NO_MEMORY = -2;  // no pool, or a table of another size is loaded
constexpr int ALR_TABLE_MISSING = -3;
constexpr int ALR_TABLE_DAMAGED = -4;      // the file does not parse
constexpr int ALR_TABLE_BAD_ENTRY = -112;  // an entry without "Name", or the table full

// The layers, in the order of the records and instances.
enum alr_layer : int {
  ALR_NEAR_ATTACK,
  ALR_NEAR_LOOP,
  ALR_NEAR_RELEASE,
  ALR_FAR_ATTACK,
  ALR_FAR_LOOP,
  ALR_FAR_RELEASE,
};

// Which layers play: near only, both, far only.
enum alr_distance_mode : uint8_t { ALR_MODE_NEAR, ALR_MODE_BOTH, ALR_MODE_FAR };

struct alr_record {
  char name[ALR_NAME_SIZE] = {};
  char layer_names[ALR_LAYERS][ALR_NAME_SIZE] = {};
  foley_id layers[ALR_LAYERS] = {-1, -1, -1, -1, -1, -1};  // -1: an empty name or an unknown foley
  int32_t repeat_rate_ms = 0;
  int32_t shots = 0;
  bool positional = false;
};

struct alr_instance {
  int32_t handle = -1;  // index | generation << 16
  foley_id layers[ALR_LAYERS] = {-1, -1, -1, -1, -1, -1};
  foley_instance_handle voices[ALR_LAYERS] = {-1, -1, -1, -1, -1, -1};  // -1: the layer did not start
  int32_t shots = 0;
  int32_t repeat_rate_ms = 0;
  float distance = 0.0f;  // to the listener at the start
  float far_min = 0.0f, near_max = 0.0f;
  uint8_t mode = ALR_MODE_NEAR;
  bool positional = false;
  int32_t release_fade_ms = 0;
  int64_t start_us = 0;
  bool release_requested = false;
  uint16_t generation = 0;  // 1..ALR_GENERATION_MAX, wrapping to 1
  // The pool's lists.
  bool active = false;
  int16_t next = -1;
};

// Loads the table and registers the job "audiolib_alr_process"; false when already running or when
// the job could not be registered. A table that does not load leaves its reason in the message
// buffer (said once) and the set runs with the records it has.
bool audiolib_alr_process();
// Removes the job and frees every active instance; the records stay.
void audiolib_alr_shutdown();
// Forgets the records and their memory (the library pool's) and empties the pool: the library's
// start and stop.
void audiolib_alr_reset();
bool audiolib_alr_running();

// The near-loop foley of the named sound: 0; -1 when not running, -100 for null arguments, -109
// when the name is unknown or its near loop empty (the out id is -1 then).
int audiolib_alr_get_id(const char* name, foley_id* out);
// Plays the sound one of whose layers is `id`: 0 with the handle; -1 when not running, -14 when no
// instance can be had, -100 when no phase started or when no record has the id (a foley that does
// not loop is then played once as a plain foley). `position` and `velocity` may be null; the sound
// is positional only when its record says so and a position is given.
int audiolib_alr_play(foley_id id, int32_t* out_handle, bool skip_attack, const vector3* position,
                      const vector3* velocity);
// Asks for the release: the loops fade over `fade_ms` limited to the sound's repeat rate, the
// release layers play, and the next job pass frees the instance. -1 when not running, -100 for an
// unknown handle.
int audiolib_alr_release(int32_t handle, int32_t fade_ms);
// The release of every active instance, each with its repeat rate as the fade.
void audiolib_alr_release_all();
// Moves every layer still playing; a layer whose instance is gone is forgotten. -1, -100.
int audiolib_alr_set_position(int32_t handle, const vector3* position, const vector3* velocity);
int audiolib_alr_count_free();
// A copy of the instance of a handle; false for an unknown or stale handle.
bool audiolib_alr_instance_get(int32_t handle, alr_instance* out);

// The table file through the library's folders / a parsed table (`label` names it): 0, -3 missing
// (the set keeps no records), -4 when it does not parse, -2 when the table's size differs from the
// loaded one (the records stay), -112 at the first entry without "Name" (the entries before it
// stay), the message naming it.
int audiolib_alr_table_load();
int audiolib_alr_table_read(const xml_node* table, const char* label);
int audiolib_alr_record_count();
const alr_record* audiolib_alr_record_at(int index);
// The reader's check for `zvktool xtbl check` (table_check_fn): every entry's fields, without the
// foley table.
bool audiolib_alr_table_check(const xml_node* table, const char* label);
// The most instances active at once since the library started (the run's figures).
int audiolib_alr_peak();
