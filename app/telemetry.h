#pragma once
// Telemetry records of the world's events, built on the metrics log, with the context values
// they carry.
//
// The player context is the local player's, through a hook the game installs (0 without one).
// missing: the territory and liberation context from the world's territories and districts; the
// context values are those of a game without them (liberation 0, territory 0), and an object's name
// goes into a record as its name_crc.

#include <cstdint>

constexpr int TELEMETRY_BUILDING_DESTROYED = 9;
constexpr int TELEMETRY_SALVAGE = 21;
constexpr int TELEMETRY_VEHICLE_LEFT = 14;
// The metrics kinds list names no kind for the bomb tags: this one is the game's own.
constexpr int TELEMETRY_BOMB_TAG = 30;
// An activity's end is kind 8; its start and its run have no kind of the list: these are the
// game's own.
constexpr int TELEMETRY_ACTIVITY_END = 8;
constexpr int TELEMETRY_ACTIVITY_START = 31;
constexpr int TELEMETRY_ACTIVITY_RUN = 32;
// The name given to objects without one (name index 0xffff, or above 2047).
constexpr const char* TELEMETRY_DEFAULT_NAME = "default";

// What the records ask of the characters.
struct telemetry_hooks {
  // The 32-bit context of the local player (its object handle); 0 when there is none.
  uint32_t (*player_context)();
};
telemetry_hooks& telemetry_hooks_get();
void telemetry_hooks_reset();

uint32_t telemetry_player_context();
// 100 x (1 - the districts' weighted occupation control), 0 in multiplayer.
uint8_t telemetry_liberation_percent();
// Territory x 8 + difficulty level (low 3 bits); 0xff in a multiplayer match or the party mode.
uint8_t telemetry_territory_difficulty();
// The name of a world name-table index; the default name for 0xffff or an index above 2047.
const char* telemetry_object_name(uint32_t name_index);

// Kind 9, a propaganda building destroyed: its position (three floats) and the territory
// difficulty. The record's handle, or -1 when the metrics mode does not record it.
int telemetry_building_destroyed(const float position[3]);
// Kind 21, a building destroyed or salvaged: play time (whole seconds), territory difficulty,
// liberation percent, player context, the object's name (name_crc) and the local player's
// position (zero without a player).
int telemetry_salvage(const char* object_name, const float* player_position);
// Kind 14, the local player left a vehicle: play time, territory difficulty, liberation percent,
// player context, the seat, the vehicle's display name (name_crc), the player's position and how
// the ride ended (0 plainly, 1 the vehicle flipped, 2 the player died).
int telemetry_vehicle_left(int32_t seat, uint32_t vehicle_name, const float position[3], uint8_t end_kind);
// The bomb-tag game (kind 0 a tag found, 1 a bomb loaded into a car): the kind, player context,
// territory difficulty, liberation percent and the position.
int telemetry_bomb_tag(uint8_t kind, const float position[3]);
// An activity's start or run (kind TELEMETRY_ACTIVITY_START or _RUN): play time, territory
// difficulty, liberation percent, player context, the activity type and its modal flag.
int telemetry_activity_event(int kind, uint8_t type, bool modal);
// Kind 8, an activity's end, its 13 values: play time, territory difficulty, liberation percent,
// player context, type, modal flag, outcome (1 success; a modal activity without one: 2 the player
// alive, 3 dead), phase, ms it ran, the player's position, the district's handle.
struct telemetry_activity_ending {
  uint8_t type = 0;
  bool modal = false;
  uint8_t outcome = 0;
  uint8_t phase = 0;
  uint32_t running_ms = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  uint32_t district = 0xffffffffu;
};
int telemetry_activity_end(const telemetry_activity_ending& ending);
