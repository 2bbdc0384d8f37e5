/*
 * Holds the one global set of tweak values and a constant table that pairs the address of each
 * field with its tweak name. Registration hands that table to the tweak system, and the accessor
 * returns a view of the same array, so both give the same records in the same order. Other code
 * can read the fields straight from the global, which holds the header's defaults until something
 * writes to it.
 */
#include "weapons/weapon_tweaks.h"

// The initializers are all constants, so the defaults are in place before any dynamic
// initialization runs. The table below keeps pointers into this object.
weapon_tweak_values g_weapon_tweaks;

namespace {

// A new field needs its own row here, or the tweak tables cannot reach it by name. The pointer
// carries the field's type into tweak_of: Salvage_touch_delay_ms passes an int32_t,
// Max_simultaneous_proxies a float.
const tweak_variable REGISTRATIONS[] = {
    tweak_of("Repair_range", &g_weapon_tweaks.repair_range),
    tweak_of("Repair_radius", &g_weapon_tweaks.repair_radius),
    tweak_of("Sequential_damage_time", &g_weapon_tweaks.sequential_damage_time),
    tweak_of("Sequential_damage_factor", &g_weapon_tweaks.sequential_damage_factor),
    tweak_of("Player_bullet_flight_sound_radius", &g_weapon_tweaks.player_bullet_flight_sound_radius),
    tweak_of("Npc_bullet_flight_sound_radius", &g_weapon_tweaks.npc_bullet_flight_sound_radius),
    tweak_of("Salvage_touch_delay_ms", &g_weapon_tweaks.salvage_touch_delay_ms),
    tweak_of("Ai_reuse_turret_after_nearby_explosive", &g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive),
    tweak_of("Bullet_flyby_sound_dist", &g_weapon_tweaks.bullet_flyby_sound_dist),
    tweak_of("Autoaim_radius", &g_weapon_tweaks.autoaim_radius),
    tweak_of("Thermo_mid_air_detonation_delay_ms", &g_weapon_tweaks.thermo_mid_air_detonation_delay_ms),
    tweak_of("Proxy_mine_activation_delay_ms", &g_weapon_tweaks.proxy_mine_activation_delay_ms),
    tweak_of("Proxy_mine_detonation_delay_ms", &g_weapon_tweaks.proxy_mine_detonation_delay_ms),
    tweak_of("Proxy_mine_vehicle_detonation_delay_ms", &g_weapon_tweaks.proxy_mine_vehicle_detonation_delay_ms),
    tweak_of("Proxy_mine_vehicle_detonation_vel", &g_weapon_tweaks.proxy_mine_vehicle_detonation_vel),
    tweak_of("Proxy_mine_vehicle_radius", &g_weapon_tweaks.proxy_mine_vehicle_radius),
    tweak_of("SB_initial_falloff", &g_weapon_tweaks.sb_initial_falloff),
    tweak_of("SB_initial_falloff_wc", &g_weapon_tweaks.sb_initial_falloff_wc),
    tweak_of("SB_full_falloff", &g_weapon_tweaks.sb_full_falloff),
    tweak_of("SB_full_falloff_wc", &g_weapon_tweaks.sb_full_falloff_wc),
    tweak_of("Max_simultaneous_proxies", &g_weapon_tweaks.max_simultaneous_proxies),
    tweak_of("Turret_autoaim_max_distance", &g_weapon_tweaks.turret_autoaim_max_distance),
    tweak_of("Turret_autoaim_close_distance", &g_weapon_tweaks.turret_autoaim_close_distance),
    tweak_of("Turret_autoaim_extra_dp", &g_weapon_tweaks.turret_autoaim_extra_dp),
    tweak_of("Turret_autoaim_min_dp", &g_weapon_tweaks.turret_autoaim_min_dp),
    tweak_of("Turret_autoaim_close_dp", &g_weapon_tweaks.turret_autoaim_close_dp),
    tweak_of("Turret_autoaim_angle_bias", &g_weapon_tweaks.turret_autoaim_angle_bias),
    tweak_of("Turret_vehicle_turning_sound_min_delta", &g_weapon_tweaks.turret_vehicle_turning_sound_min_delta),
    tweak_of("Turret_turning_sound_min_delta", &g_weapon_tweaks.turret_turning_sound_min_delta),
    tweak_of("Mp_head_damage_multiplier", &g_weapon_tweaks.mp_head_damage_multiplier),
    tweak_of("Proxy_mine_radius", &g_weapon_tweaks.proxy_mine_radius),
};

}  // namespace

// The span points into a static array, so it stays valid for the whole run.
std::span<const tweak_variable> weapon_tweak_registrations() { return REGISTRATIONS; }

void weapon_tweaks_register() { tweaks_register(REGISTRATIONS); }
