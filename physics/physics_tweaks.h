#pragma once
// The physics layer's tweak variables: collision damage factors and thresholds, the character
// push-away and the excavator blade. The layer's code reads the values directly.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct physics_tweak_values {
  float excavator_stop_blade_force = 10000.0f;
  float vehicle_min_ramming_damage_factor = 0.0f;
  float vehicle_max_ramming_damage_factor = 0.0f;
  float collision_damage_multiplier = 0.0f;
  float vehicle_collision_damage_threshold = 0.0f;
  float vehicle_walker_collision_damage_threshold = 0.0f;
  float general_mover_collision_damage_multiplier = 0.0f;
  float general_mover_collision_damage_cutoff = 0.0f;
  float character_collision_stumble_min = 0.0f;
  float character_collision_ragdoll_min = 0.0f;
  float character_collision_push_away_mass = 0.0f;
  float character_collision_push_away_dim = 0.0f;
  float character_collision_push_away_impulse_factor = 0.0f;
  float character_collision_push_away_rvec_factor = 0.0f;
};

extern physics_tweak_values g_physics_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> physics_tweak_registrations();
// Adds the module's records to the program's tweak table (physics' registry).
void physics_tweaks_register();
