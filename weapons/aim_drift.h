#pragma once
// "aim_drift.xtbl": how the aim of non-player characters drifts and settles on a target. Named
// profiles with an acquire time, direction-change times, penalties, bonuses and an error cone;
// each weapon row points to one. The first load makes room for its profiles and 5 more, which
// content packages ("dlc%02d_aim_drift.xtbl") may fill; a reload rewrites the profiles in place so
// that the weapon rows' pointers stay valid.

#include <cstdint>

struct table_problems;
struct xml_node;

constexpr const char* AIM_DRIFT_FILE = "aim_drift.xtbl";
constexpr int AIM_DRIFT_NAME_SIZE = 64;
constexpr int AIM_DRIFT_SPARE_PROFILES = 5;
// The most profiles a table holds (its first load plus the spare profiles).
constexpr int AIM_DRIFT_PROFILES_MAX = 128;

struct aim_drift_profile {
  char name[AIM_DRIFT_NAME_SIZE] = {};
  int32_t direction_change_min_time = 0;  // milliseconds
  int32_t direction_change_max_time = 0;
  int32_t acquire_time = 0;  // milliseconds
  float acquire_penalty = 0.0f;
  float penalty_offscreen = 0.0f;
  float penalty_player = 0.0f;
  float penalty_player_in_cover = 0.0f;
  float penalty_my_speed = 0.0f;
  float penalty_target_speed = 0.0f;
  float bonus_kneeling = 0.0f;  // a fraction: the table's percent / 100
  float bonus_return_fire = 0.0f;
  float error_min_degrees = 0.0f;
  float error_max_degrees = 0.0f;
  float error_grow_rate = 0.0f;
  float error_decay_rate = 0.0f;
  float error_pos_vert_scale = 0.0f;
  float error_neg_vert_scale = 0.0f;
  float error_max_vert_meters = 0.0f;
};

struct aim_drift_table {
  aim_drift_profile rows[AIM_DRIFT_PROFILES_MAX];
  int count = 0;
  int capacity = 0;  // 0 until the first load
};

enum aim_drift_load_kind { AIM_DRIFT_FRESH, AIM_DRIFT_PACKAGE, AIM_DRIFT_RELOAD };

// Empties the table (no profiles, no room made).
void aim_drift_table_clear(aim_drift_table& table);
// Reads the "Profile" records of a parsed table. A fresh read makes room for its records and 5
// more and fills them from the first; a package read appends behind the others, refusing profiles
// past the room with a message naming the profile; a reload reads each record into the profile of
// its name (any case) and skips names without one. A profile missing "Acquire", "DirectionChange",
// "Penalties" or "Error", or one of their values, is noted and not counted. False when a fresh
// read has no room for its records.
bool aim_drift_read(aim_drift_table& table, const xml_node* parsed, aim_drift_load_kind kind, table_problems& problems);
const aim_drift_profile* aim_drift_table_find(const aim_drift_table& table, const char* name);

// ---- the program's table ----
// The base table (`package` -1: "aim_drift.xtbl"; read only when `reload` matches whether the
// table has been made) or a package's "dlc%02d_aim_drift.xtbl". An absent file changes nothing;
// false for a damaged one.
bool aim_drift_load(int package, bool reload);
// Profile by name (any case); null for a null or unknown name.
const aim_drift_profile* aim_drift_find(const char* name);
const aim_drift_table& aim_drift_main();
void aim_drift_main_clear();

// Registers the table check of the aim drift table (weapons' registry).
bool aim_drift_check_register();
