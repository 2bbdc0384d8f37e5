#pragma once
// The tweak variables of items, weapons, turrets and projectiles, registered here under their names
// and defaults so that the tweak tables reach them.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct weapon_tweak_values {
  float repair_range = 3.0f;
  float repair_radius = 1.0f;
  int32_t sequential_damage_time = 2000;
  float sequential_damage_factor = 0.4f;
  float player_bullet_flight_sound_radius = 4.0f;
  float npc_bullet_flight_sound_radius = 4.0f;
  int32_t salvage_touch_delay_ms = 1000;
  int32_t ai_reuse_turret_after_nearby_explosive = 10;
  float bullet_flyby_sound_dist = 0.0f;
  float autoaim_radius = 0.0f;
  int32_t thermo_mid_air_detonation_delay_ms = 0;
  int32_t proxy_mine_activation_delay_ms = 0;
  int32_t proxy_mine_detonation_delay_ms = 0;
  int32_t proxy_mine_vehicle_detonation_delay_ms = 0;
  float proxy_mine_vehicle_detonation_vel = 0.0f;
  float proxy_mine_vehicle_radius = 0.0f;
  float sb_initial_falloff = 0.0f;
  float sb_initial_falloff_wc = 0.0f;
  float sb_full_falloff = 0.0f;
  float sb_full_falloff_wc = 0.0f;
  float max_simultaneous_proxies = 0.0f;
  float turret_autoaim_max_distance = 0.0f;
  float turret_autoaim_close_distance = 0.0f;
  float turret_autoaim_extra_dp = 0.0f;
  float turret_autoaim_min_dp = 0.0f;
  float turret_autoaim_close_dp = 0.0f;
  float turret_autoaim_angle_bias = 0.0f;
  float turret_vehicle_turning_sound_min_delta = 0.0f;
  float turret_turning_sound_min_delta = 0.0f;
  float mp_head_damage_multiplier = 0.0f;
  float proxy_mine_radius = 0.0f;
};

extern weapon_tweak_values g_weapon_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> weapon_tweak_registrations();
// Adds the module's records to the program's tweak table (weapons' registry).
void weapon_tweaks_register();
