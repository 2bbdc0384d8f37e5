#pragma once
// The records the vehicle tables are read into: one `vehicle_info` per vehicle type (vehicles.xtbl)
// or vehicle group (vehicle_groups.xtbl), and the `vehicle_defaults` that a group takes every value
// it does not state from (vehicle_defaults.xtbl). Records only; the readers are in vehicle_info.h
// and vehicle_defaults.h.
//
// Units: angles in radians and speeds in metres per second, except that a group keeps
// `max_steering_angle` in degrees and `max_speed_steering` and the two counter-steer speeds in miles
// per hour; a vehicle converts them after taking them from its group.

#include <cstdint>

#include "base/vector.h"

struct explosion_info;
struct footstep_set;
struct stream2_container;
struct turret_info;
struct vehicle_cover_info;
struct vehicle_interaction_info;

constexpr int VEHICLE_LOD_MAX = 4;
constexpr int VEHICLE_MOUNT_MAX = 2;
constexpr int VEHICLE_AXLE_MAX = 4;
constexpr int VEHICLE_GEAR_MAX = 6;
constexpr int VEHICLE_SHIFT_MAX = 5;
constexpr int VEHICLE_CAMERA_MAX = 3;
// "Display_Name" and "Mesh_Name" must be shorter than this.
constexpr int VEHICLE_NAME_SIZE = 32;
constexpr int VEHICLE_RIG_BONE_MAP_SIZE = 74;
// The first number handed out as a record's `rig_player`.
constexpr int32_t VEHICLE_RIG_PLAYER_FIRST = 1000000;
// The wave bank of no engine sound.
constexpr uint16_t VEHICLE_WAVEBANK_NONE = 0xffff;
// The smallest spring strength the game uses: a row's 0 or less is raised to it (the suspension
// divides by the strength).
constexpr float VEHICLE_SPRING_STRENGTH_MIN = 0.001f;

constexpr float VEHICLE_DEGREES_TO_RADIANS = 0.017453f;
constexpr float VEHICLE_MPH_TO_MPS = 0.44704f;

enum vehicle_class : int32_t { VEHICLE_CLASS_AUTOMOBILE = 0, VEHICLE_CLASS_FLYER = 1, VEHICLE_CLASS_WALKER = 2 };

enum special_vehicle_type : int32_t {
  SPECIAL_VEHICLE_NONE = 0,
  SPECIAL_VEHICLE_COURIER = 1,
  SPECIAL_VEHICLE_AMBULANCE = 2,
  SPECIAL_VEHICLE_TANK = 3,
  SPECIAL_VEHICLE_ARTILLERY_TANK = 4,
  SPECIAL_VEHICLE_BOMBER = 5,
  SPECIAL_VEHICLE_SPECIAL = 6,
};

// `vehicle_info::flags`.
constexpr uint8_t VEHICLE_INFO_PRELOADED = 1u << 0;
constexpr uint8_t VEHICLE_INFO_CAN_BLOCK_ROADS = 1u << 1;
constexpr uint8_t VEHICLE_INFO_FORCE_BREAK_LINKS = 1u << 2;
constexpr uint8_t VEHICLE_INFO_WALKER_FLAMER = 1u << 4;

// `vehicle_mount_info::flags`.
constexpr uint32_t VEHICLE_MOUNT_DRIVER_TURRET = 1u << 0;

// One turret mount.
struct vehicle_mount_info {
  const char* name = "";       // copied into the table's string memory
  const char* proppoint = "";  // the mesh's prop point the turret sits at
  int32_t seat = -1;           // 0 driver, 1..10 "passenger_1".."passenger_10", -1 any other
  uint32_t flags = 0;
  const turret_info* attachedturret = nullptr;
};

// One axle; both its wheels share it.
struct vehicle_axle_info {
  bool wheel_does_steer = false;
  bool wheel_does_handbrake = false;
  float wheel_engine_torque = 0.0f;  // share of the engine torque; a vehicle's shares sum to 1
  float wheel_mass = 0.0f;
  float wheel_friction = 0.0f;
  float ai_wheel_friction = 0.0f;
  float wheel_braking_torque = 0.0f;
  float spring_compression_distance = 0.0f;
  float spring_extension_distance = 0.0f;
  float wheel_spring_strength = 0.0f;
  float wheel_spring_power = 1.0f;
  float wheel_damp_comp = 0.0f;
  float wheel_damp_exp = 0.0f;
};

constexpr float VEHICLE_CAMERA_ENTER_OFFSET_UNSET = 908070592.0f;

// One driving camera.
struct vehicle_camera_info {
  vector3 lookat_offset;
  vector3 lookat_vehicle_offset;
  vector3 lookat_enter_offset{VEHICLE_CAMERA_ENTER_OFFSET_UNSET, VEHICLE_CAMERA_ENTER_OFFSET_UNSET,
                              VEHICLE_CAMERA_ENTER_OFFSET_UNSET};
  float lookfrom_height = 1.5f;
  float enter_distance = 0.0f;
  float follow_distance = 0.0f;
  float follow_height = 0.0f;
  float y_axis_rotation = 1.0f;
  float camera_steer_angle = 0.0f;
  float camera_steer_speed = 0.0f;
  bool turret_camera = false;
  bool force_t_cam = false;
};

struct vehicle_info {
  const char* name = nullptr;          // interned in the table's name pool
  const char* display_name = nullptr;  // vehicles only
  const char* mesh_name = nullptr;     // vehicles only, extension ".ccar_pc"
  int32_t vehicleclass = VEHICLE_CLASS_AUTOMOBILE;
  float spawn_radius = 0.0f;
  vector3 spawn_box_min{-2.0f, -2.0f, -2.0f};
  vector3 spawn_box_max{2.0f, 2.0f, 2.0f};
  const vehicle_cover_info* cover = nullptr;
  int32_t spawn_resource_index = -1;
  stream2_container* stream_container = nullptr;
  const char* vehicle_family = nullptr;  // null: no family
  int32_t special_vehicle_type = SPECIAL_VEHICLE_NONE;
  int32_t default_team = -1;
  const vehicle_interaction_info* vehicle_interaction = nullptr;
  uint32_t max_hitpoints = 0;
  int32_t abandon_hitpoints = -1;
  float mass = 0.0f;
  float value = 0.0f;
  uint32_t props = 0;
  uint32_t lod_count = 0;
  float lod_distance[VEHICLE_LOD_MAX] = {};
  int32_t mount_count = 0;
  vehicle_mount_info mounts[VEHICLE_MOUNT_MAX];
  int32_t ai_drive_kind = 0;  // no table sets it; the AI's driving code reads 0, 1 or 2
  float torque = 0.0f;
  float aitorque = 0.0f;
  float min_rpm = 0.0f;
  float opt_rpm = 0.0f;
  float max_rpm = 0.0f;
  float min_rpm_torque_factor = 0.0f;
  float max_rpm_torque_factor = 0.0f;
  float min_rpm_resistance = 0.0f;
  float opt_rpm_resistance = 0.0f;
  float max_rpm_resistance = 0.0f;
  float reverse_torque_multiplier = 0.0f;
  float clutch_slip_rpm = 0.0f;
  float enlarged_wheel_radius = 0.0f;
  float autobrake_speed = 0.0f;
  float enforcedmaxspeed = 0.0f;
  float aienforcedmaxspeed = 0.0f;
  float enforcedmaxrspeed = 0.0f;
  float powerslide_friction = 0.0f;
  float powerslide_power = 0.0f;
  float force_assist = 0.0f;
  uint32_t axle_count = 0;
  vehicle_axle_info axles[VEHICLE_AXLE_MAX];
  int32_t exhaust_tags[4] = {-1, -1, -1, -1};  // written at stream-in
  uint32_t gear_count = 0;
  float gear_ratios[VEHICLE_GEAR_MAX] = {};
  float downshift_rpms[VEHICLE_SHIFT_MAX] = {};
  float upshift_rpms[VEHICLE_SHIFT_MAX] = {};
  float diff_gear_ratio = 0.0f;
  float reverse_gear_ratio = 0.0f;
  float clutch_delay = 0.0f;
  float clutch_delay_pre_shift = 0.0f;
  uint32_t forward_to_reverse_delay = 0;
  uint32_t reverse_to_forward_delay = 0;
  float max_steering_angle = 0.0f;
  float max_speed_steering = 0.0f;
  float ai_max_speed_steering = 0.0f;
  float steering_wheel_max_speed = 0.0f;
  float steering_wheel_max_return_speed = 0.0f;
  float steering_wheel_damp_angle = 0.0f;
  float steering_wheel_return_damp_angle = 0.0f;
  float countersteerminspeed = 0.0f;
  float countersteermaxspeed = 0.0f;
  float airsteerrollmaxvel = 0.0f;
  float airsteerrollmaxangle = 0.0f;
  float airsteerpitchmaxvel = 0.0f;
  float airsteerpitchmaxangle = 0.0f;
  float min_pedal_to_block = 0.0f;
  float min_time_to_block = 0.0f;
  float ai_min_time_to_block = 0.0f;
  float air_density = 0.0f;
  float frontal_area = 0.0f;
  float drag_coefficient = 0.0f;
  float lift_coefficient = 0.0f;
  float extra_gravity = 0.0f;
  float center_of_mass_y = 0.0f;
  float center_of_mass_z = 0.0f;
  vehicle_camera_info cameras[VEHICLE_CAMERA_MAX];
  int32_t camera_count = 0;
  float energy_scale = 0.0f;
  float collision_mass_scalar = 0.0f;
  float collision_damage_scale = 0.0f;
  float terrain_damage_scale = 0.0f;
  float bullet_damage_scale = 0.0f;
  float vehicle_damage_scale = 0.0f;
  float static_load_friction = 0.0f;
  float ai_static_load_friction = 0.0f;
  float roll_torque_factor = 0.0f;
  float pitch_torque_factor = 0.0f;
  float yaw_torque_factor = 0.0f;
  float yaw_torque_scalar = 0.0f;
  float extra_steering_torque = 0.0f;
  float roll_unit_inertia = 0.0f;
  float pitch_unit_inertia = 0.0f;
  float yaw_unit_inertia = 0.0f;
  float ai_yaw_unit_inertia = 0.0f;
  float viscosity_friction = 0.0f;
  float ai_max_braking_decel = 0.0f;
  float ai_max_radial_accel = 0.0f;
  float alert_level_multiplier = 0.0f;
  // Sounds: foley ids, the engine sound and its wave bank; -1 none.
  int32_t engine_start = -1;
  int32_t foley_engine = -1;
  uint16_t wavebank = VEHICLE_WAVEBANK_NONE;
  int32_t engine_off = -1;
  int32_t engine_peel = -1;
  int32_t gear_shift = -1;
  int32_t gear_grind = -1;
  int32_t horn = -1;
  int32_t low_impact = -1;
  int32_t high_impact = -1;
  int32_t scraping = -1;
  int32_t corpse_impact = -1;
  int32_t component_impact = -1;
  int32_t wheel_impact = -1;
  int32_t chassis_land_low = -1;
  int32_t chassis_land_high = -1;
  int32_t pass_by = -1;
  int32_t door_open = -1;
  int32_t door_close = -1;
  // Effect indices, -1 none.
  int32_t engine_fire = -1;
  int32_t engine_smoke = -1;
  int32_t corpse_smoke = -1;
  int32_t component_fire = -1;
  int32_t exhaust = -1;
  int32_t exhaustburst = -1;
  int32_t collision_effect = -1;
  int32_t scrape_effect = -1;
  int32_t componentdetach = -1;
  int32_t head_light_primary = -1;
  int32_t head_light_secondary = -1;
  int32_t fog_light = -1;
  int32_t tail_light = -1;
  int32_t brake_light = -1;
  int32_t reverse_light = -1;
  int32_t emergency_light = -1;
  int32_t strobe_light = -1;
  const explosion_info* explosion = nullptr;
  const explosion_info* bomb_explosion = nullptr;
  float normal_spin_damping = 0.0f;
  float normal_spin_damping_ai = 0.0f;
  float collision_spin_damping = 0.0f;
  float collision_spin_threshold = 0.0f;
  float camera_fov_multiplier = 0.0f;
  float camera_fov_min_speed = 0.0f;
  float camera_shake_min_speed = 0.0f;
  float radial_blur_max = 0.0f;
  float radial_blur_min_speed = 0.0f;
  // Walkers: the rig, its animation set and footsteps, and the animation player made for the row.
  const char* rig_filename = nullptr;  // ".rig_pc", in the table's string memory
  const char* anim_set = nullptr;
  const footstep_set* footsteps = nullptr;
  int32_t rig_player = -1;         // the row's player number (from VEHICLE_RIG_PLAYER_FIRST)
  int32_t rig_player_handle = -1;  // the animation library's handle of that player, -1 none
  int32_t rig_bone_count = 0;
  const int32_t* rig_bone_map = nullptr;  // VEHICLE_RIG_BONE_MAP_SIZE entries
  // Flyers.
  float flyermaxupthrust = 0.0f;
  float flyermaxturnangvel = 0.0f;
  float flyermaxturnangaccl = 0.0f;
  float flyermaxthrustoffsetx = 0.0f;
  float flyermaxthrustoffsetz = 0.0f;
  float flyermaxtiltangvel = 0.0f;
  float flyermaxtiltangaccl = 0.0f;
  float flyerspinbankscalar = 0.0f;
  float flyerthrusttiltscalar = 0.0f;
  float flyerbanktiltscalar = 0.0f;
  float flyerdefaultlookatyscalar = 0.0f;
  int32_t flyerwingtipeffect = -1;
  int32_t flyerthrustereffect = -1;
  int32_t flyermainengineeffect = -1;
  int32_t flyerjetwasheffect = -1;
  uint8_t flags = 0;
};

// What a group takes for every value it does not state. `values` holds the default of each
// inherited field under that field's name (its LOD list, shift lists, sounds and effects included);
// `axle` the values of an axle a record adds; `camera` the camera of a record that names none.
struct vehicle_defaults {
  vehicle_info values;
  vehicle_axle_info axle;
  uint32_t downshift_count = 0;
  uint32_t upshift_count = 0;
  vehicle_camera_info camera;
};
