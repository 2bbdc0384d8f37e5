#pragma once
// The single-player alert: a continuous alert value from which the level 0..3 (green, yellow,
// orange, red) follows with hysteresis. Hostile acts add gain (ai/campaign/alert_events.h), VIZ
// characters in contact raise it while green, witnesses lift it to yellow, and time lowers it once
// a second. Missions and activities set the value or bound it between a floor and a cap. Nothing
// runs in a multiplayer match or the party mode.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
struct xml_node;

constexpr int ALERT_LEVEL_COUNT = 4;
constexpr int ALERT_WITNESSES_MAX = 10;
constexpr int32_t ALERT_TICK_MS = 1000;
constexpr int32_t ALERT_GRACE_MS = 500;
constexpr int32_t ALERT_WITNESS_DELAY_MS = 1000;
// The level walk settles within this many steps; a damaged table can never hang the tick.
constexpr int ALERT_WALK_STEPS_MAX = 4;
constexpr const char* ALERT_LEVEL_TABLE = "alert_level.xtbl";

struct alert_level_info {
  int32_t level = 0;
  float min = 0.0f;
  float max = 0.0f;
  float lower = 0.0f;
  float upper = 0.0f;
  float decay_rate = 1.0f;
  const char* min_name = nullptr;
  const char* max_name = nullptr;
  const char* decay_name = nullptr;
};

struct alert_settings {
  float contact_grow_rate = 1.0f;
  float structure_damage_threshold = 0.0f;
  float max_decay_multiplier = 4.0f;
  float decay_ramp_period = 20.0f;
  int32_t decay_start_ms = 20000;
  float lha_min_decay_distance = 30.0f;
  float lha_max_decay_distance = 150.0f;
  float lha_minimum_decay = 10.0f;
  float lha_maximum_decay = 50.0f;
};

struct alert_state {
  float value = 0.0f;
  int32_t level = 0;
  int32_t previous_level = 1;
  float pending_gain = 0.0f;
  float floor_value = 0.0f;
  int32_t floor_level = 0;
  float cap_value = 0.0f;
  int32_t cap_level = 3;
  timestamp tick_time;
  timestamp level_changed_time;
  timestamp decay_start_time;
  bool decay_restart = true;
  object_handle witnesses[ALERT_WITNESSES_MAX] = {};
  int32_t witness_count = 0;
  timestamp witness_time;
  timestamp grace_time;
  vector3 last_hostile_position;
  bool last_hostile_valid = false;
  int32_t highest_level = 0;  // the highest level reached since the world loaded
};

// Reads a parsed "alert_level.xtbl" ("Table" with "GameStateData"); `label` names it in messages.
// A table whose bands overlap (a level's max at or above the next level's min) is refused with a
// message naming both levels and nothing is kept.
bool alert_level_table_read(const xml_node* table, const char* label);
// Reads the base game's table (a content package has none); a missing table keeps the built-in
// values, a damaged or refused one gives false.
bool alert_level_table_load();
// Registers the table check of the data tool.
bool alert_level_table_register();
// Puts the levels, the settings and the state back as they are before any table is read.
void alert_level_reset_tables();

const alert_level_info& alert_level_info_get(int level);
const alert_settings& alert_settings_get();
const alert_state& alert_state_get();
// Tests build a state by hand (bands included) through these.
alert_state& alert_state_edit();
alert_level_info& alert_level_info_edit(int level);

void alert_world_reset();
void alert_update();
int alert_level_get();
float alert_value_get();
void alert_value_set(float value);
void alert_level_update();
void alert_level_set(int level);
void alert_value_set_to_level(int level);
void alert_bounds_set(int min_level, int max_level);
void alert_bounds_reset();
int alert_level_from_name(const char* name);
float alert_level_progress();
void alert_note_hostile_position(const vector3& position);
void alert_add_witness(object_handle character);
bool alert_grace_pair_blocked(const human* a, const human* b);
bool alert_grace_running();
// Adds to the gain the next tick applies.
void alert_pending_gain_add(float gain);
// The level the value gives from level `from` (the walk of at most four steps).
int alert_level_walk(int from, float value);
