#pragma once
// Who comes to fight when the player is hunted. "reinforcement_profile.xtbl" lists the VIZ
// reinforcement profiles: for an alert level and a VIZ progression level, which squads come, how
// they travel, which vehicles they need and how long a wave waits before the next.
// "korrid_reinforcement.xtbl" (and a package's "dlc%02d_" copy) lists the allied fighters' squads
// that come to help, each with the civilian support it needs and how long it stays away after.
//
// Holders never keep a pointer into the tables across frames: a reload (also on a package's
// activation) frees every profile and refills the arrays. They keep a reference (pool index and
// the tables' generation) and resolve it at each use; a reference of an earlier load resolves to
// nothing. Vehicle spawn groups are kept by their name checksum and looked up at each use, so a
// group of a package that went resolves to none. The names of the profiles live in a 2048-byte
// pool emptied at every full load.

#include <cstdint>

#include "base/bounded_array.h"

struct spawn_group_vehicle;
struct table_problems;
struct xml_node;

constexpr int REINFORCEMENT_PROFILES_MAX = 85;
constexpr int REINFORCEMENT_NAME_POOL_BYTES = 2048;
constexpr int REINFORCEMENT_SQUADS_MAX = 4;
constexpr int KORRID_REINFORCEMENTS_MAX = 8;
constexpr int32_t REINFORCEMENT_SPAWN_DELAY_MAX_MS = 600000;
constexpr const char* REINFORCEMENT_PROFILE_TABLE = "reinforcement_profile.xtbl";
constexpr const char* KORRID_REINFORCEMENT_TABLE = "korrid_reinforcement.xtbl";

// reinforcement_profile::travel_modes.
constexpr uint32_t REINFORCEMENT_ON_FOOT = 1u << 0;
constexpr uint32_t REINFORCEMENT_IN_VEHICLE = 1u << 1;
constexpr uint32_t REINFORCEMENT_FLYER = 1u << 2;

struct reinforcement_squad_info {
  int32_t squad_def = -1;         // squad definition pool index
  int32_t casual_squad_def = -1;  // the squad on the easiest difficulty; squad_def when absent
  bool destroy_partial = false;   // the tracker lets the squad go when it loses a member
  uint32_t vehicle_group = 0;     // vehicle spawn group name checksum; 0 none
};

struct reinforcement_profile {
  const char* name = nullptr;
  int32_t alert_level = 0;        // 0..3
  int32_t progression_level = 0;  // 0 or more
  int32_t spawn_delay = 0;        // ms, 0..600000: the wait after a wave is gone
  uint32_t travel_modes = 0;
  uint32_t vehicle_reservation = 0;  // group checksum, 0 none
  uint32_t required_group = 0;       // group checksum, 0 none
  reinforcement_squad_info squads[REINFORCEMENT_SQUADS_MAX];
  int32_t squad_count = 0;
};

struct korrid_reinforcement_info {
  int32_t squad_def = -1;     // squad definition pool index
  float morale_level = 1.0f;  // 0..1: the support the entry needs
  int32_t respawn_delay = 0;  // ms, 0 or more
};

// A profile or an allied entry as a holder keeps it across frames.
struct reinforcement_profile_ref {
  int32_t index = -1;
  uint32_t generation = 0;
};
struct korrid_reinforcement_ref {
  int32_t index = -1;  // 0..7 base array, 8..15 package array
  uint32_t generation = 0;
};

// How the readers find squad definitions by name and the uses find vehicle spawn groups by
// checksum; the defaults use the game's tables (the table check takes any non-empty squad name).
struct reinforcement_table_sources {
  int (*squad_find)(const char* name);  // pool index, -1 unknown
  const spawn_group_vehicle* (*group_from_checksum)(uint32_t checksum);
  bool (*mission_running)();
};
reinforcement_table_sources& reinforcement_table_sources_get();
void reinforcement_table_sources_reset();

// Frees every profile, empties the name pool, reads the profile table, then the allied table of
// the package (-1 the base game). Each load starts a new generation. False only for a damaged
// file.
bool reinforcement_tables_load(int package);
// The allied table: the package array emptied; -1 also empties the base array and reads the base
// file; a package reads its "dlc%02d_" copy (silently none when absent). False for a damaged file.
bool korrid_reinforcement_load(int package);
// The same from parsed tables; the records kept. Refused records are noted in `problems`.
int reinforcement_profiles_read(const xml_node* table, table_problems* problems = nullptr);
int korrid_reinforcement_read(const xml_node* table, int package, table_problems* problems = nullptr);
// Every profile and entry gone (a new generation).
void reinforcement_tables_clear();

uint32_t reinforcement_tables_generation();
int reinforcement_profiles_used();
int korrid_reinforcement_count(bool package);
const korrid_reinforcement_info* korrid_reinforcement_at(bool package, int index);

// Empties `out`; for a progression level of 0 or more appends, in pool order while there is
// room, every profile of the alert and progression level that is usable for the group. The count.
int reinforcement_profiles_find(int alert_level, int progression_level, int group,
                                fixed_array<const reinforcement_profile*>* out);
// Whether the profile's groups have held vehicle types (and, outside a mission, whether its
// reservation could be had in the group: the sets not locked, the group free or the
// reinforcements', with room).
bool reinforcement_profile_usable(const reinforcement_profile* p, int group);

reinforcement_profile_ref reinforcement_profile_ref_of(const reinforcement_profile* p);
// The profile of a reference of this generation; null for a stale or empty one.
const reinforcement_profile* reinforcement_profile_resolve(reinforcement_profile_ref ref);
// A group checksum's group as loaded now; null for 0 or a group gone.
const spawn_group_vehicle* reinforcement_group(uint32_t checksum);

// The allied entry to send at the support level: of the package array when it holds any, else
// the base array, the entry with the highest morale level not above the support (the first of
// equal ones; a level of 0 never). Null when none.
const korrid_reinforcement_info* korrid_reinforcement_pick(float support);
// The same as a reference, for holders across frames; false when none.
bool reinforcement_allied_pick(float support, korrid_reinforcement_ref* out);
const korrid_reinforcement_info* reinforcement_allied_resolve(korrid_reinforcement_ref ref);

// Table checks of `zvktool xtbl check`.
bool reinforcement_profile_check(const xml_node* table, const char* label);
bool korrid_reinforcement_check(const xml_node* table, const char* label);
bool reinforcement_tables_check_register();
