#include "app/tweak_world.h"

#include "app/tweak.h"

// All defaults are constants, so the fields hold them before any dynamic initialiser runs.
tweak_world_values g_tweak_world;

namespace {

// The field also names the object: TWEAK("Repair_range", repair_range) declares k_repair_range, so
// listing a field twice does not compile.
#define TWEAK(name, field) const tweak_registration k_##field(name, &g_tweak_world.field, TWEAK_STAND_IN)

// The string is what table entries are matched against; changing it cuts off existing tables,
// while renaming the field does not.
TWEAK("Vi_impulse_ragdoll_korid_bonus", vi_impulse_ragdoll_korid_bonus);
TWEAK("Salvage_spawn_dead_prob", salvage_spawn_dead_prob);
TWEAK("Repair_range", repair_range);
TWEAK("Repair_radius", repair_radius);
TWEAK("Sequential_damage_time", sequential_damage_time);
TWEAK("Sequential_damage_factor", sequential_damage_factor);
TWEAK("Player_bullet_flight_sound_radius", player_bullet_flight_sound_radius);
TWEAK("Npc_bullet_flight_sound_radius", npc_bullet_flight_sound_radius);
TWEAK("Excavator_player_damage", excavator_player_damage);
TWEAK("Excavator_radial_damage_vel_scalar", excavator_radial_damage_vel_scalar);
TWEAK("Excavator_tangent_damage_vel_scalar", excavator_tangent_damage_vel_scalar);
TWEAK("Excavator_stop_blade_force", excavator_stop_blade_force);
TWEAK("Salvage_touch_delay_ms", salvage_touch_delay_ms);
TWEAK("Ai_reuse_turret_after_nearby_explosive", ai_reuse_turret_after_nearby_explosive);
TWEAK("Damage_multiplier_friendly_fire", damage_multiplier_friendly_fire);
TWEAK("Damage_multiplier_player_damage_friendly", damage_multiplier_player_damage_friendly);
TWEAK("Damage_multiplier_npc_offscreen", damage_multiplier_npc_offscreen);
TWEAK("Damage_multiplier_npc_onscreen", damage_multiplier_npc_onscreen);
TWEAK("Damage_multiplier_npc_reduced", damage_multiplier_npc_reduced);
TWEAK("Mp_melee_structure_multiplier", mp_melee_structure_multiplier);
TWEAK("Damage_multiplier_melee_heavy_armor", damage_multiplier_melee_heavy_armor);
TWEAK("Vehicle_armored_passenger_explosion_damage_multiplier", vehicle_armored_passenger_explosion_damage_multiplier);
TWEAK("Vehicle_passenger_explosion_damage_multiplier", vehicle_passenger_explosion_damage_multiplier);
TWEAK("Aim_assist_slow", aim_assist_slow);
TWEAK("Aim_assist_steer", aim_assist_steer);
TWEAK("Aim_assist_slow_amount", aim_assist_slow_amount);
TWEAK("Aim_assist_steer_amount_x", aim_assist_steer_amount_x);
TWEAK("Aim_assist_steer_amount_y", aim_assist_steer_amount_y);
TWEAK("Aim_assist_dist", aim_assist_dist);
TWEAK("Aim_assist_offset_min", aim_assist_offset_min);
TWEAK("Aim_assist_offset_max", aim_assist_offset_max);

#undef TWEAK

}  // namespace

bool tweak_tables_step() {
  tweak_refusals_report();
  return tweak_tables_load(-1) >= 0;
}
