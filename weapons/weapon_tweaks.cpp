#include "weapons/weapon_tweaks.h"

weapon_tweak_values g_weapon_tweaks;

namespace {

const tweak_registration REGISTRATIONS[] = {
    {"Repair_range", &g_weapon_tweaks.repair_range},
    {"Repair_radius", &g_weapon_tweaks.repair_radius},
    {"Sequential_damage_time", &g_weapon_tweaks.sequential_damage_time},
    {"Sequential_damage_factor", &g_weapon_tweaks.sequential_damage_factor},
    {"Player_bullet_flight_sound_radius", &g_weapon_tweaks.player_bullet_flight_sound_radius},
    {"Npc_bullet_flight_sound_radius", &g_weapon_tweaks.npc_bullet_flight_sound_radius},
    {"Salvage_touch_delay_ms", &g_weapon_tweaks.salvage_touch_delay_ms},
    {"Ai_reuse_turret_after_nearby_explosive", &g_weapon_tweaks.ai_reuse_turret_after_nearby_explosive},
    {"Bullet_flyby_sound_dist", &g_weapon_tweaks.bullet_flyby_sound_dist},
    {"Autoaim_radius", &g_weapon_tweaks.autoaim_radius},
    {"Thermo_mid_air_detonation_delay_ms", &g_weapon_tweaks.thermo_mid_air_detonation_delay_ms},
    {"Proxy_mine_activation_delay_ms", &g_weapon_tweaks.proxy_mine_activation_delay_ms},
    {"Proxy_mine_detonation_delay_ms", &g_weapon_tweaks.proxy_mine_detonation_delay_ms},
    {"Proxy_mine_vehicle_detonation_delay_ms", &g_weapon_tweaks.proxy_mine_vehicle_detonation_delay_ms},
    {"Proxy_mine_vehicle_detonation_vel", &g_weapon_tweaks.proxy_mine_vehicle_detonation_vel},
    {"Proxy_mine_vehicle_radius", &g_weapon_tweaks.proxy_mine_vehicle_radius},
    {"SB_initial_falloff", &g_weapon_tweaks.sb_initial_falloff},
    {"SB_initial_falloff_wc", &g_weapon_tweaks.sb_initial_falloff_wc},
    {"SB_full_falloff", &g_weapon_tweaks.sb_full_falloff},
    {"SB_full_falloff_wc", &g_weapon_tweaks.sb_full_falloff_wc},
    {"Max_simultaneous_proxies", &g_weapon_tweaks.max_simultaneous_proxies},
    {"Turret_autoaim_max_distance", &g_weapon_tweaks.turret_autoaim_max_distance},
    {"Turret_autoaim_close_distance", &g_weapon_tweaks.turret_autoaim_close_distance},
    {"Turret_autoaim_extra_dp", &g_weapon_tweaks.turret_autoaim_extra_dp},
    {"Turret_autoaim_min_dp", &g_weapon_tweaks.turret_autoaim_min_dp},
    {"Turret_autoaim_close_dp", &g_weapon_tweaks.turret_autoaim_close_dp},
    {"Turret_autoaim_angle_bias", &g_weapon_tweaks.turret_autoaim_angle_bias},
    {"Turret_vehicle_turning_sound_min_delta", &g_weapon_tweaks.turret_vehicle_turning_sound_min_delta},
    {"Turret_turning_sound_min_delta", &g_weapon_tweaks.turret_turning_sound_min_delta},
    {"Mp_head_damage_multiplier", &g_weapon_tweaks.mp_head_damage_multiplier},
    {"Proxy_mine_radius", &g_weapon_tweaks.proxy_mine_radius},
};

}  // namespace

std::span<const tweak_registration> weapon_tweak_registrations() { return REGISTRATIONS; }
