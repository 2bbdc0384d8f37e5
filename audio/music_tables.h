#pragma once
// The music control's two tables. "zvk_music.xtbl" holds one record per "Music" element: its name,
// the music table (".mtbl") the music system plays for it and a volume per music state (the music
// system reads the same elements' "Name" for the scores it loads at its start). The variables of
// "zvk_music_variables.xtbl" weigh what the intensity counts and set the percent each music state
// starts at.
//
// Music table layout: Table / Music { Name, MTBL_Filename / Filename, Ambience / Neutral / Volume,
// Combat_Light_Lull / Volume, Combat_Light / Volume, Combat_Heavy_Lull / Volume, Combat_Heavy /
// Volume }. Variables layout: Table / ZVK_Music_Variables { Intensity_Calculations {
// Intensity_Factor_Total, Combat { the targeting groups, Max_Combat_Intensity_Factor }, AI_Awareness
// { AI_Aware, AI_Search }, Alert_Level }, Intensity_Thresholds }.

#include <cstdint>

class mempool_base;
struct xml_node;

constexpr int MUSIC_STATES = 6;
constexpr int MUSIC_NAME_SIZE = 64;
constexpr float MUSIC_DEFAULT_VOLUME = 0.8f;

// The music states.
enum music_state_kind : int {
  MUSIC_SILENCE = 0,
  MUSIC_AMBIENCE = 1,
  MUSIC_LIGHT_LULL = 2,
  MUSIC_LIGHT = 3,
  MUSIC_HEAVY_LULL = 4,
  MUSIC_HEAVY = 5,
};

// The state's id in the music tables: 0x11, 0x22, 0x55, 0x44, 0x77, 0x66; 0x11 for any other.
int music_state_id(int state);
constexpr int MUSIC_AMBIENCE_ID = 0x22;
// "_SILENCE" .. "_COMBAT_HEAVY" (any case) give 0..5; any other name 0.
int music_state_from_suffix(const char* name);
const char* music_state_suffix(int state);

// Result codes of the readers (a record missing a required field; a table that is full).
constexpr int MUSIC_TABLE_MISSING_FIELD = -5;
constexpr int MUSIC_TABLE_FULL = -13;

struct music_record {
  char name[MUSIC_NAME_SIZE] = {};
  char table_file[MUSIC_NAME_SIZE] = {};  // the ".mtbl" the music system loads
  float volumes[MUSIC_STATES] = {0.0f,
                                 MUSIC_DEFAULT_VOLUME,
                                 MUSIC_DEFAULT_VOLUME,
                                 MUSIC_DEFAULT_VOLUME,
                                 MUSIC_DEFAULT_VOLUME,
                                 MUSIC_DEFAULT_VOLUME};
  int32_t table = -1;  // the music system's id of the loaded table, -1 until it is loaded
};

// The counters the combat factors weigh, in the variables' order.
enum music_counter : int {
  MUSIC_HEALTH_LT_50,
  MUSIC_HEALTH_LT_30,
  MUSIC_HEALTH_LT_15,
  MUSIC_VIZ_GTE_1,
  MUSIC_VIZ_GTE_5,
  MUSIC_VIZ_GTE_10,
  MUSIC_LIGHT_VEHICLE_GTE_1,
  MUSIC_LIGHT_VEHICLE_GTE_2,
  MUSIC_HEAVY_VEHICLE_GTE_1,
  MUSIC_AAX_FLIER_GTE_1,
  MUSIC_ATACX_FLIER_GTE_1,
  MUSIC_RAIDER_GTE_1,
  MUSIC_RAIDER_GTE_5,
  MUSIC_RAIDER_GTE_10,
  MUSIC_COUNTERS,
};
// The counters of the player's health (the others count those targeting him).
constexpr int MUSIC_HEALTH_COUNTERS = 3;

struct music_variables {
  int32_t factor_total = 0;
  int32_t combat[MUSIC_COUNTERS] = {};
  int32_t max_combat = 0;
  int32_t alerted = 0;    // "AI_Alerted_to_Player"
  int32_t searching = 0;  // "AI_Searching_for_Player"
  int32_t alert[4] = {};  // green, yellow, orange, red
  // The percent each music state starts at.
  int32_t thresholds[MUSIC_STATES] = {0, 0, 20, 25, 50, 80};

  int32_t awareness_cap() const { return alerted > searching ? alerted : searching; }
  int32_t alert_cap() const;
};

// Reads the "Music" records into `records` (room for `capacity`); the count in `*count`. A name
// met before reuses its record. 0, or the code of the first bad record (-5 missing name or file
// name, or a volume that does not parse; -13 no room), which stops the table with the records
// before it kept and the reason in the message buffer.
int music_records_read(const xml_node* table, music_record* records, int capacity, int* count);
// The records of the table, from the pool (one per "Music" element); null with *count 0 when the
// table has none or the pool is short. The read's code in `*code`.
music_record* music_records_load(const xml_node* table, mempool_base* pool, int* count, int* code);
// Reads the variables; 0, or -5 (with the reason) when a present group lacks one of its fields or
// a field does not parse. The groups before the bad one are kept.
int music_variables_read(const xml_node* table, music_variables* out);

// The readers' checks for `zvktool xtbl check`.
bool music_table_check(const xml_node* table, const char* label);
bool music_variables_check(const xml_node* table, const char* label);
