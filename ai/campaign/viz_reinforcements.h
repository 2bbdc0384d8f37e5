#pragma once
// The VIZ reinforcements: when the player is hunted the occupying army sends help. From yellow
// alert the squads near the player are pointed at his last known position by shared hunt orders
// (one from level 1, one from level 2); at orange and red two managers bring waves of fresh
// squads chosen from the reinforcement profiles, placed in a ring around the player (a squad
// spawn node, a road node or a free navigation cell) and sent to attack through squad trackers.
// The next wave comes the profile's delay after the last squad of a wave is gone. The player's
// reinforcement point, his last known position, is kept here and read by the orders upkeep and
// the trackers. Single player only, from the world-state update.
//
// A manager keeps its profile by reference: a reload of the tables while a wave is out keeps the
// wave's squads tracked (with the wave's delay and release rule copied at the send) and chooses
// anew at the next wave.

#include <cstdint>

#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

constexpr int REINFORCEMENT_SLOTS = 4;
constexpr int REINFORCEMENT_ORANGE = 0;
constexpr int REINFORCEMENT_RED = 1;
constexpr int REINFORCEMENT_MANAGERS = 2;
constexpr int32_t REINFORCEMENT_UPDATE_MIN_MS = 500;
constexpr int32_t REINFORCEMENT_UPDATE_MAX_MS = 1500;
constexpr int32_t REINFORCEMENT_GREEN_RESET_MS = 10000;
constexpr int32_t REINFORCEMENT_FOLLOW_MS = 20000;
constexpr float REINFORCEMENT_NEAR_POINT_SQ = 25.0f;     // 5 m
constexpr float REINFORCEMENT_HUNT_RANGE_SQ = 25600.0f;  // 160 m
constexpr float REINFORCEMENT_FLYER_BORDER_SQ = 225.0f;  // 15 m
constexpr float REINFORCEMENT_MOVING_SPEED = 4.0f;       // m/s
constexpr int REINFORCEMENT_ROAD_CANDIDATES = 32;
constexpr int REINFORCEMENT_NODE_CANDIDATES = 32;
constexpr int REINFORCEMENT_CELL_CANDIDATES = 16;
constexpr int REINFORCEMENT_CELL_QUERY = 128;
constexpr float REINFORCEMENT_CELL_RADIUS = 20.0f;
constexpr int REINFORCEMENT_MARKER_VEHICLES = 10;
constexpr int REINFORCEMENT_RAID_DEFENSIVE = 8;
constexpr int REINFORCEMENT_RAID_OFFENSIVE = 9;
constexpr uint32_t REINFORCEMENT_SPAWN_FLAG = 0x40000;

// reinforcement_manager::flags.
constexpr uint32_t REINFORCEMENT_WAVE_SENT = 1u << 0;
constexpr uint32_t REINFORCEMENT_RESERVED = 1u << 1;
// reinforcement_slot::flags.
constexpr uint32_t REINFORCEMENT_SLOT_SPAWNED = 1u << 0;
constexpr uint32_t REINFORCEMENT_SLOT_ROAD = 1u << 1;
constexpr uint32_t REINFORCEMENT_SLOT_NODE = 1u << 2;
constexpr uint32_t REINFORCEMENT_SLOT_NAV = 1u << 3;

struct reinforcement_slot {
  int32_t squad_info = -1;  // the profile's squad this slot brings; -1 none
  squad_tracker tracker;
  object_handle placement = OBJECT_HANDLE_NONE;  // road path or spawn node; none on the mesh
  vector3 position;                              // where the squad spawned; zero when it failed
  uint32_t flags = 0;
};

struct reinforcement_manager {
  int32_t min_level = 2;
  int32_t reservation_group = 13;
  reinforcement_profile_ref profile;
  int32_t wave_delay = 0;  // the sent wave's spawn delay, kept across a reload of the tables
  timestamp wave_timer;
  reinforcement_slot slots[REINFORCEMENT_SLOTS];
  uint32_t flags = 0;
  // The exit line's accounting.
  int32_t waves_sent = 0;
  int32_t squads_spawned = 0;
  int32_t squads_released = 0;
};

struct reinforcement_point_state {
  object_handle witness = OBJECT_HANDLE_NONE;
  vector3 point;  // zero while unset
  timestamp follow_timer;
  timestamp green_timer;
  uint32_t frame = 0;  // the frame of the last computation; 0 when never
};

// What the reinforcements ask of the rest of the game; the defaults use the game's own answers.
struct viz_reinforcement_sources {
  int (*alert_level)();
  int (*viz_progression)();
  bool (*mission_running)();
  // The current modal activity is a raid.
  bool (*raid_running)();
  int (*difficulty)();
  // The nearest walkable border point over the loaded foot meshes.
  bool (*border_point)(const vector3& near, vector3* out);
  // The first character of the world's list, of a team 0..3 that looks on the VIZ as allied,
  // whose awareness holds a player; none when none does.
  object_handle (*witness_find)();
  // Whether the character still exists, is a non-player character and holds a player.
  bool (*witness_holds_player)(object_handle character);
  // The debug minimap-marker switch, and a marker at a place.
  bool (*debug_markers)();
};
viz_reinforcement_sources& viz_reinforcement_sources_get();
void viz_reinforcement_sources_reset();

// Per frame from the world-state update.
void reinforcements_update();
// World load: hunts -1, managers reset, the placement caches cleared, the point reset, the switch
// cleared.
void reinforcements_world_reset();
// Leaving the world: the managers' squad trackers are given back (the counts stay for the exit line).
void reinforcements_world_left();
// Per frame from the world-state update: markers at the managers' squads while the debug switch
// is on.
void reinforcement_markers_draw();
// The point where VIZ help converges, computed at most once per frame; false without a player.
bool player_reinforcement_point(vector3* out);
// Whether a spawned slot of either manager came from the placement.
bool reinforcement_squad_is_placed_at(object_handle placement);

// The script switches "disable_reinforcements" and "enable_reinforcements".
void reinforcements_set_disabled(bool disabled);
bool reinforcements_disabled();

const reinforcement_manager& reinforcement_manager_get(int which);
const reinforcement_point_state& reinforcement_point_get();
// The hunt orders ids (k 1 or 2); -1 when absent.
int32_t reinforcement_hunt_orders(int k);
// Squads handed a hunt order since the world load.
int reinforcement_hunt_orders_given();
// The team (0..3) looks on the VIZ as allied: the witnesses and the allied fighters' count.
bool team_allied_to_viz(int team);
// Markers drawn since the world load.
int reinforcement_markers_drawn();

// The squad placement's caches, cleared at world load; the game installs the placement's clear.
struct reinforcement_placement_hooks {
  void (*caches_clear)();
};
reinforcement_placement_hooks& reinforcement_placement_hooks_get();

// Makes this file's recording stand-ins the defaults of the interface slots they answer, until
// those subsystems land (called from the folder's registration, and with `reset` from its table's reset).
void viz_reinforcement_sources_stand_ins(bool reset);
