/*
 * Holds the physics tweak values and ties each to a name in the program's tweak table. Each record
 * is made with the address of a field in g_physics_tweaks, so physics code reads the field itself
 * and does no look-up by name.
 */
#include "physics/physics_tweaks.h"

physics_tweak_values g_physics_tweaks;

namespace {

// A field without a record here keeps its default from the header, out of the table's reach. The
// order is the one in which the records are registered.
const tweak_variable REGISTRATIONS[] = {
    tweak_of("Excavator_stop_blade_force", &g_physics_tweaks.excavator_stop_blade_force),
    tweak_of("Vehicle_min_ramming_damage_factor", &g_physics_tweaks.vehicle_min_ramming_damage_factor),
    tweak_of("Vehicle_max_ramming_damage_factor", &g_physics_tweaks.vehicle_max_ramming_damage_factor),
    tweak_of("Collision_damage_multiplier", &g_physics_tweaks.collision_damage_multiplier),
    tweak_of("Vehicle_collision_damage_threshold", &g_physics_tweaks.vehicle_collision_damage_threshold),
    tweak_of("Vehicle_walker_collision_damage_threshold", &g_physics_tweaks.vehicle_walker_collision_damage_threshold),
    tweak_of("General_mover_collision_damage_multiplier", &g_physics_tweaks.general_mover_collision_damage_multiplier),
    tweak_of("General_mover_collision_damage_cutoff", &g_physics_tweaks.general_mover_collision_damage_cutoff),
    tweak_of("Character_collision_stumble_min", &g_physics_tweaks.character_collision_stumble_min),
    tweak_of("Character_collision_ragdoll_min", &g_physics_tweaks.character_collision_ragdoll_min),
    tweak_of("Character_collision_push_away_mass", &g_physics_tweaks.character_collision_push_away_mass),
    tweak_of("Character_collision_push_away_dim", &g_physics_tweaks.character_collision_push_away_dim),
    tweak_of("Character_collision_push_away_impulse_factor",
             &g_physics_tweaks.character_collision_push_away_impulse_factor),
    tweak_of("Character_collision_push_away_rvec_factor", &g_physics_tweaks.character_collision_push_away_rvec_factor),
};

}  // namespace

std::span<const tweak_variable> physics_tweak_registrations() { return REGISTRATIONS; }

// Called by physics_register, whose flag keeps the same records from being added twice.
void physics_tweaks_register() { tweaks_register(REGISTRATIONS); }
