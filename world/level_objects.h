#pragma once
// The level object property table "level_objects.xtbl": per named kind of level object that zone
// files place as movers, how it takes damage, the effects it plays on impact, at script points,
// on death and on release, and its physical properties. The base table and a content package's
// table are kept sorted by name (any case); look-ups try the base table first, then the package's,
// and fall back to the record named "Default".

#include <cstddef>
#include <cstdint>

class mempool_base;
struct explosion_info;
struct table_problems;
struct xml_node;

constexpr size_t LEVEL_OBJECT_NAME_SIZE = 32;  // 31 characters
constexpr int LEVEL_OBJECT_SCRIPT_POINTS = 4;
constexpr int LEVEL_OBJECT_CUSTOM_EFFECTS = 3;
constexpr int LEVEL_OBJECT_PREFIX_EFFECTS = 2;

// Damage mask bits.
constexpr uint8_t LEVEL_OBJECT_AFFECTED_BY_OBJECTS = 0x7b;
constexpr uint8_t LEVEL_OBJECT_DAMAGED_BY_BULLETS = 0x04;
constexpr uint8_t LEVEL_OBJECT_DISLODGED_BY_BULLETS = 0x80;
// Flags.
constexpr uint8_t LEVEL_OBJECT_FLAGS_AFFECTED_BY_OBJECTS = 0x03;
constexpr uint8_t LEVEL_OBJECT_ALLOW_DYNAMIC_LINK = 0x04;
constexpr uint8_t LEVEL_OBJECT_DYNAMIC_LINK_AFFECTS_EFFECTS = 0x08;
constexpr uint8_t LEVEL_OBJECT_HAS_DEATH_EXPLOSION = 0x10;
constexpr uint8_t LEVEL_OBJECT_DISLODGE_ON_DEATH = 0x20;
constexpr uint8_t LEVEL_OBJECT_MOVABLE_BY_HUMANS = 0x40;

// Script point flags ("Flags" names in bit order).
constexpr uint32_t SCRIPT_POINT_STOP_CUSTOM_ON_DETACH = 0x001;
constexpr uint32_t SCRIPT_POINT_KILL_ON_DETACH = 0x002;
constexpr uint32_t SCRIPT_POINT_PREFIX_EFFECT_NO_LOOP = 0x004;
constexpr uint32_t SCRIPT_POINT_NO_BULLET_DAMAGE = 0x008;
constexpr uint32_t SCRIPT_POINT_NO_MELEE_DAMAGE = 0x010;
constexpr uint32_t SCRIPT_POINT_KIOSK_LARGE_SCREEN = 0x020;
constexpr uint32_t SCRIPT_POINT_KIOSK_SMALL_SCREEN = 0x040;
constexpr uint32_t SCRIPT_POINT_NIGHT_ONLY = 0x080;
constexpr uint32_t SCRIPT_POINT_KILL_ON_MOVE = 0x100;

struct level_object_effect {
  int32_t effect = -1;
  const char* attachment_point = nullptr;
  uint8_t looping = 1;
};

struct script_point_effect {
  char name[LEVEL_OBJECT_NAME_SIZE] = {};
  int32_t hitpoints = -1;
  int32_t* bullet_overrides = nullptr;  // one effect row per bullet group
  int32_t custom_effect = -1;
  int32_t prefix_effect = -1;
  float prefix_delay_min = 0.0f;  // seconds
  float prefix_delay_max = 0.0f;
  int32_t prefix_hitpoints = 0;
  int32_t death_effect = -1;
  const explosion_info* death_explosion = nullptr;
  uint32_t flags = 0;
};

struct level_object_death_explosion {
  const explosion_info* info = nullptr;
  const char* attachment_point = nullptr;
};

struct level_object_info {
  const char* name = nullptr;
  int32_t collision_impact_effect = -1;
  float min_impact_energy = -1.0f;
  int32_t* melee_overrides = nullptr;   // one effect row per melee group (-1 none)
  int32_t* bullet_overrides = nullptr;  // one effect row per bullet group
  int melee_override_count = 0;
  int bullet_override_count = 0;
  script_point_effect* script_points[LEVEL_OBJECT_SCRIPT_POINTS] = {};
  uint8_t damage_mask = 0xff;
  uint8_t flags = 0x43;
  level_object_effect custom_effects[LEVEL_OBJECT_CUSTOM_EFFECTS];
  int32_t hitpoints = 50;
  int32_t dislodge_hitpoints = 1;
  float weight = 1000.0f;
  float corpse_mass = 1000.0f;
  float friction = 0.5f;
  float restitution = 0.05f;
  float linear_dampening = 0.01f;
  float angular_dampening = 0.05f;
  uint8_t physical_material = 0xff;
  uint8_t effect_material = 0xff;
  int32_t death_effect = -1;
  int32_t release_effect = -1;
  int32_t release_delay_ms = 0;
  int32_t release_loop_ms = 0;
  level_object_death_explosion death_explosion[1];
  int32_t prefix_min_duration_ms = 0;
  int32_t prefix_max_duration_ms = 0;
  int32_t prefix_hitpoints = -1;
  level_object_effect prefix_effects[LEVEL_OBJECT_PREFIX_EFFECTS];
};

struct level_object_table {
  level_object_info* records = nullptr;  // sorted by name, any case
  int count = 0;
};

// Reads the "Level_Object" records of a parsed table into `table`, sorted on insertion; records,
// names, script points and override tables from `pool`. The physical and effect materials and
// the weapon groups come from the program's materials. False when the records do not fit.
bool level_objects_read(level_object_table& table, const xml_node* parsed, mempool_base* pool,
                        table_problems& problems);
// Binary search (any case); null when absent.
const level_object_info* level_object_table_find(const level_object_table& table, const char* name);

// Reads the base table (-1) or the package's "dlc%02d_level_objects.xtbl" (a missing package
// file: true, no change) into the static memory pool.
bool level_objects_load(int package);
// Forgets the package table.
void level_objects_drop_package();
// Clears the default record (the content-package reload does before the base table is read).
void level_objects_clear_default();
// Forgets the base and package tables and the default record (their memory stays in the pool).
void level_objects_forget();
// The record of that name in the base table, else in the package's, else the "Default" record
// (null when there is none).
const level_object_info* level_object_info_from_name(const char* name);
const level_object_info* level_object_info_default();

// Registers the table check of the level object table (world's registry).
bool level_objects_check_register();
