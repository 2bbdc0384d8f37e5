#pragma once
// The AI's tweak variables (62, registered in a fixed order; the tweak tables give most of them
// their working values) and the fixed data built once at start-up: constants derived from angles
// and distances, two small tables, the squad formation layouts, two condition masks and the
// record pools of behaviours that are not built yet.

#include <cstdint>

#include "ai/planner/world_state.h"
#include "base/vector.h"

constexpr int AI_TWEAK_COUNT = 62;

// The variables in registration order with their starting values.
struct ai_tweaks {
  int32_t sniper_attack_player_chance = 0;
  int32_t ai_fame_num_missions_completed = 0;
  int32_t ai_no_fall_back_chance = 0;
  int32_t ai_heavy_vehicle_always_cower_chance = 0;
  int32_t ai_flee_to_defensive_cover_chance = 0;
  int32_t ai_flee_to_safe_building_chance = 0;
  int32_t ai_remote_charge_panic_chance = 0;
  int32_t vururedo_follow_player_chance = 0;
  int32_t civilian_stand_up_to_viz_chance = 0;
  int32_t civilian_freeze_cower_chance = 0;
  int32_t civilian_always_flee_viz_chance = 0;
  int32_t ai_viz_on_fire_panic_chance = 0;
  int32_t ai_krx_on_fire_panic_chance = 0;
  int32_t ai_civ_on_fire_panic_chance = 0;
  int32_t ai_mar_on_fire_panic_chance = 0;
  int32_t ai_default_on_fire_panic_chance = 0;
  int32_t ai_cycle_flee_behavior_flee_time = 0;
  int32_t ai_cycle_flee_behavior_hide_time = 0;
  float civilian_max_wounded_hp_pct = 0.0f;
  float sniper_prefer_enemy_y_dist = 0.0f;
  float sniper_prefer_enemy_xz_dist = 0.0f;
  float advance_flanking_spread = 5.0f;
  float civilian_avoid_player_thrown_weapon_dist = 0.0f;
  float viz_notice_player_with_obvious_weapon_dist = 0.0f;
  float ai_fov_length_low = 0.0f;
  float ai_fov_length_low_spotted = 0.0f;
  float ai_fov_length_high = 0.0f;
  float ai_fov_length_high_spotted = 0.0f;
  float ai_fov_width = 0.0f;
  float ai_fov_width_spotted = 0.0f;
  float ai_fov_height = 0.0f;
  float ai_fov_height_spotted = 0.0f;
  int32_t vururedo_kill_taunt_chance = 0;
  float ai_target_player_in_walker_dist = 0.0f;
  float player_friendly_fire_threshold = 0.0f;
  int32_t player_friendly_fire_expire_time = 0;
  int32_t max_npcs_attacking_player_green = 0;
  int32_t max_npcs_attacking_player_yellow = 0;
  int32_t max_npcs_attacking_player_orange = 0;
  int32_t max_npcs_attacking_player_red = 0;
  int32_t ai_removes_attached_projectile_time = 0;
  float ai_cover_dist_acquire_visual = 0.0f;
  int32_t ai_voice_morale_boost_chance = 0;
  int32_t ai_voice_team_specific_chance = 0;
  float ai_cover_dist_combat = 0.0f;
  float ai_cover_dist_dodge_reload = 0.0f;
  float vururedo_walk_advance_min_chance = 0.0f;
  float vururedo_walk_advance_max_chance = 0.75f;
  float vururedo_walk_advance_min_dist = 50.0f;
  float vururedo_walk_advance_max_dist = 50.0f;
  float advance_flanking_min_dist = 15.0f;
  float ai_cover_dist_melee = 0.0f;
  float ai_cover_dist_melee_no_npc_damage = 0.0f;
  float ai_cover_dist_combat_support = 0.0f;
  float ai_cover_dist_hold_position = 0.0f;
  float horn_honk_prob = 0.5f;
  int32_t horn_honk_period_min_ms = 500;
  int32_t horn_honk_period_max_ms = 2000;
  int32_t horn_cooldown_period_min_ms = 3000;
  int32_t horn_cooldown_period_max_ms = 6000;
  float tank_turret_smooth = 0.0f;
  int32_t ai_reuse_turret_after_ineffective_time = 0;
};
ai_tweaks& ai_tweaks_get();
// Registers the 62 variables in order with the program's tweak table; false when one was refused
// for a reason other than its name being taken already (the first registration of a name wins).
bool ai_tweaks_register();

// Hands the personality rolls their chances and the cycling flee its times from the variables
// (at every level start, after the tweak tables were read).
void ai_tweaks_apply_personality();

// Degrees to radians as the start-up data computes its angles (in single precision).
constexpr float AI_DEGREES_TO_RADIANS = 0.017453f;
constexpr float AI_BASE_DISTANCE_SQUARED = 49.0f;  // 7 m

struct ai_derived_constants {
  float follow_near_squared;  // 49 x 1.44
  float follow_mid_squared;   // 49 x 2.25
  float follow_far_squared;   // 49 x 25
  float guard_cos_45;         // from the stored angle 0.785385
  float cos_45;               // 0.707107
  float cos_12, cos_18, cos_20;
  float tan_20;
  float cos_60;
  float cos_5;
  float combat_cos[7];   // 100, 80, 120, 60, 110, 70 degrees, and a second 110
  float weapon_cos[6];   // 75, 80, 70, 30, 30, 100 degrees
  float camera_product;  // 3.8 x 1.8
};
const ai_derived_constants& ai_derived();

constexpr int AI_COSINE_RECORDS = 12;
struct ai_cosine_record {
  float cosine;
  int32_t words[2];
};
const ai_cosine_record* ai_cosine_table();

constexpr int AI_KEY_VALUE_PAIRS = 7;
struct ai_key_value {
  float key;
  float value;
};
const ai_key_value* ai_key_value_table();

// Squad formations: six layouts of 15 slots, each slot a unit offset (x right, z forward) in its
// parent slot's frame.
constexpr int AI_FORMATION_TYPES = 6;
constexpr int AI_FORMATION_SLOTS = 15;
struct ai_formation_slot {
  vector3 offset;
  int32_t parent;
};
const ai_formation_slot* ai_formation_slot_at(int type, int slot);
// Types 0 to 5 from the table, 7 and 8 a column (slot - 1), any other type 0.
int formation_slot_parent(int type, int slot);

// The conditions the danger goals desire, and the two civilian-pressure conditions.
const ai_world_state& ai_danger_goal_mask();
const ai_world_state& ai_civilian_pressure_mask();

// The pools that behaviours not built yet own, created empty at their capacities.
struct ai_startup_pool {
  const char* name;
  int32_t capacity;
  int32_t record_size;
  int32_t used;
};
int ai_startup_pool_count();
const ai_startup_pool* ai_startup_pool_at(int index);
// Builds the constants, tables, masks and pools (idempotent); checks every pool of the list
// against the capacity the start-up data is built for; false with a warning line and a message
// when one differs.
bool ai_startup_data_build();
