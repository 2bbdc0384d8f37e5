#pragma once
// MINIMAL: the world-object, destruction, physics, item and character modules are not built;
// their tweak variables with a built-in value other than 0 live here until each module registers
// its own. These are stand-in records: a module's own record of the same name takes their place
// in the table, whichever registers first.

#include <cstdint>

struct tweak_world_values {
  float vi_impulse_ragdoll_korid_bonus = 1.1f;
  float salvage_spawn_dead_prob = 0.25f;
  float repair_range = 3.0f;
  float repair_radius = 1.0f;
  int32_t sequential_damage_time = 2000;
  float sequential_damage_factor = 0.4f;
  float player_bullet_flight_sound_radius = 4.0f;
  float npc_bullet_flight_sound_radius = 4.0f;
  float excavator_player_damage = 250.0f;
  float excavator_radial_damage_vel_scalar = 2.0f;
  float excavator_tangent_damage_vel_scalar = 6.0f;
  float excavator_stop_blade_force = 10000.0f;
  int32_t salvage_touch_delay_ms = 1000;
  int32_t ai_reuse_turret_after_nearby_explosive = 10;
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
  float aim_assist_offset_min = 0.3f;
  float aim_assist_offset_max = 1.0f;
};

extern tweak_world_values g_tweak_world;

// The "tweak tables" start-up step: reports refused registrations, then reads the tweak tables
// over the registered variables.
bool tweak_tables_step();
