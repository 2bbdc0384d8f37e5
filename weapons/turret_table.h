#pragma once
// "turrets.xtbl": one row per kind of turret, stationary guns placed in the levels and the guns
// mounted on vehicles. A row gives the aiming limits and speeds (stored in radians), the primary
// and secondary weapon rows, the items of the physical parts, sounds, alternate-fire effects and
// behaviour flags. Turrets keep pointers to their row for their whole life: rows never move. The
// base table makes room for its rows and 8 more, which one content package's
// "dlcNN_turrets.xtbl" may fill.

#include <cstdint>

#include "base/vector.h"

struct item_info;
struct weapon_info;
struct xml_node;
struct table_problems;

constexpr const char* TURRETS_FILE = "turrets.xtbl";
constexpr int TURRET_INFO_SPARE = 8;
// The most rows the program keeps (base rows plus the spare ones).
constexpr int TURRET_INFO_MAX = 64;
constexpr int TURRET_NAME_SIZE = 64;
// Left, front, right, rear, then left, front and right again: the closed ring of the pitch spline.
constexpr int TURRET_PITCH_PAIRS = 7;

// Flag bits of the row's 32-bit word (byte.bit of the table: bit 8 x byte + bit). Bits 0 and 1 are
// derived from the limits that are present; bit 30 is set at run time.
constexpr uint32_t TURRET_HAS_SIDE_LIMITS = 1u << 0;
constexpr uint32_t TURRET_HAS_DIRECTION_LIMITS = 1u << 1;
constexpr uint32_t TURRET_TRANSFORM_TO_TAG = 1u << 2;
constexpr uint32_t TURRET_MAINTAIN_CONSTRAINT_STABILITY = 1u << 3;
constexpr uint32_t TURRET_FORCE_FINE_AIM = 1u << 4;
constexpr uint32_t TURRET_CENTER_ON_ENTRY = 1u << 5;
constexpr uint32_t TURRET_SEC_USE_ALT_FIRE = 1u << 6;
constexpr uint32_t TURRET_AUTOMATED = 1u << 7;
constexpr uint32_t TURRET_STATIONARY_OPERATOR = 1u << 8;
constexpr uint32_t TURRET_MANNED_VEHICLE_TURRET = 1u << 9;
constexpr uint32_t TURRET_NO_OPERATOR_ANIMATION = 1u << 10;
constexpr uint32_t TURRET_LIMITED_AMMO_PRIMARY = 1u << 11;
constexpr uint32_t TURRET_LIMITED_AMMO_SECONDARY = 1u << 12;
constexpr uint32_t TURRET_INVULNERABLE = 1u << 13;
constexpr uint32_t TURRET_WEAPON_PHYSICS = 1u << 14;
constexpr uint32_t TURRET_CYCLE_PRIMARY_WEAPON = 1u << 15;
constexpr uint32_t TURRET_CYCLE_SECONDARY_WEAPON = 1u << 16;
constexpr uint32_t TURRET_PRIMARY_RESET_CYCLE = 1u << 17;
constexpr uint32_t TURRET_SECONDARY_RESET_CYCLE = 1u << 18;
constexpr uint32_t TURRET_PRIMARY_LOCAL_DOOR = 1u << 19;
constexpr uint32_t TURRET_SECONDARY_LOCAL_DOOR = 1u << 20;
constexpr uint32_t TURRET_PRIMARY_ALL_DOORS = 1u << 21;
constexpr uint32_t TURRET_SECONDARY_ALL_DOORS = 1u << 22;
constexpr uint32_t TURRET_SECONDARY_USES_PRIMARY_TAGS = 1u << 23;
constexpr uint32_t TURRET_DONT_AUTO_RETURN_VERTICAL = 1u << 24;
constexpr uint32_t TURRET_DONT_AUTO_RETURN_HORIZONTAL = 1u << 25;
constexpr uint32_t TURRET_ALLOW_SIMUL_FIRE = 1u << 26;
constexpr uint32_t TURRET_LINK_OVERHEATS = 1u << 27;
constexpr uint32_t TURRET_EXTRA_SMOOTH_CAMERA = 1u << 28;
constexpr uint32_t TURRET_GUN_OF_ZADUZUV = 1u << 29;
constexpr uint32_t TURRET_GRIP_OFFSET_KNOWN = 1u << 30;

// The "Flag" names in bit order from bit 2.
constexpr int TURRET_FLAG_NAME_COUNT = 28;
extern const char* const TURRET_FLAG_NAMES[TURRET_FLAG_NAME_COUNT];

struct turret_pitch_pair {
  float max = 0.0f;
  float min = 0.0f;
};

struct turret_info {
  char name[TURRET_NAME_SIZE] = {};
  uint32_t name_checksum = 0;  // checksum_stri of the name (seed 0)
  float yaw_max = 0.0f;
  float yaw_min = 0.0f;
  // Left, front, right, rear, left, front, right.
  turret_pitch_pair pitch[TURRET_PITCH_PAIRS];
  float yaw_speed = 0.0f;  // radians per second
  float pitch_speed = 0.0f;
  float yaw_speed_mul = 3.0f;
  float pitch_speed_mul = 2.0f;
  float yaw_ramp_rate = 0.0f;  // 1 / ramp time in seconds
  float pitch_ramp_rate = 0.0f;
  float movement_limit_left = 0.0f;  // radians
  float movement_limit_right = 0.0f;
  vector3 camera_offset;
  vector3 fine_aim_offset;
  float recoil_comp = 0.0f;
  int32_t hit_points = 500;
  int32_t turning_sound = -1;
  int32_t door_open_sound = -1;
  int32_t door_close_sound = -1;
  int32_t firing_prefix_sound = -1;
  int32_t primary_alt_fire_effect = -1;
  int32_t secondary_alt_fire_effect = -1;
  uint32_t flags = 0;
  const item_info* base_item = nullptr;
  const item_info* middle_item = nullptr;
  char middle_component[TURRET_NAME_SIZE] = {};
  char top_component[TURRET_NAME_SIZE] = {};
  float base_mass = 0.0f;
  float middle_mass = 0.0f;
  float top_mass = 0.0f;
  float middle_horsepower = -1.0f;
  float top_horsepower = -1.0f;
  const weapon_info* primary_weapon = nullptr;
  const weapon_info* secondary_weapon = nullptr;
  const item_info* weapon_corpse = nullptr;
  vector3 grip_offset;  // filled by the first turret of the row with an operator rig
};

// -1: "turrets.xtbl", the rows replacing any loaded, with room for 8 more; 0 or more: that content
// package's table appended (a package without one is no failure; one of more than 8 rows is ignored
// with a message). False with a reason naming the file when the base table is missing or damaged.
bool turret_table_load(int package);
// The same from a parsed table (`label` names the file in messages): `package` as above.
bool turret_table_read(const xml_node* table, const char* label, int package);
// Fills one row from one "Turret" element; problems are noted and the field keeps its default.
void turret_info_read(turret_info* row, const xml_node* element, table_problems& problems);
// Forgets every row (tests, shut-down); restoring a saved count drops a package's rows.
void turret_table_reset();
int turret_info_count();
void turret_table_set_count(int count);

// The first row named `name` (any case); null for a null name or none.
const turret_info* turret_info_find(const char* name);
// The row at an index, null outside the table; the index of a row, -1 for null or a foreign one.
const turret_info* turret_info_at(int index);
int turret_info_index(const turret_info* row);

// Registers the table check of the turret table (weapons' registry).
bool turret_table_check_register();
