#pragma once
// "weapon_firing_patterns.xtbl": how non-player characters fire in bursts. Per named pattern, the
// burst length and the pause after it as functions of the target's distance relative to the
// weapon's range (control points sorted by range), how low ammunition makes targets count as
// farther away, and five modifiers of that range. The AI's weapon handling asks the queries below.

#include <cstddef>
#include <cstdint>

#include "base/string_pool.h"

struct table_problems;
struct xml_node;

constexpr const char* FIRING_PATTERNS_FILE = "weapon_firing_patterns.xtbl";
constexpr int FIRING_PATTERN_POINTS_MAX = 8;
constexpr int FIRING_PATTERN_AMMO_MINIMUMS_MAX = 3;
constexpr int FIRING_PATTERN_SPARE = 5;
// The most patterns a table holds (its first load plus the spare patterns).
constexpr int FIRING_PATTERNS_MAX = 128;
constexpr size_t FIRING_PATTERN_TEXT_BYTES = 8 * 1024;

struct firing_pattern_point {
  float range_percent = 0.0f;
  float min_burst_size = 0.0f;
  float max_burst_size = 0.0f;
  float min_burst_interval = 0.0f;  // seconds
  float max_burst_interval = 0.0f;
};

struct firing_pattern_ammo_minimum {
  float ammo_percent = 0.0f;
  float min_effective_range = 0.0f;
};

struct firing_pattern_modifier {
  float multiplier = 1.0f;  // 0.1 .. 5.0
  float adjustment = 0.0f;  // -2.0 .. 2.0
};

struct firing_pattern {
  const char* name = nullptr;
  firing_pattern_point control_points[FIRING_PATTERN_POINTS_MAX];  // ascending range percent
  int32_t control_point_count = 0;
  firing_pattern_ammo_minimum ammo_minimums[FIRING_PATTERN_AMMO_MINIMUMS_MAX];  // descending ammo percent
  int32_t ammo_minimum_count = 0;
  firing_pattern_modifier alert_modifier;
  firing_pattern_modifier flyer_modifier;
  firing_pattern_modifier heavy_vehicle_modifier;
  firing_pattern_modifier normal_vehicle_modifier;
  firing_pattern_modifier covering_fire_modifier;
};

struct firing_pattern_table {
  firing_pattern rows[FIRING_PATTERNS_MAX];
  int count = 0;
  int capacity = 0;  // 0 until the first load
  char text[FIRING_PATTERN_TEXT_BYTES];
  string_pool strings;
};

// Empties the table (no patterns, no room made).
void firing_pattern_table_clear(firing_pattern_table& table);
// Reads the "Firing_Pattern" records of a parsed table behind the patterns already read; the first
// read makes room for its records and 5 more. A pattern without a name is skipped; one without
// "Control_Points", without a valid point or without "Ammo_Minimums" is noted and not counted;
// patterns past the room are refused with a message naming them. False when the first read has
// no room for its records.
bool firing_pattern_read(firing_pattern_table& table, const xml_node* parsed, table_problems& problems);
const firing_pattern* firing_pattern_table_find(const firing_pattern_table& table, const char* name);

// ---- the program's table ----
// The base table once (`package` -1; later calls do nothing) or a package's
// "dlc%02d_weapon_firing_patterns.xtbl". An absent file changes nothing; false for a damaged one.
bool firing_patterns_load(int package);
bool firing_patterns_loaded();
// Pattern by name (any case); null for a null or unknown name.
const firing_pattern* firing_pattern_find(const char* name);
const firing_pattern_table& firing_patterns_main();
void firing_patterns_main_clear();

// ---- the queries (range percent: the target's distance / the weapon's range) ----
// A new burst's length: a random count between the interpolated minimum and maximum (times the
// difficulty's burst factor in single player outside activities), at least 1.
int32_t firing_pattern_burst_size(const firing_pattern* pattern, float range_percent);
// The two bounds that draw is made between (each at least 1); 1 and 1 without a usable pattern.
void firing_pattern_burst_bounds(const firing_pattern* pattern, float range_percent, float* low, float* high);
// The interpolated maximum, rounded up.
int32_t firing_pattern_max_burst_size(const firing_pattern* pattern, float range_percent);
// The interpolated minimum and maximum pause after a burst, in seconds (0 and 0 without a usable
// pattern).
void firing_pattern_interval_bounds(const firing_pattern* pattern, float range_percent, float* low, float* high);
// A random pause between the interpolated minimum and maximum, in milliseconds.
int32_t firing_pattern_burst_interval(const firing_pattern* pattern, float range_percent);
// The last point's maximum pause in milliseconds.
int32_t firing_pattern_longest_interval(const firing_pattern* pattern);
// The floor of the range percent for the loaded fraction of a magazine (0 .. 1).
float firing_pattern_min_range_for_ammo(const firing_pattern* pattern, float ammo_fraction);

// Registers the table check of the firing pattern table (weapons' registry).
bool firing_patterns_check_register();
