#pragma once
// The element names of the vehicle records' plain fields, section by section, shared by the
// defaults reader and the record reader so both read one list.

#include <cstdint>

#include "vehicles/tables/vehicle_info_record.h"

struct vehicle_float_field {
  const char* element;
  float vehicle_info::*field;
  bool angle;  // degrees in the file, radians in the record (converted when read)
};

struct vehicle_id_field {
  const char* element;
  int32_t vehicle_info::*field;
  bool optional;  // in the defaults: -1 when absent instead of a required element
};

// An axle value with the range the wheels can work with: a spring distance beyond a few metres
// makes a wheel cast that walks the terrain for ever, so such a value is refused and the one
// inherited kept.
struct vehicle_axle_field {
  const char* element;
  float vehicle_axle_info::*field;
  float min = -3.4e38f;
  float max = 3.4e38f;
};

// The longest a suspension travels either way, in metres.
inline constexpr float VEHICLE_SPRING_DISTANCE_MAX = 10.0f;

// Top-level values every record inherits (the defaults' top level less its camera and hit points).
inline constexpr vehicle_float_field VEHICLE_TOP_FIELDS[] = {
    {"Static_Load_Friction", &vehicle_info::static_load_friction, false},
    {"Roll_Torque_Factor", &vehicle_info::roll_torque_factor, false},
    {"Pitch_Torque_Factor", &vehicle_info::pitch_torque_factor, false},
    {"Yaw_Torque_Factor", &vehicle_info::yaw_torque_factor, false},
    {"Yaw_Torque_Scalar", &vehicle_info::yaw_torque_scalar, false},
    {"Extra_Steering_Torque", &vehicle_info::extra_steering_torque, false},
    {"Autobrake_Speed", &vehicle_info::autobrake_speed, false},
    {"EnforcedMaxSpeed", &vehicle_info::enforcedmaxspeed, false},
    {"EnforcedMaxRSpeed", &vehicle_info::enforcedmaxrspeed, false},
    {"Roll_Unit_Inertia", &vehicle_info::roll_unit_inertia, false},
    {"Pitch_Unit_Inertia", &vehicle_info::pitch_unit_inertia, false},
    {"Yaw_Unit_Inertia", &vehicle_info::yaw_unit_inertia, false},
    {"AI_Yaw_Unit_Inertia", &vehicle_info::ai_yaw_unit_inertia, false},
    {"AI_Max_Braking_Decel", &vehicle_info::ai_max_braking_decel, false},
    {"AI_Max_Radial_Accel", &vehicle_info::ai_max_radial_accel, false},
    {"Viscosity_Friction", &vehicle_info::viscosity_friction, false},
    {"Energy_Scale", &vehicle_info::energy_scale, false},
    {"Collision_Mass_Scalar", &vehicle_info::collision_mass_scalar, false},
    {"Collision_Damage_Scale", &vehicle_info::collision_damage_scale, false},
    {"Terrain_Damage_Scale", &vehicle_info::terrain_damage_scale, false},
    {"Bullet_Damage_Scale", &vehicle_info::bullet_damage_scale, false},
    {"Vehicle_Damage_Scale", &vehicle_info::vehicle_damage_scale, false},
    {"Alert_Level_Multiplier", &vehicle_info::alert_level_multiplier, false},
    {"Powerslide_Friction", &vehicle_info::powerslide_friction, false},
    {"Powerslide_Power", &vehicle_info::powerslide_power, false},
};

// "Engine", less the torque every group states itself.
inline constexpr vehicle_float_field VEHICLE_ENGINE_FIELDS[] = {
    {"Min_RPM", &vehicle_info::min_rpm, false},
    {"Opt_RPM", &vehicle_info::opt_rpm, false},
    {"Max_RPM", &vehicle_info::max_rpm, false},
    {"Min_RPM_Torque_Factor", &vehicle_info::min_rpm_torque_factor, false},
    {"Max_RPM_Torque_Factor", &vehicle_info::max_rpm_torque_factor, false},
    {"Min_RPM_Resistance", &vehicle_info::min_rpm_resistance, false},
    {"Opt_RPM_Resistance", &vehicle_info::opt_rpm_resistance, false},
    {"Max_RPM_Resistance", &vehicle_info::max_rpm_resistance, false},
    {"Reverse_torque_multiplier", &vehicle_info::reverse_torque_multiplier, false},
    {"Force_assist", &vehicle_info::force_assist, false},
};

// "Transmission", less its lists and the two delays (integers).
inline constexpr vehicle_float_field VEHICLE_TRANSMISSION_FIELDS[] = {
    {"Diff_Gear_Ratio", &vehicle_info::diff_gear_ratio, false},
    {"Reverse_Gear_Ratio", &vehicle_info::reverse_gear_ratio, false},
    {"Clutch_Delay", &vehicle_info::clutch_delay, false},
    {"Clutch_Delay_Pre_Shift", &vehicle_info::clutch_delay_pre_shift, false},
    {"Clutch_Slip_RPM", &vehicle_info::clutch_slip_rpm, false},
};

// "Steering". The steering angle and the three speeds stay as written here; a vehicle converts
// them after inheriting.
inline constexpr vehicle_float_field VEHICLE_STEERING_FIELDS[] = {
    {"Max_Steering_Angle", &vehicle_info::max_steering_angle, false},
    {"Max_Speed_Steering", &vehicle_info::max_speed_steering, false},
    {"AI_Max_Speed_Steering", &vehicle_info::ai_max_speed_steering, false},
    {"Steering_Wheel_Max_Speed", &vehicle_info::steering_wheel_max_speed, true},
    {"Steering_Wheel_Max_Return_Speed", &vehicle_info::steering_wheel_max_return_speed, true},
    {"Steering_Wheel_Damp_Angle", &vehicle_info::steering_wheel_damp_angle, true},
    {"Steering_Wheel_Return_Damp_Angle", &vehicle_info::steering_wheel_return_damp_angle, true},
    {"CounterSteerMinSpeed", &vehicle_info::countersteerminspeed, false},
    {"CounterSteerMaxSpeed", &vehicle_info::countersteermaxspeed, false},
    {"AirSteerRollMaxVel", &vehicle_info::airsteerrollmaxvel, false},
    {"AirSteerRollMaxAngle", &vehicle_info::airsteerrollmaxangle, true},
    {"AirSteerPitchMaxVel", &vehicle_info::airsteerpitchmaxvel, false},
    {"AirSteerPitchMaxAngle", &vehicle_info::airsteerpitchmaxangle, true},
};

inline constexpr vehicle_float_field VEHICLE_BRAKING_FIELDS[] = {
    {"Min_Pedal_To_Block", &vehicle_info::min_pedal_to_block, false},
    {"Min_Time_To_Block", &vehicle_info::min_time_to_block, false},
    {"AI_Min_Time_To_Block", &vehicle_info::ai_min_time_to_block, false},
};

inline constexpr vehicle_float_field VEHICLE_AERODYNAMICS_FIELDS[] = {
    {"Air_Density", &vehicle_info::air_density, false},
    {"Frontal_Area", &vehicle_info::frontal_area, false},
    {"Drag_Coefficient", &vehicle_info::drag_coefficient, false},
    {"Lift_Coefficient", &vehicle_info::lift_coefficient, false},
    {"Extra_Gravity", &vehicle_info::extra_gravity, false},
};

inline constexpr vehicle_float_field VEHICLE_ANGULAR_DAMPING_FIELDS[] = {
    {"Normal_Spin_Damping", &vehicle_info::normal_spin_damping, false},
    {"Normal_Spin_Damping_AI", &vehicle_info::normal_spin_damping_ai, false},
    {"Collision_Spin_Damping", &vehicle_info::collision_spin_damping, false},
    {"Collision_Spin_Threshold", &vehicle_info::collision_spin_threshold, true},
};

inline constexpr vehicle_float_field VEHICLE_SPEED_EFFECT_FIELDS[] = {
    {"camera_fov_multiplier", &vehicle_info::camera_fov_multiplier, false},
    {"camera_fov_min_speed", &vehicle_info::camera_fov_min_speed, false},
    {"camera_shake_min_speed", &vehicle_info::camera_shake_min_speed, false},
    {"radial_blur_max", &vehicle_info::radial_blur_max, false},
    {"radial_blur_min_speed", &vehicle_info::radial_blur_min_speed, false},
};

// The foley sounds after "Engine_Start", "Wavebank" and "Engine", in table order.
inline constexpr vehicle_id_field VEHICLE_FOLEY_FIELDS[] = {
    {"Engine_Off", &vehicle_info::engine_off, false},
    {"Engine_Peel", &vehicle_info::engine_peel, true},
    {"Gear_Shift", &vehicle_info::gear_shift, true},
    {"Gear_Grind", &vehicle_info::gear_grind, false},
    {"Horn", &vehicle_info::horn, false},
    {"Low_Impact", &vehicle_info::low_impact, false},
    {"High_Impact", &vehicle_info::high_impact, false},
    {"Scraping", &vehicle_info::scraping, false},
    {"Corpse_Impact", &vehicle_info::corpse_impact, false},
    {"Component_Impact", &vehicle_info::component_impact, false},
    {"Wheel_Impact", &vehicle_info::wheel_impact, false},
    {"Chassis_Land_Low", &vehicle_info::chassis_land_low, true},
    {"Chassis_Land_High", &vehicle_info::chassis_land_high, true},
    {"Pass_By", &vehicle_info::pass_by, true},
    {"Door_Open", &vehicle_info::door_open, false},
    {"Door_Close", &vehicle_info::door_close, false},
};

// "Effects", less the two explosions.
inline constexpr vehicle_id_field VEHICLE_EFFECT_FIELDS[] = {
    {"Engine_Fire", &vehicle_info::engine_fire, false},
    {"Engine_Smoke", &vehicle_info::engine_smoke, false},
    {"Corpse_Smoke", &vehicle_info::corpse_smoke, false},
    {"Component_Fire", &vehicle_info::component_fire, false},
    {"Exhaust", &vehicle_info::exhaust, false},
    {"ExhaustBurst", &vehicle_info::exhaustburst, false},
    {"Collision_Effect", &vehicle_info::collision_effect, false},
    {"Scrape_Effect", &vehicle_info::scrape_effect, false},
    {"ComponentDetach", &vehicle_info::componentdetach, true},
    {"Head_Light_Primary", &vehicle_info::head_light_primary, false},
    {"Head_Light_Secondary", &vehicle_info::head_light_secondary, false},
    {"Fog_Light", &vehicle_info::fog_light, false},
    {"Tail_Light", &vehicle_info::tail_light, false},
    {"Brake_Light", &vehicle_info::brake_light, false},
    {"Reverse_Light", &vehicle_info::reverse_light, false},
    {"Emergency_Light", &vehicle_info::emergency_light, false},
    {"Strobe_Light", &vehicle_info::strobe_light, false},
};

inline constexpr const char* VEHICLE_EXPLOSION_ELEMENTS[2] = {"Explosion", "Bomb_Explosion"};

// The defaults' "Axles" (their own names for the spring values).
inline constexpr vehicle_axle_field VEHICLE_DEFAULT_AXLE_FIELDS[] = {
    {"Wheel_Mass", &vehicle_axle_info::wheel_mass},
    {"Wheel_Friction", &vehicle_axle_info::wheel_friction},
    {"AI_Wheel_Friction", &vehicle_axle_info::ai_wheel_friction},
    {"Wheel_Braking_Torque", &vehicle_axle_info::wheel_braking_torque},
    {"Spring_Extension_Distance", &vehicle_axle_info::spring_extension_distance, 0.0f, VEHICLE_SPRING_DISTANCE_MAX},
    {"Spring_Compression_Distance", &vehicle_axle_info::spring_compression_distance, 0.0f, VEHICLE_SPRING_DISTANCE_MAX},
    {"Spring_Strength", &vehicle_axle_info::wheel_spring_strength},
    {"Spring_Damp_Comp", &vehicle_axle_info::wheel_damp_comp},
    {"Spring_Damp_Exp", &vehicle_axle_info::wheel_damp_exp},
};

// A record's "Axle", less the two booleans, the friction the AI copies and the spring power (whose
// name differs between groups and vehicles).
inline constexpr vehicle_axle_field VEHICLE_AXLE_FIELDS[] = {
    {"Wheel_Engine_Torque", &vehicle_axle_info::wheel_engine_torque},
    {"Wheel_Mass", &vehicle_axle_info::wheel_mass},
    {"Wheel_Friction", &vehicle_axle_info::wheel_friction},
    {"Wheel_Braking_Torque", &vehicle_axle_info::wheel_braking_torque},
    {"Spring_Compression_Distance", &vehicle_axle_info::spring_compression_distance, 0.0f, VEHICLE_SPRING_DISTANCE_MAX},
    {"Spring_Extension_Distance", &vehicle_axle_info::spring_extension_distance, 0.0f, VEHICLE_SPRING_DISTANCE_MAX},
    {"Wheel_Spring_Strength", &vehicle_axle_info::wheel_spring_strength},
    {"Wheel_Damp_Comp", &vehicle_axle_info::wheel_damp_comp},
    {"Wheel_Damp_Exp", &vehicle_axle_info::wheel_damp_exp},
};
