#pragma once
// The walker (vehicle subtype 6): a legged vehicle whose motion comes from its animation rig. The
// rig plays like a character's; before every physics step the chassis body and each part body are
// driven by velocities toward their bones, so the physical walker follows the animation and still
// collides with the world. A capsule under it, the foot body, carries it over the ground; after
// the step the walker's transform follows the foot body, the feet are planted on the ground by
// rays and two-bone leg inverse kinematics (walker_legs.h) and the parts take their bones' places.
//
// Kinds: 0 the mini walkers ("walker_min", "walker_min2", "walker_min3"; underscored leg bones and
// jump jets), 1 the flamer (the row's flag), 2 every other row (the combat walker).

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "vehicles/vehicle.h"

struct anim_controller;
class vehicle_antigravity;

constexpr int WALKER_KIND_MINI = 0;
constexpr int WALKER_KIND_FLAMER = 1;
constexpr int WALKER_KIND_COMBAT = 2;

// `walker_flags`.
constexpr uint32_t WALKER_ENERGY_QUERIED = 0x1;
constexpr uint32_t WALKER_CHARGING = 0x2;
constexpr uint32_t WALKER_TURNING_LEFT = 0x4;
constexpr uint32_t WALKER_TURNING_RIGHT = 0x8;
constexpr uint32_t WALKER_NETWORK_PLACED = 0x10;
constexpr uint32_t WALKER_MOUNTING = 0x20;
constexpr uint32_t WALKER_THRUSTING = 0x40;
constexpr uint32_t WALKER_AIRBORNE = 0x80;

// Animation ids the walker reads (base states, actions and action slots).
constexpr int WALKER_ANIM_STAND = 1;
constexpr int WALKER_ANIM_WALK = 24;
constexpr int WALKER_ANIM_RUN = 27;
constexpr int WALKER_ANIM_WALK_LEFT = 76;
constexpr int WALKER_ANIM_WALK_RIGHT = 77;
constexpr int WALKER_ANIM_WALK_BACK = 78;
constexpr int WALKER_ANIM_STAND_AIM = 93;
constexpr int WALKER_ANIM_RAM = 105;
constexpr int WALKER_ANIM_CROUCH = 106;
constexpr int WALKER_ANIM_CROUCH_READY = 111;
constexpr int WALKER_ANIM_FALL = 149;
constexpr int WALKER_ANIM_SHUFFLE_LEFT = 167;
constexpr int WALKER_ANIM_SHUFFLE_RIGHT = 168;
constexpr int WALKER_ANIM_STAND_TO_CROUCH = 334;
constexpr int WALKER_ANIM_CROUCH_TO_STAND = 335;
constexpr int WALKER_ANIM_LAND_NORMAL = 364;
constexpr int WALKER_ANIM_LAND_RUN = 366;
constexpr int WALKER_ANIM_LAND_RUN_STOP = 367;
constexpr int WALKER_ANIM_DIVE = 394;
constexpr int WALKER_ANIM_RUN_JUMP_START = 401;
constexpr int WALKER_ANIM_STAND_JUMP_START = 402;
constexpr int WALKER_ANIM_MELEE = 534;
constexpr int WALKER_ANIM_MELEE2 = 535;
constexpr int WALKER_ANIM_MELEE3 = 536;
constexpr int WALKER_ANIM_MELEE4 = 537;
constexpr int WALKER_ANIM_STAND_TURN_LEFT = 669;
constexpr int WALKER_ANIM_STAND_TURN_RIGHT = 670;
constexpr int WALKER_ANIM_CUSTOM = 676;
constexpr int WALKER_ANIM_VEHICLE_EXIT = 737;
constexpr int WALKER_ANIM_MOUNT = 790;
constexpr int WALKER_ANIM_FINE_AIM_IN = 810;
constexpr int WALKER_ANIM_TAKEOFF = 850;
constexpr int WALKER_SLOT_ATTACK = 988;
constexpr int WALKER_SLOT_LANDING = 991;
constexpr int WALKER_SLOT_JETS = 992;
constexpr int WALKER_SLOT_TRANSITION = 1024;
// The commands counted for the network layer: the four melee actions, then the charge.
constexpr int WALKER_ATTACK_COUNTS = 5;

constexpr int WALKER_MAX_PARTS = VEHICLE_MESH_MAX_PARTS;
// The rig bones the foot tilt turns (left, right); the walker rigs carry them there.
constexpr int WALKER_FOOT_TILT_BONES[2] = {21, 23};
// A part more than this long away from its bone is put on it.
constexpr int32_t WALKER_STUCK_MS = 1000;
constexpr float WALKER_GRAVITY = 9.8f;
// The most bones a walker rig poses (the animation library's limit).
constexpr int WALKER_POSE_BONES = 64;

// One leg's state (leg 0 the left, leg 1 the right).
struct walker_leg {
  int32_t thigh_bone = -1, calf_bone = -1, foot_bone = -1;
  float ik_weight = 0.0f;  // starts at 0: a foot fades its IK in once planted
  float drop = 0.0f;       // the walker's height above the ground under the foot
  vector3 placed_position;
  uint8_t placed = 0;  // never set: every placed foot is probed every step
  float foot_pitch = 0.0f, foot_roll = 0.0f;
  int32_t leg_index = 0;
};

// The drive state of one part body.
struct walker_part_drive {
  vector3 target;
  vector3 previous_target;
  vector3 predicted;
  matrix33 orientation;
  float speed = 0.0f;
  timestamp stuck_timer;
  uint8_t has_target = 0;
};

class walker : public vehicle {
 public:
  walker();
  ~walker() override;

  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "walker"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void on_destroy() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override;
  float get_class_factor() override;
  void on_parent_event(int event) override;
  void release() override;
  body_handle get_extra_body() override;
  void class_pre_physics(float dt) override;
  void class_post_physics(float dt) override;
  // Its driving stance once somebody is seated (vehicles/walker/walker_controls.cpp).
  void take_driving_stance() override;

  int32_t foot_parts[2] = {-1, -1};
  uint8_t model_active = 0;
  uint32_t walker_flags = 0;
  vector3 body_position;
  matrix33 body_orientation;
  body_handle foot_body = BODY_NONE;
  float foot_body_height = 0.0f;
  walker_part_drive part_drive[WALKER_MAX_PARTS];
  int32_t parts_by_bone[WALKER_MAX_PARTS] = {};
  int32_t parts_by_bone_count = 0;
  vector3 move_vector;
  float walk_speed = -1.0f, turn_rate = 0.0f, ground_speed = 0.0f;
  float input_side = 0.0f, input_forward = 0.0f;
  // The speed last given to the base state's play (its animation value): a base state's play runs
  // at the rig's shared phase speed, so the player does not give it back.
  float base_value = 0.0f;
  vector3 root_position;
  float vertical_speed = 0.0f, height_offset = 0.0f;
  object_handle ground_object = OBJECT_HANDLE_NONE;
  vector3 ground_normal{0.0f, 1.0f, 0.0f};
  vector3 ground_point;
  float fall_speed = 0.0f, charge_meter = 0.0f, charge_time = 0.0f, thrust_fuel = 0.0f, thrust_speed = 0.0f;
  int32_t thruster_tag = -1;
  object_handle thruster_effect = OBJECT_HANDLE_NONE;
  int32_t thrust_sound = -1;
  int32_t walker_kind = WALKER_KIND_COMBAT;
  int32_t is_mini = 0;
  int32_t blocking_animation = -1;
  walker_leg legs[2];
  timestamp landing_timer;
  // The controls' state (walker_controls.h) and the locomotion's timers (walker_locomotion.h).
  int32_t blocking_phase = 0;
  timestamp ground_timer;
  timestamp thrust_sound_timer;
  timestamp ground_check_timer;
  object_handle previous_ground_object = OBJECT_HANDLE_NONE;
  uint8_t attack_counts[WALKER_ATTACK_COUNTS] = {};
  object_handle mount_vehicle = OBJECT_HANDLE_NONE;
  vector3 mount_offset;
  // Whether `no_damage` was set before the mount made the walker invulnerable (then leaving the
  // mount keeps it).
  uint8_t no_damage_before_mount = 0;
  // The foot body's anti-gravity once the walker rides on its mount vehicle.
  vehicle_antigravity* foot_antigravity = nullptr;
  // The frame of the last movement input (a console stick fills frames without one).
  uint32_t input_frame = 0;
  // The engine loop's working load, 0..1.
  float engine_load = 0.0f;
  // The measured velocity of the last post-physics step (the foot body's) and its length.
  vector3 measured_velocity;
  float measured_speed = 0.0f;
  // The chassis body's anti-gravity action and each part body's.
  vehicle_antigravity* chassis_antigravity = nullptr;
  vehicle_antigravity* part_antigravity[WALKER_MAX_PARTS] = {};
  kit_constraint_id part_constraints[WALKER_MAX_PARTS] = {};
  int32_t part_constraint_count = 0;
  // The rig's local pose (one transform a bone), kept for the rebuild with the leg overrides.
  matrix43 pose_local[WALKER_POSE_BONES];
};

walker* walker_from_object(object* obj);
walker* walker_from_handle(object_handle handle);

// Registers the walker class with the object class registry (pool of 4); once.
bool walker_class_register();
int walker_objects_used();

// The kind a row gives, and the names of its leg bones (thigh, calf, foot; left then right).
int walker_kind_of_row(const vehicle_info* row);
const char* const* walker_leg_bone_names(int kind);
float walker_foot_radius(int kind);
// The kind's growth of the pose box (min, then max).
void walker_box_growth(int kind, vector3* grow_min, vector3* grow_max);

// The rig's steps: advanced once (controller, playback, pose and matrices); the pose rebuilt with
// the bone overrides. Nothing without a rig.
void walker_update_rig(walker* w, float seconds);
void walker_rebuild_pose(walker* w);
// A bone's model-space transform carried into the world by the walker's transform, raised by
// `height_offset`; false without a pose.
bool walker_bone_world(walker* w, int bone, vector3* position, matrix33* orientation);

// Stream-in: the chassis on its root bone, the part bodies and constraints, the foot body. False
// (with a reason) when a part body cannot be made.
bool walker_model_init(walker* w);
// Tears the model's walker pieces down (the actions, constraints, foot body); the vehicle's
// stream-out releases the rest.
void walker_model_release(walker* w);

// The steps around the physics step (only while the model is active); the rig has advanced
// before the pre-physics step (the vehicles' rig step).
void walker_pre_physics_update(walker* w, float dt);
void walker_post_physics_update(walker* w, float dt);
// Drives a body toward a transform: velocities, with the linear one corrected so that the body's
// origin (not its centre of mass) follows; placed directly while `network_placed` in a match.
void walker_drive_body(walker* w, body_handle body, const vector3& linear, const vector3& angular,
                       const vector3& target_position, const matrix33& target_orientation, float dt);
// The wanted angular velocity that turns `from` into `to` within dt: the Euler angles of the
// error, each wrapped into -pi..pi, over dt.
vector3 walker_rotation_error(const matrix33& from, const matrix33& to, float dt);

// Called by the vehicle damage code when the walker is destroyed.
void walker_on_destroyed(walker* w);
// 1 for action 534 in the attack slot, 2 for 535 and 537, 3 for 536, else 0.
int walker_current_attack(walker* w);
bool walker_is_idle(walker* w);
bool walker_can_break(const walker* w, int kind_number);
vector3 walker_velocity(const walker* w, float frame_time);

// The effects looked up once at start-up.
struct walker_effects {
  int32_t footstep_decal = -1;
  int32_t thruster_effect = -1;
  const void* large_smash = nullptr;
  const void* small_smash = nullptr;
};
bool walker_load_effects();
const walker_effects& walker_effects_get();

// The animation controller's answers.
anim_controller* walker_controller(const walker* w);
// The base state now playing, -1 none.
int walker_base_state(const walker* w);
// Whether an action slot (not a base-state record) plays the id.
bool walker_action_plays(const walker* w, int id);
