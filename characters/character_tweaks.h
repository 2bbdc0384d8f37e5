/*
 * Gathers the characters' tuning numbers and switches in one plain struct and shares a single
 * instance of it with the program. The in-class initialisers supply the starting values, so a
 * default-constructed struct is complete before a tweak value is applied.
 * character_tweak_registrations exposes the records, and character_tweaks_register adds them to
 * the tweak table, which characters_register does ahead of its table checks.
 */
#pragma once
// The characters' tweak variables, registered under their names and defaults so that the tweak
// tables reach them.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct character_tweak_values {
  float damage_multiplier_friendly_fire = 0.5f;
  float damage_multiplier_player_damage_friendly = 0.3f;
  float damage_multiplier_npc_offscreen = 0.1f;
  float damage_multiplier_npc_onscreen = 0.75f;
  float damage_multiplier_npc_reduced = 0.1f;
  float mp_melee_structure_multiplier = 1.0f;
  float damage_multiplier_melee_heavy_armor = 0.4f;
  float vehicle_armored_passenger_explosion_damage_multiplier = 0.2f;
  float vehicle_passenger_explosion_damage_multiplier = 0.6f;
  bool aim_assist_slow = true;
  bool aim_assist_steer = true;
  float aim_assist_slow_amount = 0.5f;
  float aim_assist_steer_amount_x = 1.5f;
  float aim_assist_steer_amount_y = 1.5f;
  float aim_assist_dist = 45.0f;
  // The minimum starts below the maximum (0.3 against 1.0), but nothing in the struct keeps that
  // order, so change the two together.
  float aim_assist_offset_min = 0.3f;
  float aim_assist_offset_max = 1.0f;
  // From here down every field starts at zero or false, while those above start non-zero or true.
  // A zero read here may be just the starting value.
  float npc_use_incline_blend_tree_dist = 0.0f;
  // The one integer among floats and bools, so its record needs a different value type.
  int32_t ai_reuse_turret_after_death_time = 0;
  float human_ragdoll_on_wheels_speed = 0.0f;
  float human_ragdoll_on_vehicle_speed = 0.0f;
  float human_ragdoll_on_vehicle_rotation = 0.0f;
  float min_ambient_walk_speed_pct = 0.0f;
  float max_ambient_walk_speed_pct = 0.0f;
  float character_collision_player_push_human_speed = 0.0f;
  float human_vehicle_collision_flinch_vehicle_speed = 0.0f;
  float human_vehicle_collision_speed_low = 0.0f;
  float human_vehicle_collision_speed_high = 0.0f;
  float player_vehicle_collision_damage_max = 0.0f;
  float character_collision_damage_speed_max = 0.0f;
  float player_collision_damage_multiplier = 0.0f;
  float character_collision_head_multiplier = 0.0f;
  float character_collision_falling_multiplier = 0.0f;
  float character_collision_damage_min = 0.0f;
  float shielded_explosion_radius_modifier = 0.0f;
  float shielded_explosion_damage_modifier = 0.0f;
  float shielded_explosion_crouching_radius_modifier = 0.0f;
  float shielded_explosion_crouching_damage_modifier = 0.0f;
  float armored_explosion_damage_modifier = 0.0f;
  float turret_gunner_explosion_damage_modifier = 0.0f;
  float camera_melee_turn_angle = 0.0f;
  float camera_melee_turn_time = 0.0f;
  float camera_melee_turn_distance = 0.0f;
  float melee_running_distance = 0.0f;
  float min_large_flinch_damage = 0.0f;
  float max_large_flinch_damage = 0.0f;
  float player_safe_fall_speed = 0.0f;
  float player_fatal_fall_speed = 0.0f;
  float npc_safe_jumping_fall_speed = 0.0f;
  float npc_fatal_jumping_fall_speed = 0.0f;
  float npc_safe_fall_speed = 0.0f;
  float npc_fatal_fall_speed = 0.0f;
  float running_player_footstep_sound_dist = 0.0f;
  float mp_player_move_multiplier_side = 0.0f;
  float usable_object_facing_dot_prod_min = 0.0f;
  float rpg_locking_target_min_dot_prod = 0.0f;
  float rpg_locked_target_min_dot_prod = 0.0f;
  bool mp_player_cover_use_button = false;
  float mp_leg_damage_multiplier = 0.0f;
};

// Not const: a write through this name is seen by every reader of the instance. It needs exactly
// one definition in the program.
extern character_tweak_values g_character_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> character_tweak_registrations();
// Adds the module's records to the program's tweak table (characters' registry).
void character_tweaks_register();
