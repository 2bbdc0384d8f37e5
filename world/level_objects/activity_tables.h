#pragma once
// The three activity tables the level objects load: "activity_courier_chase.xtbl" (at most 20
// courier definitions), "activity_demolitions_master.xtbl" (32 records, with the player's progress
// kept in each record) and "activity_house_arrest.xtbl" (32 records with their reinforcements).
// The last two take records from their packages' "dlcNN_" variants and give them back when the
// package unloads.

#include <cstdint>

#include "world/level_objects/standard_rewards.h"

struct xml_node;
struct squad_definition;
struct spawn_vehicle_group;

constexpr char COURIER_TABLE_FILE[] = "activity_courier_chase.xtbl";
constexpr char DEMOLITIONS_MASTER_TABLE_FILE[] = "activity_demolitions_master.xtbl";
constexpr char HOUSE_ARREST_TABLE_FILE[] = "activity_house_arrest.xtbl";

constexpr int COURIER_DEFINITIONS_MAX = 20;
constexpr int COURIER_RADIO_LINES = 17;
constexpr float COURIER_SPEED_MIN = 1.0f;
constexpr float COURIER_SPEED_MAX = 30.0f;
constexpr int DEMOLITIONS_MASTER_RECORDS = 32;
constexpr int DEMOLITIONS_MASTER_PACKAGE_RECORDS = 6;
constexpr int DEMOLITIONS_MASTER_WEAPONS = 4;
constexpr int HOUSE_ARREST_RECORDS = 32;
constexpr int HOUSE_ARREST_PACKAGE_RECORDS = 4;
constexpr int HOUSE_ARREST_REINFORCEMENTS = 8;
constexpr int32_t HOUSE_ARREST_KILL_TIME_DEFAULT_MS = 28800000;

struct courier_definition {
  const char* name = nullptr;
  const char* base_activity_data = nullptr;  // its activity record's name (activity_services.activity_find)
  int32_t reward = 0;
  int32_t start_delay = 0;
  float normal_speed = COURIER_SPEED_MIN;
  float evade_speed = COURIER_SPEED_MIN;
  float catch_up_speed = COURIER_SPEED_MIN;
  float escape_speed = COURIER_SPEED_MIN;
  float vehicle_mass_multiplier = 1.0f;
  float vehicle_health_multiplier = 1.0f;
  const squad_definition* squad = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;
  int32_t radio_messages[COURIER_RADIO_LINES] = {};
};

struct demolitions_master_weapon {
  char weapon[32] = {};  // the weapon's row, by name (the weapon table is above the world)
  char icon[24] = {};    // "Non_Weapon_Icon_Name" when there is no weapon
  int32_t ammo = 0;
};

struct demolitions_master_record {
  const char* name = nullptr;  // at most 24 characters, in the table's string pool
  uint32_t name_hash = 0;
  const char* base_activity_data = nullptr;
  char info_body[129] = {};
  int32_t level = 0;
  int32_t radio_message = -1;
  standard_rewards rewards;
  bool use_vehicle_spawn = false;
  demolitions_master_weapon weapons[DEMOLITIONS_MASTER_WEAPONS];
  int32_t weapon_count = 0;
  int32_t time_limit = 0;
  int32_t par_time = 0;
  bool unlimited_ammo = false;
  bool multiple_target_buildings = false;
  char briefing_destroy[49] = {};
  char corner_hud_destroy[49] = {};
  char info_title_1[25] = {};
  char info_title_2[25] = {};
  char success[17] = {};
  char failure_ammo[17] = {};
  char failure_time[17] = {};
  char failure_range[17] = {};
  char failure_death[17] = {};
  float active_range = 25.0f;
  // The player's progress, kept in the record.
  int32_t best_time = 0;
  bool complete = false;
  bool discovered = false;
  bool par_beaten = false;
  int32_t times_completed = 0;
};

struct house_arrest_reinforcement {
  const squad_definition* squad = nullptr;  // none when unknown
  const spawn_vehicle_group* vehicle_group = nullptr;
  int32_t spawn_delay_ms = 0;
};

struct house_arrest_record {
  const char* name = nullptr;
  const char* base_activity_data = nullptr;
  int32_t level = 0;
  bool has_intro = false;
  int32_t intro_voice_line = -1;
  int32_t intro_anim_action = -1;
  int32_t radio_message = -1;
  house_arrest_reinforcement reinforcements[HOUSE_ARREST_REINFORCEMENTS];
  int32_t reinforcement_count = 0;
  int32_t hostage_kill_time_ms = HOUSE_ARREST_KILL_TIME_DEFAULT_MS;
  standard_rewards rewards;
};

// Loaders: false with a reason when the file cannot be read. The package variants load with
// index n (a missing variant loads nothing), the base table with -1.
bool courier_table_load();
bool demolitions_master_table_load(int package);
bool house_arrest_table_load(int package);
void demolitions_master_table_unload_dlc();
void house_arrest_table_unload_dlc();
// Readers of an open table (tests, the fuzz harness, the table check): the records kept.
int courier_table_load_from(const xml_node* table);
int demolitions_master_table_load_from(const xml_node* table, int package);
int house_arrest_table_load_from(const xml_node* table, int package);
void activity_tables_clear();
// Problems the last load of each table reported (a debug line each).
int activity_table_problems();
// The data tool's checks of the three tables (added once, from the world's registry).
bool activity_tables_check_register();

int courier_definition_count();
const courier_definition* courier_definition_find(const char* name);
int demolitions_master_count();
demolitions_master_record* demolitions_master_find(const char* name);
int house_arrest_count();
const house_arrest_record* house_arrest_find(const char* name);
