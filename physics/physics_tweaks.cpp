#include "physics/physics_tweaks.h"

physics_tweak_values g_physics_tweaks;

namespace {

const tweak_registration REGISTRATIONS[] = {
    {"Excavator_stop_blade_force", &g_physics_tweaks.excavator_stop_blade_force},
    {"Vehicle_min_ramming_damage_factor", &g_physics_tweaks.vehicle_min_ramming_damage_factor},
    {"Vehicle_max_ramming_damage_factor", &g_physics_tweaks.vehicle_max_ramming_damage_factor},
    {"Collision_damage_multiplier", &g_physics_tweaks.collision_damage_multiplier},
    {"Vehicle_collision_damage_threshold", &g_physics_tweaks.vehicle_collision_damage_threshold},
    {"Vehicle_walker_collision_damage_threshold", &g_physics_tweaks.vehicle_walker_collision_damage_threshold},
    {"General_mover_collision_damage_multiplier", &g_physics_tweaks.general_mover_collision_damage_multiplier},
    {"General_mover_collision_damage_cutoff", &g_physics_tweaks.general_mover_collision_damage_cutoff},
    {"Character_collision_stumble_min", &g_physics_tweaks.character_collision_stumble_min},
    {"Character_collision_ragdoll_min", &g_physics_tweaks.character_collision_ragdoll_min},
    {"Character_collision_push_away_mass", &g_physics_tweaks.character_collision_push_away_mass},
    {"Character_collision_push_away_dim", &g_physics_tweaks.character_collision_push_away_dim},
    {"Character_collision_push_away_impulse_factor", &g_physics_tweaks.character_collision_push_away_impulse_factor},
    {"Character_collision_push_away_rvec_factor", &g_physics_tweaks.character_collision_push_away_rvec_factor},
};

}  // namespace

std::span<const tweak_registration> physics_tweak_registrations() { return REGISTRATIONS; }
