#pragma once
// The vehicle tweak variables with their values before the tweak tables set them (a 0 is a value
// the tweak table gives), in their registration order; the part-kind hashes and the constants the
// vehicle code computes once; the order of the vehicle start-up registrations.

#include <cstdint>
#include <span>

#include "app/tweak.h"

struct vehicle_tweak_values {
  float automobile_motion_effect_min_wheel_velocity = 0.0f;
  float automobile_motion_effect_min_vehicle_velocity = 0.0f;
  float automobile_motion_foley_full_volume_wheel_velocity = 0.0f;
  float automobile_light_brake_max_slip_velocity = 0.0f;
  float automobile_brake_max_volume_velocity = 0.0f;
  float automobile_min_side_slip_velocity = 0.0f;
  float automobile_min_forward_slip_velocity = 0.0f;
  float automobile_tire_track_min_direction_dot_prod = 0.0f;
  float automobile_tire_track_reuse_track_dist_factor = 0.0f;
  float automobile_wheel_projectile_detach_speed = 0.0f;
  float automobile_landing_friction_full_damp_ratio = 0.0f;
  int32_t automobile_landing_friction_min_airborne_time = 0;
  int32_t automobile_landing_friction_full_damp_time = 0;
  int32_t automobile_landing_friction_ramp_damp_time = 0;
  float vehicle_chassis_minimum_impact_low = 0.0f;
  float vehicle_chassis_minimum_impact_high = 0.0f;
  float vehicle_chassis_maximum_impact_high = 0.0f;
  float vehicle_chassis_linear_stress_scale = 0.0f;
  float vehicle_chassis_angular_stress_scale = 0.0f;
  float automobile_engine_peel_min_accelerator = 0.0f;
  float automobile_engine_peel_accelerator_cutoff = 0.0f;
  float automobile_engine_peel_rpm_buffer = 0.0f;
  float automobile_engine_peel_max_speed_sq = 0.0f;
  float vehicle_player_damage_factor = 0.0f;
  float damage_multiplier_npc_vehicle = 0.1f;
  float flyer_explosion_linear_impulse_scalar = 0.0f;
  float flyer_explosion_angular_impulse_scalar = 0.0f;
  float vehicle_camera_shake_mass_large = 0.0f;
  float vehicle_camera_shake_mass_small = 0.0f;
  float tire_tracks_fade_rate = 0.0005f;
  float tire_track_decal_fade_multiplier = 0.5f;
  float automobile_tire_track_max_dist_from_track = 0.05f;
  int32_t vehicle_headlights_time_on = 18;
  int32_t vehicle_headlights_time_off = 6;
  float vehicle_headlights_max_delay = 1.0f;
  float vehicle_emergency_lights_blink_time = 0.5f;
  float flyer_default_max_vel_mag = 0.0f;
  float flyer_default_urgency = 0.0f;
  float flyer_min_lookat_vel_sq = 0.0f;
  float flyer_damage_force_scalar = 0.0f;
  float flyer_damage_force_speed_scalar = 0.0f;
  float flyer_damage_force_speed_mark = 0.0f;
  float flyer_wind_force_scalar = 0.0f;
  float flyer_hover_noise_length = 0.0f;
  float automobile_max_forward_slip_no_shift = 0.0f;
  float vi_impulse_ragdoll = 200.0f;
  float vi_impulse_ragdoll_vert_damp = 0.7f;
  float vi_impulse_ragdoll_turret = 300.0f;
  float vi_impulse_ragdoll_vert_damp_turret = 0.4f;
  float vi_impulse_ragdoll_korid_bonus = 1.1f;
};

extern vehicle_tweak_values g_vehicle_tweaks;

// The module's records, in the order its registration adds them.
std::span<const tweak_variable> vehicle_tweak_registrations();
// Adds the module's records to the program's tweak table (a name registered before keeps the first
// registration), then computes the statics below (vehicles' registry).
void vehicle_tweaks_register();

// Whether the headlights are on at `hour` of the game day: from "Vehicle_headlights_time_on"
// through "Vehicle_headlights_time_off", both inclusive.
bool vehicle_headlights_on(int hour);

// The cosine of 20 degrees the vehicle cover update compares with.
float vehicle_cover_cos_20();

// The part kinds of a vehicle mesh, compared by the stri_hash of their names.
enum vehicle_part_kind {
  VEHICLE_PART_MISC,
  VEHICLE_PART_FRONT_WHEEL,
  VEHICLE_PART_REAR_WHEEL,
  VEHICLE_PART_AXEL_WHEEL_3,
  VEHICLE_PART_AXEL_WHEEL_4,
  VEHICLE_PART_TREAD_WHEEL_GROUND,
  VEHICLE_PART_TREAD_WHEEL_IDLER,
  VEHICLE_PART_DOOR,
  VEHICLE_PART_STEERING_WHEEL,
  VEHICLE_PART_TRACK_SPLINE,
  VEHICLE_PART_EXHAUST_PIPE,
  VEHICLE_PART_SPOTLIGHT,
  VEHICLE_PART_DOWN_THRUSTER,
  VEHICLE_PART_WING,
  VEHICLE_PART_TREAD_SEGMENT,
  VEHICLE_PART_TURRET_COMPONENT,
  VEHICLE_PART_SWING_ARM,
  VEHICLE_PART_STEERING_JOINT,
  VEHICLE_PART_WHEEL_HUB,
  VEHICLE_PART_WHEEL_COLLISION,
  VEHICLE_PART_WHEEL_BUMPERS,
  VEHICLE_PART_CHASSIS_COLLISION,
  VEHICLE_PART_HEADLIGHT_MESH,
  VEHICLE_PART_FOGLIGHT_MESH,
  VEHICLE_PART_TAILLIGHT_MESH,
  VEHICLE_PART_BRAKELIGHT_MESH,
  VEHICLE_PART_REVERSELIGHT_MESH,
  VEHICLE_PART_EMERGENCYLIGHT_MESH,
  VEHICLE_PART_STROBELIGHT_MESH,
  VEHICLE_PART_TAILLIGHT_GLARE,
  VEHICLE_PART_BRAKELIGHT_GLARE,
  VEHICLE_PART_EMERGENCYLIGHT_GLARE,
  VEHICLE_PART_REVERSELIGHT_GLARE,
  VEHICLE_PART_KIND_COUNT
};
extern const char* const VEHICLE_PART_KIND_NAMES[VEHICLE_PART_KIND_COUNT];
// The stri_hash of a kind's name (0 outside the list).
uint32_t vehicle_part_kind_hash(int kind);
// The kind of a hash, -1 when it is none of them.
int vehicle_part_kind_of(uint32_t hash);
