#pragma once
// Squad progression: for each faction ("Primary VIZ", "Reinforcement VIZ", "Korrid", "Vururedo")
// and each progression level 0..7, which character types with which loadouts a spawned squad's
// members may be and how often. A pick takes a member for a team at its current level among the
// types held in the character type set; outside missions the per-team reservation groups (4 for
// allied fighters and civilians, 5 VIZ, 6 vururedos) are kept holding the types the picks need,
// for the world state's owner 17. The vehicle pick reserves a squad vehicle type the same way.

#include <cstdint>

struct character_info;
struct spawn_group_vehicle;
struct table_problems;
struct vehicle_info;
struct xml_node;

constexpr int PROGRESSION_TABLES = 4;
constexpr int PROGRESSION_LEVELS = 8;
constexpr int PROGRESSION_ENTRIES_MAX = 8;
constexpr int32_t SQUAD_RESERVATION_POLL_MS = 200;
constexpr int SQUAD_VEHICLE_SEATS_PREFERRED = 4;
constexpr const char* SQUAD_PROGRESSION_TABLE = "squad_progression.xtbl";

enum progression_table_id : int {
  PROGRESSION_PRIMARY_VIZ = 0,
  PROGRESSION_REINFORCEMENT_VIZ = 1,
  PROGRESSION_KORRID = 2,
  PROGRESSION_VURUREDO = 3,
};

struct progression_entry {
  const character_info* human_type = nullptr;
  int32_t loadout = -1;  // loadout index, -1 none
  int32_t spawn_weight = 0;
};

struct progression_level {
  progression_entry entries[PROGRESSION_ENTRIES_MAX];
  int32_t count = 0;
  int32_t total_weight = 0;
  // The level's distinct character types, most weighted first; unused slots null.
  const character_info* types[PROGRESSION_ENTRIES_MAX] = {};
};

struct progression_table {
  const char* name = nullptr;
  int32_t team = -1;
  progression_level levels[PROGRESSION_LEVELS];
  int32_t type_cursor = 0;
};

// What the picks read of the character table and the squads; the defaults use the game's.
struct squad_progression_sources {
  const character_info* (*character_find)(const char* name);
  int (*loadout_find)(const char* name);
  int (*character_count)();
  const character_info* (*character_at)(int index);
  // Whether a squad of the team uses a vehicle spawn group that is, or shares a member with, the
  // group.
  bool (*team_squads_use_vehicles)(int team, const spawn_group_vehicle* group);
  int (*player_team)();
};
squad_progression_sources& squad_progression_sources_get();
void squad_progression_sources_reset();

// -1: every table reset, then the base table read. A package: its "dlc%02d_" table is read and
// each table it names is reset before it is refilled. False only for a damaged file.
bool squad_progression_load(int package);
// Reads a parsed table (package -1 resets all four first); the tables filled. Skipped rows and
// elements and levels that repeat the one before for lack of rows are noted in `problems`.
int squad_progression_read(const xml_node* table, int package, table_problems* problems = nullptr);
void squad_progression_clear();
const progression_table* progression_table_get(int id);
const progression_table* progression_table_find(const char* name);
// The level a table's team is at now (0..7).
int progression_table_level(const progression_table* table);

// A member for the team: its character type (held and ready) and loadout; false when none.
bool squad_member_pick(int team, bool reinforcement, progression_entry* out);
// The mission lock's reservation of n types of the team's table for group 1.
void squad_types_reserve(int team, int n);
// A vehicle type of the group for a squad of the team; null when none is ready.
const vehicle_info* squad_vehicle_pick(int team, const spawn_group_vehicle* group);
// The per-team group upkeep of groups 4 to 6 (every 200 ms each).
void squad_reservation_upkeep();
bool squad_progression_check(const xml_node* table, const char* label);
