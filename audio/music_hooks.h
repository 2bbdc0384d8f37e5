#pragma once
// What the music control asks of the audio library and of the world, as two tables of questions
// with defaults over the library and the world's characters, AI, alert level, safehouses, zones
// and clock; the tests answer them with music systems and scenes of their own.

#include <cstdint>

#include "base/vector.h"

class npc;

// The audio library: its mode, clock and front-end bank, and its music system, which plays the
// music tables (".mtbl") and moves between their state ids. The music system's answers while it
// is not running: -1, false or 0.
struct music_library_hooks {
  int (*frontend_music_ready)();  // 1 once the front-end music bank is prepared
  int (*mode)();
  int64_t (*now_ms)();
  int (*load_table)(const char* file, int* out_table);
  int (*start)(int table, int state_id, float volume);
  int (*transition)(bool forced, int table, int state_id, float volume, int unused);
  int (*stop)(int table, int fade_ms);
  bool (*busy)(int table);
  bool (*can_leave)();
  int (*current_table)();
  int (*state_id)(int table);
  void (*set_limited)(bool limited);
  bool (*forced)();
  void (*clear_forced)();
  // A foley by name: its instance (-1 none), whether an instance still plays, and its stop.
  int32_t (*play)(const char* name);
  bool (*playing)(int32_t instance);
  void (*stop_sound)(int32_t instance, int32_t fade_ms);
};
music_library_hooks& music_library_hooks_get();
void music_library_hooks_reset();

// How a character rides: on foot, or the kind of vehicle it is in.
enum music_ride : int {
  MUSIC_ON_FOOT,
  MUSIC_LIGHT_VEHICLE,
  MUSIC_HEAVY_VEHICLE,
  MUSIC_AAX_FLIER,    // a flier that is not the bomber
  MUSIC_ATACX_FLIER,  // the bomber
};

struct music_player_state {
  float hit_points = 0.0f;
  int32_t max_hit_points = 0;
  bool dead = false;
  vector3 position;
};

// The world: the local player, the active non-player characters and what they know of him, the
// alert level, the safehouse, the multiplayer match, the player's zone and the raider region, the
// clock's hour and the active content package.
struct music_world_hooks {
  // False without a local player.
  bool (*player)(music_player_state* out);
  // Visits the active non-player characters that are alive and not leaving the game.
  void (*npcs_visit)(void (*visit)(npc* n, void* user), void* user);
  bool (*aware_of_player)(const npc* n);
  bool (*searching_for_player)(const npc* n);
  bool (*targets_player)(npc* n);
  int (*team)(const npc* n);
  int (*ride)(const npc* n);  // music_ride
  int (*alert_level)();       // 0..3
  bool (*in_safehouse)();
  bool (*multiplayer_match)();
  // The name of the zone at the point ("" for none), and whether the point is in the raider region.
  const char* (*zone_name)(const vector3& at);
  bool (*in_raider_region)(const vector3& at);
  int (*clock_hour)();
  int (*content_package)();  // -1 none
};
music_world_hooks& music_world_hooks_get();
void music_world_hooks_reset();
