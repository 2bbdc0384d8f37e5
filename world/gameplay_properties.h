#pragma once
// The gameplay and level-of-detail property tables of destroyable and movable level objects:
// "gameplay_properties.xtbl" gives each named set its chunk flags, importance, team, destruction
// thresholds, salvage and value and points at a record of "lod_properties.xtbl", which gives the
// switch-off distance. Mover creation looks a set up by name and falls back to "Default".
//
// A reload replaces the gameplay records in place, so it is refused while any mover exists
// (content packages load and unload outside a level); movers find their record again by name
// after one. A content package without its own gameplay table, or whose table fails to load,
// leaves (or puts back) the base game's records and their "Default".

#include <cstddef>
#include <cstdint>

#include "base/hash_table.h"

class mempool_base;
class string_pool;
struct table_problems;
struct xml_node;

constexpr int GAMEPLAY_NAMES_MAX = 2048;
constexpr int LOD_NAMES_MAX = 64;
constexpr size_t GAMEPLAY_NAME_SIZE = 32;  // 31 characters
constexpr size_t GAMEPLAY_NAMES_POOL_SIZE = 0x5800;

enum gameplay_importance : uint32_t { IMPORTANCE_NONE, IMPORTANCE_LOW, IMPORTANCE_MEDIUM, IMPORTANCE_HIGH };

struct lod_properties {
  const char* name = nullptr;
  float lod_off_distance = 0.0f;
};

struct gameplay_properties {
  const char* name = nullptr;  // interned in "Gameplay Property Names"
  uint32_t chunk_flags = 0;    // the chunk flag values of world/name_tables
  uint32_t importance = IMPORTANCE_NONE;
  int32_t team = 0;                 // -1 for an unknown team name
  float game_destroyed_pct = 0.0f;  // "game_destroyed_pct" / 100; -1 stays -1
  float fully_destroyed_pct = 0.0f;
  uint32_t salvage_material = 0;  // 0 metal, 1 ore, 2 chemical
  int32_t salvage_num_pieces = 0;
  float control = 0.0f;
  float value = -1.0f;
  const lod_properties* lod = nullptr;
};

struct lod_table {
  lod_properties* records = nullptr;
  int count = 0;
  str_data_hash_table_cached<const lod_properties*, LOD_NAMES_MAX, GAMEPLAY_NAME_SIZE> names;
  size_t name_bytes = 0;  // the names' lengths plus one
  const lod_properties* default_record = nullptr;
};

struct gameplay_table {
  gameplay_properties* records = nullptr;  // taken once, for as many records as the first table
  int count = 0;
  int capacity = 0;
  str_data_hash_table_cached<gameplay_properties*, GAMEPLAY_NAMES_MAX, GAMEPLAY_NAME_SIZE> names;
  gameplay_properties* default_record = nullptr;
  string_pool* names_pool = nullptr;
  void* names_buffer = nullptr;    // GAMEPLAY_NAMES_POOL_SIZE bytes, taken on first use
  const lod_table* lod = nullptr;  // the records' LOD look-ups
};

// Reads the "LOD" records of a parsed table after those already in `table`: records and names
// from `pool`. A repeated name (or one past 64 names) stays in the array but is not found by name.
bool lod_table_read(lod_table& table, const xml_node* parsed, mempool_base* pool, table_problems& problems);
// The record of that name, else the table's "Default" (null when it has none).
const lod_properties* lod_table_find(const lod_table& table, const char* name);

// Empties the table for a new load: no default, no names, the names pool emptied (its buffer
// taken from `pool` on first use). False without a pool or a names buffer.
bool gameplay_table_clear(gameplay_table& table, mempool_base* pool);
// Reads the "Gameplay" records of a parsed table in place of the table's records. The first
// table sizes the record array (from `pool`); a later one with more records is refused. A record
// without a name is skipped; a repeated name (or one past 2048) fails the load, the records
// before it staying.
bool gameplay_table_read(gameplay_table& table, const xml_node* parsed, mempool_base* pool, table_problems& problems);
// The record of that name (any case); false, `out` untouched, when there is none.
bool gameplay_table_find(const gameplay_table& table, const char* name, const gameplay_properties** out);

// The program's tables.
lod_table& lod_main();
gameplay_table& gameplay_main();

// Clears the default record and reads "lod_properties.xtbl" into the static memory pool.
bool lod_properties_init();
const lod_properties* lod_properties_from_name(const char* name);

// Empties the gameplay table and reads the base table (package -1) or the package's
// "dlc%02d_gameplay_properties.xtbl"; records from `pool`. Refused while a mover exists. A
// package without the table changes nothing; a package table that fails puts the base table
// back (false, with the package table's reason).
bool gameplay_properties_reload(int package, mempool_base* pool);
// Reads one table file into the program's gameplay table (a missing package file: true).
bool gameplay_properties_load(int package, mempool_base* pool);
bool gameplay_properties_from_name(const char* name, const gameplay_properties** out);
const gameplay_properties* gameplay_properties_default();

// Registers the table checks of the LOD and gameplay property tables (world's registry).
bool gameplay_properties_checks_register();
