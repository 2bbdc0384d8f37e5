/*
 * Ties the vehicle tweak names to the fields of one shared value struct, and prepares a cosine and
 * the hashes of the part kind names for later lookups. vehicle_tweaks_register does both at
 * start-up, and the cosine and hash functions depend on it: before it has run, the cosine and the
 * stored hashes are all 0. The headlight test depends on the struct instead and reads the current
 * values at each call, so a changed tweak takes effect the next time it is asked.
 */
#include "vehicles/vehicle_tweaks.h"

#include <cmath>

#include "base/hash.h"

// The one instance that the registration rows point into. Its fields are registered by address, so
// it has to stay a single object with static lifetime; code that copies a value out of it will not
// see later changes to that tweak.
vehicle_tweak_values g_vehicle_tweaks;

// The position in this list is the part kind, so "Door" is kind 7, and the order has to agree with
// the constants that number the kinds. The spelling matters as well, since these exact texts are
// hashed: correcting "Axel" or swapping an underscore for a space would change what the lookup
// matches. A list shorter than the count would still compile and leave null pointers to be hashed.
// The glare names do not follow the order of the mesh names (Emergencylight comes before
// Reverselight here), so one cannot be reached from the other by a fixed offset.
const char* const VEHICLE_PART_KIND_NAMES[VEHICLE_PART_KIND_COUNT] = {"Misc.",
                                                                      "Front Wheel",
                                                                      "Rear Wheel",
                                                                      "Axel Wheel 3",
                                                                      "Axel Wheel 4",
                                                                      "Tread Wheel Ground",
                                                                      "Tread Wheel Idler",
                                                                      "Door",
                                                                      "Steering Wheel",
                                                                      "Track Spline",
                                                                      "Exhaust Pipe",
                                                                      "Spotlight",
                                                                      "Down Thruster",
                                                                      "Wing",
                                                                      "Tread Segment",
                                                                      "Turret Component",
                                                                      "Swing Arm",
                                                                      "Steering Joint",
                                                                      "Wheel Hub",
                                                                      "Wheel Collision",
                                                                      "Wheel_Bumpers",
                                                                      "Chassis_Collision",
                                                                      "Headlight_Mesh",
                                                                      "Foglight_Mesh",
                                                                      "Taillight_Mesh",
                                                                      "Brakelight_Mesh",
                                                                      "Reverselight_Mesh",
                                                                      "Emergencylight_Mesh",
                                                                      "Strobelight_Mesh",
                                                                      "Taillight_Glare",
                                                                      "Brakelight_Glare",
                                                                      "Emergencylight_Glare",
                                                                      "Reverselight_Glare"};

namespace {

// Each row pairs the text name of a tweak with the address of its field, so the table stays
// constant while the values behind it can change. A field added to the struct is not registered
// until it gets a row here. The names do not share one style of capitals (the flyer rows start in
// lower case), so copy a name from its row rather than deriving it from the field.
const tweak_variable REGISTRATIONS[] = {
    tweak_of("Automobile_motion_effect_min_wheel_velocity",
             &g_vehicle_tweaks.automobile_motion_effect_min_wheel_velocity),
    tweak_of("Automobile_motion_effect_min_vehicle_velocity",
             &g_vehicle_tweaks.automobile_motion_effect_min_vehicle_velocity),
    tweak_of("Automobile_motion_foley_full_volume_wheel_velocity",
             &g_vehicle_tweaks.automobile_motion_foley_full_volume_wheel_velocity),
    tweak_of("Automobile_light_brake_max_slip_velocity", &g_vehicle_tweaks.automobile_light_brake_max_slip_velocity),
    tweak_of("Automobile_brake_max_volume_velocity", &g_vehicle_tweaks.automobile_brake_max_volume_velocity),
    tweak_of("Automobile_min_side_slip_velocity", &g_vehicle_tweaks.automobile_min_side_slip_velocity),
    tweak_of("Automobile_min_forward_slip_velocity", &g_vehicle_tweaks.automobile_min_forward_slip_velocity),
    tweak_of("Automobile_tire_track_min_direction_dot_prod",
             &g_vehicle_tweaks.automobile_tire_track_min_direction_dot_prod),
    tweak_of("Automobile_tire_track_reuse_track_dist_factor",
             &g_vehicle_tweaks.automobile_tire_track_reuse_track_dist_factor),
    tweak_of("Automobile_wheel_projectile_detach_speed", &g_vehicle_tweaks.automobile_wheel_projectile_detach_speed),
    tweak_of("Automobile_landing_friction_full_damp_ratio",
             &g_vehicle_tweaks.automobile_landing_friction_full_damp_ratio),
    tweak_of("Automobile_landing_friction_min_airborne_time",
             &g_vehicle_tweaks.automobile_landing_friction_min_airborne_time),
    tweak_of("Automobile_landing_friction_full_damp_time",
             &g_vehicle_tweaks.automobile_landing_friction_full_damp_time),
    tweak_of("Automobile_landing_friction_ramp_damp_time",
             &g_vehicle_tweaks.automobile_landing_friction_ramp_damp_time),
    tweak_of("Vehicle_chassis_minimum_impact_low", &g_vehicle_tweaks.vehicle_chassis_minimum_impact_low),
    tweak_of("Vehicle_chassis_minimum_impact_high", &g_vehicle_tweaks.vehicle_chassis_minimum_impact_high),
    tweak_of("Vehicle_chassis_maximum_impact_high", &g_vehicle_tweaks.vehicle_chassis_maximum_impact_high),
    tweak_of("Vehicle_chassis_linear_stress_scale", &g_vehicle_tweaks.vehicle_chassis_linear_stress_scale),
    tweak_of("Vehicle_chassis_angular_stress_scale", &g_vehicle_tweaks.vehicle_chassis_angular_stress_scale),
    tweak_of("Automobile_engine_peel_min_accelerator", &g_vehicle_tweaks.automobile_engine_peel_min_accelerator),
    tweak_of("Automobile_engine_peel_accelerator_cutoff", &g_vehicle_tweaks.automobile_engine_peel_accelerator_cutoff),
    tweak_of("Automobile_engine_peel_rpm_buffer", &g_vehicle_tweaks.automobile_engine_peel_rpm_buffer),
    tweak_of("Automobile_engine_peel_max_speed_sq", &g_vehicle_tweaks.automobile_engine_peel_max_speed_sq),
    tweak_of("Vehicle_player_damage_factor", &g_vehicle_tweaks.vehicle_player_damage_factor),
    tweak_of("Damage_multiplier_npc_vehicle", &g_vehicle_tweaks.damage_multiplier_npc_vehicle),
    tweak_of("flyer_explosion_linear_impulse_scalar", &g_vehicle_tweaks.flyer_explosion_linear_impulse_scalar),
    tweak_of("flyer_explosion_angular_impulse_scalar", &g_vehicle_tweaks.flyer_explosion_angular_impulse_scalar),
    tweak_of("Vehicle_camera_shake_mass_large", &g_vehicle_tweaks.vehicle_camera_shake_mass_large),
    tweak_of("Vehicle_camera_shake_mass_small", &g_vehicle_tweaks.vehicle_camera_shake_mass_small),
    tweak_of("Tire_tracks_fade_rate", &g_vehicle_tweaks.tire_tracks_fade_rate),
    tweak_of("Tire_track_decal_fade_multiplier", &g_vehicle_tweaks.tire_track_decal_fade_multiplier),
    tweak_of("Automobile_tire_track_max_dist_from_track", &g_vehicle_tweaks.automobile_tire_track_max_dist_from_track),
    tweak_of("Vehicle_headlights_time_on", &g_vehicle_tweaks.vehicle_headlights_time_on),
    tweak_of("Vehicle_headlights_time_off", &g_vehicle_tweaks.vehicle_headlights_time_off),
    tweak_of("Vehicle_headlights_max_delay", &g_vehicle_tweaks.vehicle_headlights_max_delay),
    tweak_of("Vehicle_emergency_lights_blink_time", &g_vehicle_tweaks.vehicle_emergency_lights_blink_time),
    tweak_of("flyer_default_max_vel_mag", &g_vehicle_tweaks.flyer_default_max_vel_mag),
    tweak_of("flyer_default_urgency", &g_vehicle_tweaks.flyer_default_urgency),
    tweak_of("flyer_min_lookat_vel_sq", &g_vehicle_tweaks.flyer_min_lookat_vel_sq),
    tweak_of("flyer_damage_force_scalar", &g_vehicle_tweaks.flyer_damage_force_scalar),
    tweak_of("flyer_damage_force_speed_scalar", &g_vehicle_tweaks.flyer_damage_force_speed_scalar),
    tweak_of("flyer_damage_force_speed_mark", &g_vehicle_tweaks.flyer_damage_force_speed_mark),
    tweak_of("flyer_wind_force_scalar", &g_vehicle_tweaks.flyer_wind_force_scalar),
    tweak_of("flyer_hover_noise_length", &g_vehicle_tweaks.flyer_hover_noise_length),
    tweak_of("Automobile_max_forward_slip_no_shift", &g_vehicle_tweaks.automobile_max_forward_slip_no_shift),
    tweak_of("Vi_impulse_ragdoll", &g_vehicle_tweaks.vi_impulse_ragdoll),
    tweak_of("Vi_impulse_ragdoll_vert_damp", &g_vehicle_tweaks.vi_impulse_ragdoll_vert_damp),
    tweak_of("Vi_impulse_ragdoll_turret", &g_vehicle_tweaks.vi_impulse_ragdoll_turret),
    tweak_of("Vi_impulse_ragdoll_vert_damp_turret", &g_vehicle_tweaks.vi_impulse_ragdoll_vert_damp_turret),
    tweak_of("Vi_impulse_ragdoll_korid_bonus", &g_vehicle_tweaks.vi_impulse_ragdoll_korid_bonus),
};

// Computed once at registration: the statics of the vehicle start-up, in their order.
float g_cover_cos_20 = 0.0f;
// Runs parallel to VEHICLE_PART_KIND_NAMES: entry i is the hash of name i.
uint32_t g_part_kind_hashes[VEHICLE_PART_KIND_COUNT] = {};

void vehicle_statics_compute() {
  // The angle is in radians: 0.34906 is 20 degrees, and its cosine is about 0.94.
  g_cover_cos_20 = std::cos(0.34906f);
  for (int i = 0; i < VEHICLE_PART_KIND_COUNT; ++i) g_part_kind_hashes[i] = stri_hash(VEHICLE_PART_KIND_NAMES[i]);
}

}  // namespace

// The span is a view of the static table, not a copy, so it stays valid for the whole run and the
// caller has nothing to free.
std::span<const tweak_variable> vehicle_tweak_registrations() { return REGISTRATIONS; }

// The vehicle start-up in one place: the tweak variables, then the statics. The cover pool and the
// string pools of the vehicle tables are built with their tables (vehicle_tables.cpp) and the
// vehicle classes register with the objects.
void vehicle_tweaks_register() {
  tweaks_register(REGISTRATIONS);
  // The statics read none of the tweak values, so a tweak changed later does not require them to
  // be computed again.
  vehicle_statics_compute();
}

// The lit period runs over midnight and includes both end hours. With time_on 20 and time_off 6,
// hours 20 to 23 and 0 to 6 are lit and 7 to 19 are dark. The two tests are joined by "or", which
// relies on time_on being later in the day than time_off: with 1 and 6 every hour would pass one
// of them.
bool vehicle_headlights_on(int hour) {
  return hour >= g_vehicle_tweaks.vehicle_headlights_time_on || hour <= g_vehicle_tweaks.vehicle_headlights_time_off;
}

float vehicle_cover_cos_20() { return g_cover_cos_20; }

// A kind outside the table, such as the -1 that vehicle_part_kind_of returns for an unknown hash,
// gives 0 instead of reading past the array.
uint32_t vehicle_part_kind_hash(int kind) {
  return kind >= 0 && kind < VEHICLE_PART_KIND_COUNT ? g_part_kind_hashes[kind] : 0;
}

// The reverse lookup, a linear search in kind order. If two names shared a hash, the lower kind
// would be returned. Before registration the entries are all 0, so a hash of 0 would come back as
// kind 0 and any other hash as unknown.
int vehicle_part_kind_of(uint32_t hash) {
  for (int i = 0; i < VEHICLE_PART_KIND_COUNT; ++i)
    if (g_part_kind_hashes[i] == hash) return i;
  // Not a valid index: callers have to test for it before using the result to address a table.
  return -1;
}
