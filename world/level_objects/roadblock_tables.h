#pragma once
// The roadblock tables: "roadblock_formation.xtbl" (barricades and turrets laid out in a frame
// across the road; pool of 8) and "roadblock_types.xtbl" (a formation and squads; pool of 16,
// with one pool of 32 squad entries shared by every type). Names live in one 512-byte pool.

#include <cstdint>

#include "base/vector.h"

struct xml_node;
struct squad_definition;
struct spawn_vehicle_group;

constexpr int ROADBLOCK_FORMATIONS_MAX = 8;
constexpr int ROADBLOCK_TYPES_MAX = 16;
constexpr int ROADBLOCK_SQUAD_ENTRIES_MAX = 32;
constexpr int ROADBLOCK_BARRICADES_MAX = 8;
constexpr int ROADBLOCK_TURRETS_MAX = 4;
constexpr int ROADBLOCK_TYPE_SQUADS_MAX = 8;
constexpr size_t ROADBLOCK_NAME_POOL_BYTES = 512;
constexpr const char* ROADBLOCK_FORMATION_FILE = "roadblock_formation.xtbl";
constexpr const char* ROADBLOCK_TYPES_FILE = "roadblock_types.xtbl";

// Squad entry flags.
constexpr uint8_t ROADBLOCK_SQUAD_ALLOW_PURSUIT = 0x01;
constexpr uint8_t ROADBLOCK_SQUAD_STAY_IN_VEHICLE = 0x02;

struct roadblock_barricade_pos {
  vector3 offset;         // (x, 0, z) in the roadblock frame
  float rotation = 0.0f;  // radians
};

struct roadblock_turret_pos {
  const char* turret_type = nullptr;  // a turret table name
  vector3 offset;
  float rotation = 0.0f;
};

struct formation_info {
  const char* name = nullptr;
  roadblock_barricade_pos barricades[ROADBLOCK_BARRICADES_MAX];
  int barricade_count = 0;
  roadblock_turret_pos turrets[ROADBLOCK_TURRETS_MAX];
  int turret_count = 0;
};

struct roadblock_squad_entry {
  const squad_definition* squad = nullptr;
  const spawn_vehicle_group* vehicle_group = nullptr;
  vector3 offset;
  float rotation = 0.0f;
  uint8_t flags = 0;
};

struct roadblock_data {
  const char* name = nullptr;
  uint32_t name_hash = 0;
  roadblock_squad_entry* squads[ROADBLOCK_TYPE_SQUADS_MAX] = {};
  int squad_count = 0;
  const formation_info* formation = nullptr;
};

// Start-up: clears the pools and the names, then loads the two tables from the data folder, or
// from `folder` (ending in '/'). The squad definitions must be loaded first. False with a reason
// when a table cannot be read (a missing table loads nothing).
bool roadblock_tables_init(const char* folder = "");
// From open tables (tests, the data tool and the fuzz harness): the records taken.
int roadblock_formations_load_from(const xml_node* table);
int roadblock_types_load_from(const xml_node* table);
void roadblock_tables_clear();
// Records skipped or children dropped since the last clear.
int roadblock_table_problems();

const formation_info* roadblock_formation_find(const char* name);
const roadblock_data* roadblock_type_find(const char* name);
int roadblock_squad_entries_used();

// Turret table names are checked through this (installed by the game; any name by default).
using roadblock_turret_known_fn = bool (*)(const char* name);
void roadblock_tables_set_turret_check(roadblock_turret_known_fn known);

bool roadblock_tables_check_register();
