#pragma once
// The game's side of the audio library: it starts the library with the game's folders, pool and
// streaming callbacks, reads "game_audio.xtbl" (game_audio_tables.h), and every gameplay frame moves
// the listener, probes the surroundings for reflections, drives the wind and the low-health
// filter; it plays sounds at world objects and maps the game state to the library's mode.

#include <cstdint>

#include "audio/audiolib/audiolib_types.h"
#include "audio/game_audio_tables.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int GAME_AUDIO_PROBES = 26;
constexpr int GAME_AUDIO_PROBE_HITS = 4;
constexpr float GAME_AUDIO_PROBE_LENGTH = 50.0f;
constexpr float GAME_AUDIO_ENCLOSED_DISTANCE = 20.0f;
constexpr int32_t GAME_AUDIO_FILTER_ENGAGE_MS = 500;
constexpr float GAME_AUDIO_WIND_MAX = 85.0f;

// A hit of a probe's ray as the walk reads it: its fraction of the ray, its point, its object and
// the material class of its surface (game_audio_material_class).
struct game_audio_hit {
  float fraction = 0.0f;
  vector3 position;
  object_handle object = OBJECT_HANDLE_NONE;
  int material_class = 0;
};

// What the layer asks of the local player each frame.
struct game_audio_player {
  object_handle handle = OBJECT_HANDLE_NONE;
  object_handle vehicle = OBJECT_HANDLE_NONE;  // the vehicle he sits in
  float health = 1.0f;                         // hit points over the maximum
  bool falling = false;                        // his automobile (type 3, subtype 4) is off the ground
  float vertical_speed = 0.0f;                 // the y of that vehicle's physics vector
};

// The layer's questions to the world, with defaults over the physics layer, the object table, the
// characters and vehicles; the tests answer them with small worlds of their own.
struct game_audio_hooks {
  // Every hit of the ray from `from` to `to`, nearest first; the number written (at most `capacity`).
  int (*ray_hits)(const vector3& from, const vector3& to, game_audio_hit* hits, int capacity);
  // False without a local player.
  bool (*player)(game_audio_player* out);
  // An object's position and parent; false when the handle names none.
  bool (*object_place)(object_handle handle, vector3* position, object_handle* parent);
  bool (*camera_detached)();
  int (*hud_state)();
  // The last frame's time in seconds, and the weather's wind speed.
  float (*frame_seconds)();
  float (*wind_speed)();
};
game_audio_hooks& game_audio_hooks_get();
void game_audio_hooks_reset();

// The kinds' foley ids (0 none, -1 unknown), and the table's other values.
const foley_id* game_audio_sounds();
const game_audio_table& game_audio_table_get();
// "Clear_or_Radio_distance" (1..20), read by the voice lines' playback.
float game_audio_radio_distance();

// Starts the library and reads the table once; true when sound is on. A library that does not
// start leaves the sound off for the run, with one line saying why.
bool game_audio_init();
// Reads the table (the tables folder's "game_audio.xtbl"; a missing file keeps the defaults).
bool game_audio_table_load();
void game_audio_shutdown();
bool game_audio_sound_on();
bool game_audio_initialised();

// The frame's update: the listener, one reflection probe (two when the last frame was shorter than
// the physics layer's time threshold), the wind and the low-health filter.
void game_audio_update(const vector3& velocity, const vector3& position, const vector3 axes[3]);

// Plays `id` at the object: its 2D counterpart at the local player, at what hangs under him and at
// the vehicle he sits in (unless the camera is detached), its 3D counterpart at the object's
// position otherwise. The instance, or -1.
foley_instance_handle game_audio_play_at_object(object_handle object, foley_id id);
// The crossovers' counterparts (the id itself when it has none).
foley_id game_audio_two_d_of(foley_id id);
foley_id game_audio_three_d_of(foley_id id);

// The library's mode for a game state: 2, 3 and 55 give 1; 4 and 5 give 0; others 3; while the HUD
// state is 1 every state but 44 gives 4.
int game_audio_mode_of_state(int state, int hud_state);
void game_audio_set_state(int state);

// Material classes of a probe's hit: "Terrain", "Gravel", "Ice", "Sand" and "Stone" (any case) give
// 5; otherwise the impact type of the material's effect material: solid 4, sheet and catwalk 1, any
// other 0; no material at all gives 1.
int game_audio_material_class(const struct destruction_material* material);

// One probe's result (by probe id) and the environment factor the probes give.
struct game_audio_probe {
  int hits = 0;
  float distances[GAME_AUDIO_PROBE_HITS] = {};
  vector3 positions[GAME_AUDIO_PROBE_HITS];
  int materials[GAME_AUDIO_PROBE_HITS] = {};
  float weight = 0.0f;  // the row's weight when enclosed
  bool enclosed = false;
};
const game_audio_probe* game_audio_probe_get(int probe);
float game_audio_environment_factor();
// The row the next probe uses.
int game_audio_next_probe_row();
// Runs one probe of the sequence now (game_audio_update runs one or two).
void game_audio_probe_step();
// Restarts the probe sequence at row 0 with every probe clear.
void game_audio_probes_reset();

// The wind's engine sound and the last values sent to it.
int32_t game_audio_wind_instance();
float game_audio_wind_intensity();
void game_audio_wind_step();
// The low-health filter's step, and its amount and volume as last set.
void game_audio_filter_step();
float game_audio_filter_amount();
float game_audio_filter_volume();

// The two tweak variables of the falling wind.
void game_audio_tweaks_register();
