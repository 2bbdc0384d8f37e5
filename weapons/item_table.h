#pragma once
// "items_3d.xtbl": one row per kind of item (meshes, rig and animation set, attached props,
// physics values, damage and explosion, touch script, sounds, respawn delay, flags and streaming
// category). Every item object points to one row; weapons, projectiles, salvage and backpacks find
// their rows here by name. The first load makes room for its rows and 27 more, which a content
// package's "dlc%02d_items_3d.xtbl" may fill; rows stay in place for the program's life.

#include <cstddef>
#include <cstdint>

#include "base/string_pool.h"
#include "base/vector.h"

struct explosion_info;
struct inventory_item_info;
struct stream2_container;
struct table_problems;
struct xml_node;

constexpr int ITEM_PROPS_MAX = 6;
constexpr int ITEM_TABLE_SPARE_ROWS = 27;
// The most rows a table can hold (its first load plus the spare rows).
constexpr int ITEM_INFO_MAX = 1024;
constexpr size_t ITEM_TABLE_TEXT_BYTES = 256 * 1024;
constexpr size_t ITEM_NAME_SIZE = 128;

// "Item_Flags", bit 0 upward; bit 31 marks rows loaded at once.
constexpr uint32_t ITEM_INFO_SPIN = 1u << 0;
constexpr uint32_t ITEM_INFO_NO_AUTO_DELETE = 1u << 1;
constexpr uint32_t ITEM_INFO_USE_PICKUP = 1u << 2;
constexpr uint32_t ITEM_INFO_COLLIDE_AS_SPHERE = 1u << 3;
constexpr uint32_t ITEM_INFO_COLLIDE_AS_CAPSULE = 1u << 4;
constexpr uint32_t ITEM_INFO_COLLIDE_AS_CYLINDER = 1u << 5;
constexpr uint32_t ITEM_INFO_COLLIDE_AS_BOX = 1u << 6;
constexpr uint32_t ITEM_INFO_COLLIDE_AS_MOVER = 1u << 7;
constexpr uint32_t ITEM_INFO_INHERIT_BONE_TRANSFORMS = 1u << 8;
constexpr uint32_t ITEM_INFO_IGNORE_PHYSICS = 1u << 9;
constexpr uint32_t ITEM_INFO_NO_PICKUP_DELETE = 1u << 10;
constexpr uint32_t ITEM_INFO_IS_AMMO_BOX = 1u << 11;
constexpr uint32_t ITEM_INFO_IS_PERSONAL_SHIELD = 1u << 12;
constexpr uint32_t ITEM_INFO_IS_VIRTUAL_SHIELD = 1u << 13;
constexpr uint32_t ITEM_INFO_HIGH_RES_MAP_LARGE = 1u << 14;
constexpr uint32_t ITEM_INFO_HIGH_RES_MAP_SMALL = 1u << 15;
constexpr uint32_t ITEM_INFO_SPECIAL_BBOX = 1u << 16;
constexpr uint32_t ITEM_INFO_FAST_CLEANUP = 1u << 17;
constexpr uint32_t ITEM_INFO_PRELOADED = 1u << 31;
constexpr int ITEM_INFO_FLAG_COUNT = 18;

// "Damage_Info" / "Flags", bits 0..5.
constexpr uint32_t ITEM_DAMAGE_CAN_EXPLODE = 1u << 0;
constexpr uint32_t ITEM_DAMAGE_BY_BULLETS = 1u << 1;
constexpr uint32_t ITEM_DAMAGE_BY_COLLISIONS = 1u << 2;
constexpr uint32_t ITEM_DAMAGE_BY_EXPLOSIONS = 1u << 3;
constexpr uint32_t ITEM_DAMAGE_BY_MELEE = 1u << 4;
constexpr uint32_t ITEM_DAMAGE_BY_VEHICLES = 1u << 5;
constexpr int ITEM_DAMAGE_FLAG_COUNT = 6;

// `high_res_state` bits.
constexpr uint32_t ITEM_HIGH_RES_REQUESTED = 1u << 0;
constexpr uint32_t ITEM_HIGH_RES_LOADED = 1u << 1;
constexpr uint32_t ITEM_HIGH_RES_RELEASE = 1u << 2;
constexpr int ITEM_HIGH_RES_HELD_MAX = 4;
constexpr int ITEM_HIGH_RES_LARGE_MAX = 3;

// The touch scripts by "Touch_Script" name (their actions belong to the pick-up code).
enum item_touch_script : int8_t {
  ITEM_TOUCH_NONE = -1,
  ITEM_TOUCH_ASK_PICKUP,
  ITEM_TOUCH_GIVE_ITEM,
  ITEM_TOUCH_GIVE_ITEM_SAFEHOUSE,
  ITEM_TOUCH_GIVE_SALVAGE,
  ITEM_TOUCH_GIVE_RAND_MONEY,
  ITEM_TOUCH_GIVE_MONEY,
  ITEM_TOUCH_GIVE_FULL_HEALTH,
  ITEM_TOUCH_GIVE_HEALTH_PERCENT,
  ITEM_TOUCH_GIVE_BACKPACK,
  ITEM_TOUCH_INCREASE_TECH_LEVEL,
  ITEM_TOUCH_BLAST_FROM_THE_PAST,
  ITEM_TOUCH_BAGMAN_FLAG,
  ITEM_TOUCH_FUEL_CELL,
  ITEM_TOUCH_SCRIPT_COUNT
};

// The container category a row's assets stream in.
enum item_stream_category : int8_t {
  ITEM_STREAM_UNRECOGNISED = -1,
  ITEM_STREAM_PLAYER_WEAPON,
  ITEM_STREAM_CHARACTER_PROP,
  ITEM_STREAM_CHARACTER_PROP_MESH_ONLY,
  ITEM_STREAM_ENVIRONMENTAL,
  ITEM_STREAM_BACKPACK,
  ITEM_STREAM_MULTIPLAYER,
  ITEM_STREAM_HEAD_MESH,
};

constexpr uint32_t ITEM_PROP_OFF_HAND = 1u << 0;

struct item_prop {
  const char* file = nullptr;  // ".smeshx" names become ".ccmesh_pc"
  const char* tag = nullptr;   // null for an off-hand prop
  int32_t type = -1;           // prop trigger type of the animation tables
  uint32_t flags = 0;          // ITEM_PROP_OFF_HAND
};

struct item_info {
  const char* name = nullptr;
  const char* static_mesh_name = nullptr;     // ".csmesh_pc"
  const char* character_mesh_name = nullptr;  // ".ccmesh_pc"
  const char* rig_name = nullptr;             // ".rig_pc"
  const char* anim_set = nullptr;
  const char* pickup_mesh_name = nullptr;  // ".csmesh_pc"
  stream2_container* container = nullptr;
  stream2_container* high_res_container = nullptr;
  uint8_t multiplayer = 0;
  uint8_t backpack = 0;
  uint32_t item_flags = 0;
  uint8_t mesh_only = 0;
  int8_t category = ITEM_STREAM_UNRECOGNISED;
  int32_t material_effect = -1;
  int32_t prop_count = 0;
  item_prop props[ITEM_PROPS_MAX];
  uint32_t high_res_state = 0;
  const void* high_res_material_map = nullptr;
  float mass = 1.0f;
  float linear_damping = 0.1f;
  float angular_damping = 0.1f;
  float restitution = 0.5f;
  float friction = 1.0f;
  vector3 angular_velocity;
  int32_t respawn_delay = -1;
  float touch_arg1 = 0.0f;
  float touch_arg2 = 0.0f;
  int8_t touch_script = ITEM_TOUCH_NONE;
  uint32_t damage_flags = 0;
  int32_t hitpoints = 0;
  int32_t touch_sound = -1;
  int32_t touch_sound_2 = -1;
  int32_t spin_time = 5000;
  int32_t collision_sound = -1;
  int32_t cloth_sound = -1;
  const inventory_item_info* safehouse_weapon = nullptr;
  const explosion_info* explosion = nullptr;
  // The table's own bookkeeping: the row's place and how often its containers were asked for.
  int32_t index = -1;
  int32_t container_requests = 0;
};

// How a load reads its table.
enum item_load_kind { ITEM_LOAD_BASE, ITEM_LOAD_PACKAGE, ITEM_LOAD_MULTIPLAYER };

struct item_table {
  item_info rows[ITEM_INFO_MAX];
  int count = 0;
  int capacity = 0;  // 0 until the first load
  char text[ITEM_TABLE_TEXT_BYTES];
  string_pool strings;
};

// Empties the table (no rows, no room made).
void item_table_clear(item_table& table);
// Reads the "Item" records of a parsed table. The first read makes room for its records and 27
// more. Base and package reads append new rows (a name already present only asks for its
// containers again); the multiplayer read takes the rows in order from the first and only asks for
// the containers of "Multiplayer" rows. A record missing a required element, a seventh "Prop", an
// unknown flag, touch script or foley, and a new row past the capacity are noted (the game reads
// on; the table check refuses). False when the rows cannot be made or a package's rows pass the
// capacity.
bool item_table_read(item_table& table, const xml_node* parsed, item_load_kind kind, table_problems& problems);

const item_info* item_table_find(const item_table& table, const char* name);

// What the item table asks of the subsystems above it.
struct item_table_hooks {
  // A material-effect row by name, -1 for none (the effects' table; none by default).
  int (*material_effect_find)(const char* name);
  // A prop trigger type by name, -1 for none (the animation tables' list, installed by the game).
  int (*prop_type_find)(const char* name);
  // Asks for the containers of a row in a load of `kind` (the game installs
  // item_containers_request); the default, for the table alone, asks for nothing.
  void (*request_containers)(item_info* row, item_load_kind kind);
};
item_table_hooks& item_table_hooks_get();
void item_table_hooks_reset();

// ---- the program's table ----
// Start-up: "items_3d.xtbl" for single player. False when it is damaged or its rows cannot be made.
bool item_table_load();
// A content package's table ("dlc%02d_items_3d.xtbl"; -1 the base table again, which only asks for
// containers); new rows go behind the others up to the capacity.
bool item_table_load_dlc(int package);
bool item_table_load_multiplayer();
// Releases the containers of every "Multiplayer" row.
void item_table_unload_multiplayer();
const item_table& item_table_main();
void item_table_main_clear();

// Row by name (any case), null for a null name or no match.
const item_info* item_info_find(const char* name);
// Row whose name's checksum_stri is `checksum`, null if none.
const item_info* item_info_find_by_crc(uint32_t checksum);
// Row index by name, -1 if none.
int item_info_index(const char* name);
// The row at an index of the program's table, null outside it.
const item_info* item_info_at(int index);
int item_info_count();

// ---- the high-resolution textures of held items ----
// Adds the row to the held list (at most 4, at most 3 large ones loaded) when it has a
// high-resolution container and `has_render` (the item's render instances exist); sets the
// requested bit. False when refused.
bool item_high_res_request(const item_info* row, bool has_render);
// Marks a requested row for release.
void item_high_res_release(const item_info* row);
// Drops every row marked for release from the held list.
void item_high_res_flush();
int item_high_res_held_count();
// The stream categories' load and unload of a high-resolution container: rows whose container it
// is get (or lose) the loaded bit and the material map.
void item_high_res_loaded(const stream2_container* container, const void* material_map, bool loaded);

// Registers the table check of the item table (weapons' registry).
bool item_table_check_register();
