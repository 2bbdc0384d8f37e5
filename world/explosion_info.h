#pragma once
// An explosion definition: one row of the explosion table ("explosions.xtbl", read by the effects
// subsystem; world/effect_hooks.h looks rows up). Rows stay in place for the program's life.

#include <cstdint>

constexpr int EXPLOSION_NAME_SIZE = 32;
constexpr int EXPLOSION_EFFECTS_MAX = 4;
constexpr int EXPLOSION_MATERIAL_EFFECTS_MAX = 8;

// The row's flags: bits 0-5 from the table's flag names, 15 and 16 set by the loader.
constexpr uint32_t EXPLOSION_FLAG_INCENDIARY = 0x1;
constexpr uint32_t EXPLOSION_FLAG_WEAKEN = 0x2;
constexpr uint32_t EXPLOSION_FLAG_NO_GIBS = 0x4;
constexpr uint32_t EXPLOSION_FLAG_IGNORE_PROJECTILES = 0x8;
constexpr uint32_t EXPLOSION_FLAG_DESTROY_IF_NOT_STREAMED = 0x10;
constexpr uint32_t EXPLOSION_FLAG_NANO_DISSOLVE = 0x20;
constexpr uint32_t EXPLOSION_FLAG_HAS_DURATION = 0x8000;
constexpr uint32_t EXPLOSION_FLAG_HAS_CONE = 0x10000;

struct explosion_info {
  // The fields the destruction code reads; the loader derives those without their own element
  // from the row's values below.
  char name[EXPLOSION_NAME_SIZE] = {};
  int32_t kind = 0;
  uint32_t flags = 0;
  float radius = 0.0f;   // range of the push impulses
  float damage = 0.0f;   // vehicle_damage_max: damage at the centre
  float impulse = 0.0f;  // push strength at the centre; 0 also shakes no camera
  int32_t effect = -1;   // the first of the row's effects
  bool ignore_orientation = false;
  uint8_t id = 255;               // the unique id as the one byte saved data and messages carry (255 none)
  int32_t start_delay_ms = 0;     // delay
  int32_t duration_ms = 0;        // duration
  int32_t pulse_interval_ms = 0;  // time_between_breaks; 0: no pulses
  uint8_t index_byte = 255;       // the row's index in the table, given to cutter requests
  uint32_t building_damage = 0;   // structural_damage, added to shatter requests

  // The rest of the row.
  int32_t unique_id = -1;
  uint32_t name_checksum = 0;
  float crumble_radius = 0.0f;  // range of damage to objects, at least radius
  float knockdown_radius = 0.0f;
  float flinch_radius = 0.0f;
  float ai_sound_radius = 0.0f;
  int32_t human_damage_min = 0;
  int32_t human_damage_max = 0;
  uint32_t vehicle_damage_min = 0;
  uint32_t vehicle_damage_max = 0;
  float player_mult = 0.0f;
  float player_veh_mult = 0.0f;
  float player_vehicle_impulse_mult = 1.0f;
  int32_t structural_damage = 0;
  uint32_t duration = 0;
  uint32_t delay = 0;
  uint32_t effect_count = 0;
  int32_t effects[EXPLOSION_EFFECTS_MAX] = {-1, -1, -1, -1};
  uint32_t material_effect_count = 0;
  int32_t material_effects[EXPLOSION_MATERIAL_EFFECTS_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint8_t material_ids[EXPLOSION_MATERIAL_EFFECTS_MAX] = {255, 255, 255, 255, 255, 255, 255, 255};
  int32_t salvage_material = -1;
  int32_t max_salvage_pieces = 0;
  float salvage_probability = 0.0f;
  int32_t time_between_breaks = 0;
  float cone_cos = 0.0f;
  float blast_decal_radius = 0.0f;
  char camera_shake_type[EXPLOSION_NAME_SIZE] = "explosion_small";
  float camera_shake_multiplier = 1.0f;
  float camera_shake_falloff = 40.0f;
  bool always_ragdoll = false;
};

// The row's index in the explosion table as the mission scripts' events carry it: -1 for no row or
// a row the table did not place.
inline int32_t explosion_script_index(const explosion_info* info) {
  return info && info->index_byte != 255 ? info->index_byte : -1;
}
