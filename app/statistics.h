#pragma once
// The player's statistics: 639 rows (ids 0..638), each with a value type, an update rule and a
// kind (lifetime, or reset by a new game). Rows outside 0..638 (-1 included) are ignored, and no
// update happens while statistics tracking is disabled.

#include <cstddef>
#include <cstdint>

#include "base/byte_stream.h"

constexpr int STAT_ROW_COUNT = 639;
constexpr size_t STAT_FORMAT_SIZE = 64;

// Value types: 0 int8, 1 int16, 2/9/10 int32, 3-6 and 8 float, 7 (and any other) not numeric.
enum stat_value_type {
  STAT_TYPE_INT8 = 0,
  STAT_TYPE_INT16 = 1,
  STAT_TYPE_INT32 = 2,
  STAT_TYPE_FLOAT = 3,
  STAT_TYPE_TIME = 4,
  STAT_TYPE_DISTANCE = 5,
  STAT_TYPE_FLOAT_6 = 6,
  STAT_TYPE_TEXT = 7,
  STAT_TYPE_FLOAT_8 = 8,
  STAT_TYPE_INT32_9 = 9,
  STAT_TYPE_INT32_10 = 10,
};

// Update rules: add (counters; float add for float rows), keep the lowest (best times: an unset
// row takes the first value), or replace (weapon indices, counts computed elsewhere).
enum stat_update_rule { STAT_RULE_ADD = 0, STAT_RULE_LOWEST = 1, STAT_RULE_SET = 2 };
// Kinds: lifetime rows survive a new game; game rows are reset by it.
enum stat_kind { STAT_KIND_LIFETIME = 0, STAT_KIND_GAME = 1 };

struct profile_statistic_record {
  const char* name = "";
  int type = STAT_TYPE_INT32;
  int rule = STAT_RULE_ADD;
  int kind = STAT_KIND_LIFETIME;
  int32_t int_value = 0;   // integer rows, kept within the row's width
  float float_value = 0;   // float rows
  bool has_value = false;  // a lowest-value row has been given a value
};

// Rows named by the game's callers.
constexpr int STAT_DEMOLITION_TIME_FIRST = 10;  // "dm_01".."dm_17": 10..26
constexpr int STAT_DEMOLITION_COUNT = 17;
constexpr int STAT_DELIVERY_TIME_FIRST = 36;  // "td_01".."td_20": 36..55
constexpr int STAT_DELIVERY_COUNT = 20;
constexpr int STAT_VEHICLE_DESTRUCTION = 56;
constexpr int STAT_DESTROYED_BUILDINGS = 58;
constexpr int STAT_BOMB_TAGS = 59;
constexpr int STAT_DISTRICTS_FULL_MORALE = 67;        // a bit per district index
constexpr int STAT_DISTRICTS_FULL_MORALE_COUNT = 68;  // the bits set
constexpr int STAT_LEAST_FAVOURITE_WEAPON = 98;
constexpr int STAT_FAVOURITE_WEAPON = 117;
constexpr int STAT_LIFETIME_XP_EVENT_FIRST = 123;  // 123 + event, up to 206
constexpr int STAT_LIFETIME_XP_EVENT_COUNT = 84;
constexpr int STAT_FUEL_CELLS = 637;

// Flags behind stats_tracking_disabled: a cheat used since the main menu, tracking switched off,
// and a third blocking state.
extern bool stats_cheat_used;
extern bool stats_tracking_off;
extern bool stats_blocked;
// Set by the main menu and the level-load start.
extern bool statistics_recording_flag;
bool stats_tracking_disabled();
bool stats_recording_allowed();

// The record of a row, null outside 0..638.
profile_statistic_record* stat_record(int row);
int stat_row_by_name(const char* name);
int stat_find(const char* name);

void stat_update(int row, int32_t amount);
void stat_update(int row, float amount);
void stat_increment(int row);
// Stores a value by the row's width (integer rows saturate at their width's range).
void stat_set_value(int row, int32_t value);
void stat_set_value(int row, float value);
// Raises the row to `value` when that is larger.
void stat_update_max(float value, int row);

int32_t stat_get_value(const profile_statistic_record* record);
int32_t stat_get_value(int row);
float stat_value_as_float(const profile_statistic_record* record);
float stat_get_float_value(int row);
bool stat_is_integer(const profile_statistic_record* record);
// The value as shown on the statistics screen; the length written.
int stat_format_value(const profile_statistic_record* record, char* buffer, size_t size);

// Clears the game rows, the lifetime rows, or both.
void stats_reset(bool game, bool lifetime);

// Whole seconds of a finished timed activity into the row of the first "dm_NN" (or "td_NN") in
// the activity's name; the row keeps the lowest time.
void stats_record_demolition_time(const char* name, float milliseconds);
void stats_record_delivery_time(const char* name, float milliseconds);

// A vehicle damaged by someone: the values the statistic needs from the objects involved.
struct stats_vehicle_damage {
  bool attacker_is_player;
  int default_team;
  float destruction_value;
  float max_hit_points;
  float hp_before;
  float hp_now;
};
void stats_note_vehicle_damage(const stats_vehicle_damage& damage);

// Building damage done in this game: destruction adds each hit's damage (and -1.0 for each piece
// it destroys, as its callers pass). Nothing is added while tracking is disabled; a new game
// (stats_reset with `game`) clears it.
// MINIMAL: the front end and menus subsystem: the statistics screens, with the statistic's row and
// what reads it.
void damage_statistic_add(float amount);
float damage_statistic_value();

// The statistics section of a saved game: the row count, then per row its 32-bit value and a
// byte that is 1 when the row holds a value.
bool stats_save(byte_writer& out);
bool stats_load(byte_reader& in);

// A kill of a human by hit kind, attacker and victim (handles).
// missing: the play statistics of kills; kills are only counted.
void stats_on_kill(int kind, uint32_t attacker, uint32_t victim);
int stats_kills_seen();
