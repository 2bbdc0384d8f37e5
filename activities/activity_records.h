#pragma once
// The tables every activity type shares: the activity data of "activity.xtbl" (one record per
// kind of activity node, found by name), the per-district activity lists of "activity_spawn.xtbl"
// the ambient spawner draws from, and the timed-delivery records of "activity_timed_delivery.xtbl".
// The activity and delivery tables take records from their packages' "dlcNN_" variants and give
// them back when the package unloads; the spawn table is read again after every world load. A
// rejected record is named once (file, row, the missing or bad field).

#include <cstdint>

#include "world/level_objects/activity_hooks.h"
#include "world/level_objects/activity_tables.h"

struct xml_node;
struct spawn_vehicle_group;

constexpr char ACTIVITY_DATA_FILE[] = "activity.xtbl";
constexpr char ACTIVITY_SPAWN_FILE[] = "activity_spawn.xtbl";
constexpr char DELIVERY_TABLE_FILE[] = "activity_timed_delivery.xtbl";

constexpr int ACTIVITY_DATA_MAX = 128;
constexpr int ACTIVITY_DATA_SCRIPT_GROUPS = 4;
constexpr int DISTRICT_ACTIVITY_LISTS = 12;
constexpr int DISTRICT_ACTIVITY_ENTRIES = 32;
constexpr int DELIVERY_RECORDS_MAX = 32;
constexpr int DELIVERY_VOICE_LINES = 3;  // start, start response, win response

// Flags of an activity data record.
constexpr uint32_t ACTIVITY_DATA_GROUPS_ACTIVE = 0x1;  // run time only
constexpr uint32_t ACTIVITY_DATA_DISABLED = 0x2;
constexpr uint32_t ACTIVITY_DATA_LAYER_AT_START = 0x4;
constexpr uint32_t ACTIVITY_DATA_VEHICLES_AT_START = 0x8;
constexpr uint32_t ACTIVITY_DATA_HUMANS_AT_START = 0x10;
constexpr uint32_t ACTIVITY_DATA_RESTORE_AT_START = 0x20;
constexpr uint32_t ACTIVITY_DATA_VOICE_AT_START = 0x40;
constexpr uint32_t ACTIVITY_DATA_RATCHET_ALERT = 0x80;
constexpr uint32_t ACTIVITY_DATA_KORRID_REINFORCEMENT = 0x100;

// Music intensities of "music_info".
constexpr int32_t ACTIVITY_MUSIC_LIGHT = 3;
constexpr int32_t ACTIVITY_MUSIC_HEAVY = 5;

// One "base_activity" element.
struct activity_data {
  const char* name = nullptr;  // in the pool "Activity Data Names"
  float control_limit = 1.0f;
  int32_t script_groups[ACTIVITY_DATA_SCRIPT_GROUPS] = {-1, -1, -1, -1};
  int32_t script_group_count = 0;
  const char* managed_layer = nullptr;  // the layer named after the record, none when not registered
  int32_t min_alert_cap = 0;
  int32_t max_alert_cap = 3;
  const spawn_vehicle_group* vehicle_group = nullptr;
  const spawn_vehicle_group* optional_vehicle_group = nullptr;
  const char* human_group = nullptr;    // a population group's name, none when the record has none
  const char* voice_persona = nullptr;  // the persona's name, none when the record has none
  int32_t music_intensity = -1;
  const char* special_score = nullptr;
  uint32_t flags = 0;
};

// One entry of a district's list: an activity type (1..16), the control fraction at or below
// which it is offered, and its flags (DISTRICT_ACTIVITY_DONE once its activity succeeded).
constexpr uint32_t DISTRICT_ACTIVITY_DONE = 0x1;
struct district_activity_entry {
  int32_t type = 0;
  float threshold = 0.0f;
  uint32_t flags = 0;
};

struct district_activity_list {
  uint32_t district = 0xffffffffu;  // DISTRICT_NONE marks an unused list
  district_activity_entry entries[DISTRICT_ACTIVITY_ENTRIES];
  int32_t count = 0;
};

// One "Timed_Delivery" element. `record` is what the level objects' `record_find` answers.
struct delivery_record {
  activity_record record;  // name, the index of its activity data, kind 0
  uint32_t name_checksum = 0;
  const char* subtitle = nullptr;
  float vehicle_speed = -1.0f;
  int32_t vehicle_hit_points = -1;
  float vehicle_health = 1.0f;
  float end_radius = 5.0f;
  int32_t time_to_complete_ms = 0;
  int32_t time_to_fail_ms = 0;
  int32_t par_time_ms = 0;
  int32_t alert_level = 0;
  activity_rewards rewards;
  int32_t voice_lines[DELIVERY_VOICE_LINES] = {-1, -1, -1};
  const activity_data* activity = nullptr;  // "base_activity_data", none when unknown
};

// ---- the activity data ----
// Reads "activity.xtbl" (package -1; it first empties the table) or the package's variant on top;
// false with a reason when the file cannot be read (the table is left empty or as it was).
bool activity_tables_read(int package);
// Gives back the records of the last package read.
void activity_tables_unload_dlc();
// Reader of an open table (tests, the fuzz harness, the table check): the records kept.
int activity_tables_read_from(const xml_node* table, int package, const char* label);
void activity_tables_clear_records();
// The record of a name (any case), null when unknown; its index, -1 when unknown.
const activity_data* activity_data_find(const char* name);
int32_t activity_data_index(const char* name);
// The record at an index (the level objects' activity index), null outside 0..count-1.
const activity_data* activity_data_at(int32_t index);
int activity_data_count();

// ---- the district lists ----
// Empties the twelve lists, then reads "activity_spawn.xtbl"; false with a reason when the file
// cannot be read. Districts are looked up by name, so the world's districts must be in place.
bool activity_spawn_table_read();
int activity_spawn_table_read_from(const xml_node* table, const char* label);
void activity_spawn_table_clear();
// The list of a district, null when it has none; the list at 0..11 (unused lists included).
district_activity_list* district_activity_list_of(uint32_t district);
district_activity_list* district_activity_list_at(int index);

// ---- the delivery records ----
// As the activity data: package -1 empties the pool first. Each record draws its voice lines with
// one draw of the activities' seeded generator.
bool delivery_tables_read(int package);
void delivery_tables_unload_dlc();
int delivery_tables_read_from(const xml_node* table, int package, const char* label);
void delivery_tables_clear();
const delivery_record* delivery_record_find(const char* name);
int delivery_record_count();

// Problems the last reads reported (one per rejected record or entry).
int activity_records_problems();
// The data tool's checks of the three tables (they refuse a table with a rejected record).
bool activity_records_check_register();
