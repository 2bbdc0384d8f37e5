#pragma once
// The vehicle object (object type 3): the base of "automobile" (subtype 4), "flyer" (5) and
// "walker" (6). A vehicle lives in two layers: the object layer (row, flags, hit points, seats,
// the AI driving record, timers and effect handles) as long as the object, and the model layer
// (chassis body, parts, lights, render instance) only while it is streamed in. `stream_in_out`
// builds and drops the model; everything that needs bodies, parts or tags checks `model_present`.
// The records it is made of are in vehicles/vehicle_state.h and the `_state.h` headers that one
// includes. The operations are defined in vehicle.cpp (the record, bodies and queries),
// vehicle_object.cpp (those that reach the parts and the slots above), vehicle_stream.cpp (the
// model layer) and vehicle_render_sync.cpp (the render update).
//
// Operations in slot order (the object's 31, then the vehicle's 4):
//   0 destroy (the destructor)   1 get_world_bbox       2 get_local_bbox        3 get_class_name
//   4 is_dead                    5 serialize_prop_block 6 get_save_kind         7 stream_in_out
//   8 detach_all                 9 on_destroy           10 set_transform        11 find_tag
//   12 get_tag_transform         13 get_tag_local_transform                     14 query_zero
//   15 update_render             16 set_highlight       17 clear_highlight      18 find_piece (shape key at a point)
//   19 is_valid_piece (shape key) 20 get_mass           21 get_hit_material     22 get_hit_material_2
//   23 get_class_factor (energy scale)                  24 on_contact           25 take_hit
//   26 on_parent_event           27 can_stream_out      28 get_body             29 get_body_index
//   30 release                   31 get_bbox_with_parts 32 get_extra_body       33 start_engine
//   34 stop_engine

#include <cstdint>

#include "base/sync.h"
#include "base/timestamp.h"
#include "physics/vehicle_contact.h"
#include "render/resources/dents.h"
#include "vehicles/interaction/vehicle_interaction_state.h"
#include "vehicles/vehicle_state.h"
#include "world/object.h"
#include "world/object_hierarchy.h"

struct vehicle_info;
struct weapon_info;

constexpr int VEHICLE_SEAT_KEYS = 11;
constexpr int VEHICLE_PART_OBSTACLES = 8;
constexpr int VEHICLE_COVER_NODES = 10;
constexpr int VEHICLE_PROP_ANIMATIONS = 32;
constexpr int32_t VEHICLE_FADE_IN_MS = 1000;
constexpr int32_t VEHICLE_BLINK_DELAY_MS = 500;
// Tag kinds (top byte of a tag).
constexpr int VEHICLE_TAG_PROP = 0;
constexpr int VEHICLE_TAG_PART = 1;
constexpr int VEHICLE_TAG_PART_PROP = 2;
constexpr int VEHICLE_TAG_LIGHT = 3;
constexpr int VEHICLE_TAG_LIGHT_POINT = 4;
constexpr int VEHICLE_TAG_LIGHT_SECOND_POINT = 5;

constexpr int32_t vehicle_tag_make(int kind, int index, int point) {
  return static_cast<int32_t>((static_cast<uint32_t>(kind) << 24) | ((static_cast<uint32_t>(index) & 0xff) << 16) |
                              (static_cast<uint32_t>(point) & 0xffff));
}
constexpr int vehicle_tag_kind(int32_t tag) { return static_cast<int>(static_cast<uint32_t>(tag) >> 24); }
constexpr int vehicle_tag_index(int32_t tag) { return (tag >> 16) & 0xff; }
constexpr int vehicle_tag_point(int32_t tag) { return tag & 0xffff; }

class vehicle : public object {
 public:
  vehicle();
  ~vehicle() override;

  void get_world_bbox(vector3* min, vector3* max) override;
  void get_local_bbox(vector3* min, vector3* max) override;
  const char* get_class_name() override { return "vehicle"; }
  bool is_dead() override { return (veh_flags & VEH_F_DESTROYED) != 0; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  int get_save_kind() override { return SAVE_KIND_PROPERTIES; }
  bool stream_in_out(bool in) override;
  void detach_all() override;
  void on_destroy() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  int find_tag(const char* name) override;
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                         const matrix33* base_orientation) override;
  bool get_tag_local_transform(int tag, vector3* offset, matrix33* out_orientation) override;
  void update_render() override;
  int find_piece(const vector3& point, int hint) override;
  bool is_valid_piece(int index) override;
  float get_mass() override;
  uint8_t get_hit_material(uint32_t shape_key, int hint, body_handle hit_body) override;
  uint8_t get_hit_material_2(uint32_t shape_key, int hint, body_handle hit_body) override;
  float get_class_factor() override;
  body_handle get_body(int index) override;
  int get_body_index(body_handle which) override;

  virtual void get_bbox_with_parts(vector3* out_min, vector3* out_max);
  virtual body_handle get_extra_body() { return BODY_NONE; }
  virtual void start_engine(bool restart);
  virtual void stop_engine(bool immediate, bool silent);
  // The class's own part of becoming a wreck (vehicle_explode, step 11) and the driving state an
  // exploding vehicle lets go of (step 5); nothing for the plain vehicle. The automobile, flyer and
  // walker classes fill them.
  virtual void make_wreck() {}
  virtual void release_driving() {}
  // The class's steps inside the vehicle passes: before the physics step (after the launch boost),
  // the driver-input step that closes the pre-physics update, and after the step (once the body's
  // transform and rig-driven motion are read back). Nothing for the plain vehicle; the automobile,
  // flyer and walker classes fill them.
  virtual void class_pre_physics(float dt) { (void)dt; }
  virtual void class_driver_input(float dt) { (void)dt; }
  virtual void class_post_physics(float dt) { (void)dt; }
  // Somebody is seated in the vehicle (the riding code, for every seat taken): nothing for the
  // plain vehicle; a walker rises from its crouch into its driving stance.
  virtual void take_driving_stance() {}

  // True when the engine loop is unset, gone or settled.
  bool engine_sound_settled();

  // ---- the model layer ----
  vehicle_model model;
  uint8_t model_present = 0;
  // ---- the object layer ----
  vehicle_info* info = nullptr;
  vector3 spawn_position;
  matrix33 spawn_orientation;
  vector3 linear_velocity, angular_velocity;
  float speed = 0.0f, previous_speed = 0.0f;
  vehicle_ai_drive ai_drive;
  int32_t rig_id = -1;
  void* anim_controller = nullptr;
  float camera_distance = 0.0f;
  uint32_t camera_distance_frame = 0;
  int32_t render_lod = 0;  // the LOD the render synchronisation chose (0..3)
  object_handle seat_occupants[VEHICLE_SEAT_KEYS];
  int32_t hit_points_locked = 0;
  int32_t max_hit_points = 0, hit_points = 0;
  object_handle smoke_effect = OBJECT_HANDLE_NONE, fire_effect = OBJECT_HANDLE_NONE;
  int32_t attachment_count = 0;
  vehicle_attachment attachments[VEHICLE_ATTACHMENTS];
  int32_t bomb_armed = 0;
  timestamp launch_window, launch_recover, launch_end;
  float saved_damping = 0.0f;
  timestamp mover_damage_time;
  vehicle_queued_damage damage_queue[VEHICLE_DAMAGE_QUEUE];
  int32_t damage_queue_count = 0;
  critical_section damage_queue_lock;
  timestamp wreck_check_time, wreck_expire_time, fire_start_time;
  object_handle corpse_smoke_effect = OBJECT_HANDLE_NONE;
  object_handle exhaust_effects[VEHICLE_EXHAUST_POINTS];
  object_handle exhaust_burst_effects[VEHICLE_EXHAUST_POINTS];
  uint64_t veh_flags = 0;
  uint32_t move_at_stream_flags = 0;
  uint8_t spawn_flags = 0;
  uint8_t visible = 1;  // the object's visibility: a frozen vehicle is hidden
  object_handle killer_handle = OBJECT_HANDLE_NONE;
  const weapon_info* killer_weapon = nullptr;
  object_handle driver_handle = OBJECT_HANDLE_NONE;
  int32_t driver_team = -1;
  // The alert's marks on the vehicle (the world state's: bit 0 tracked, bit 1 destruction
  // counted) and the damage fraction it last counted.
  uint8_t alert_marks = 0;
  float alert_damage_fraction = 0.0f;
  timestamp driver_left_time;
  timestamp stimulus_time;
  int32_t collision_damage_total = 0;
  float burn_rate = 0.0f, burn_remainder = 0.0f;
  timestamp fade_start;
  int32_t fade_duration = 0;
  timestamp contact_mute_time;
  int32_t dent_count = 0;
  dent_list dents;          // the dents kept for the vehicle (at most 20)
  dent_list pending_dents;  // the dents waiting for the render instance
  uint8_t prop_animation[VEHICLE_PROP_ANIMATIONS] = {};
  timestamp blink_time;
  int32_t horn_sound = -1, engine_sound = -1;
  int32_t started_engine_sound = -1;
  timestamp engine_start_time;
  int32_t passby_sound = -1;
  float passby_last_distance = 1000000.0f;
  int32_t nav_obstacle = -1;
  int32_t part_nav_obstacles[VEHICLE_PART_OBSTACLES];
  uint32_t part_nav_obstacle_count = 0;
  timestamp cover_check_time, cover_wait_time;
  vector3 cover_position;
  object_handle cover_nodes[VEHICLE_COVER_NODES];
  int32_t cover_node_count = 0;
  int32_t cover_check_index = 0, cover_create_index = 0;
  critical_section parts_lock;
  uint8_t ignore_impulses = 0, scale_impulses = 0;
  float impulse_divisor = 1.0f;
  // What the physics layer's collision handlers read and write of the vehicle.
  vehicle_contact_state contact;
  // The characters boarding, riding and leaving the vehicle, with their waypoint and door uses.
  vehicle_interaction_state interaction;

 protected:
  // The model layer's halves; the subclasses extend streaming around them.
  bool stream_model_in();
  void stream_model_out();
};

// The vehicle of an object or handle (type 3), null otherwise.
vehicle* vehicle_from_object(object* obj);
vehicle* vehicle_from_handle(object_handle handle);
// The row the vehicle's mesh is streamed with (a walker without a rig refuses), set by the classes.
bool vehicle_row_usable(const vehicle* v, const vehicle_info* row);

// Streaming helpers (vehicle_stream.cpp).
void vehicle_release_bodies(vehicle* v);
bool vehicle_build_chassis_body(vehicle* v);
void vehicle_exhaust_effects_stop(vehicle* v);
// Stops the effect the handle names (when it is still one) and clears the handle.
void vehicle_effect_stop(object_handle& handle);

// ---- non-virtual operations ----
void vehicle_get_chassis_velocity(vehicle* v, vector3* out);
void vehicle_get_chassis_velocity_by_handle(object_handle handle, vector3* out);
void vehicle_get_bbox_and_transform(vehicle* v, vector3* out_min, vector3* out_max, vector3* out_position,
                                    matrix33* out_orientation);
void vehicle_get_chassis_angular_velocity(vehicle* v, vector3* out);
bool object_is_off_screen(object* obj);
bool vehicle_get_forward_speed(vehicle* v, float* out_speed);
bool vehicle_is_overturned(object_handle handle);
body_handle vehicle_get_chassis_body(object_handle handle);
uint32_t vehicle_get_collision_filter_info(vehicle* v);
uint32_t vehicle_get_collision_filter_info_at(vehicle* v, int body_index, uint32_t shape_key);
int vehicle_find_part_prop_point(vehicle* v, int part, const char* name);
int vehicle_find_tag_nth(vehicle* v, const char* name, int n);
int vehicle_get_seat_count(const vehicle* v);
// The vehicle's team: its last driver's, else its row's "Default_Team"; -1 without either.
int vehicle_get_team(const vehicle* v);
int vehicle_part_index_of_body_index(const vehicle* v, int index);
int vehicle_part_index_of_tag(int32_t tag);
void vehicle_set_no_damage(object_handle handle, bool on);
void vehicle_set_hit_points(object_handle handle, int32_t value);
bool vehicle_get_horn(object_handle handle);
void vehicle_set_frozen(object_handle handle, bool on);
void vehicle_set_frozen(vehicle* v, bool on);
void vehicle_set_impulses_ignored(vehicle* v, bool on);
void vehicle_fade_in(vehicle* v, int32_t ms);
float vehicle_fade_alpha(const vehicle* v);
vehicle_ai_drive* vehicle_get_ai_drive(object_handle handle);
bool vehicle_place_on_ground(vehicle* v);
bool vehicle_placement_blocked(vehicle* v, const vector3& position, const matrix33& orientation);
void vehicle_stop_motion(object_handle handle);
void vehicle_set_fix_when_asleep(object_handle handle, bool on);
void vehicle_clear_interaction_flag(object_handle handle);

// Drive-state requests (vehicle_get_drive_state).
constexpr uint32_t VEHICLE_DRIVE_POSITION = 0x1;
constexpr uint32_t VEHICLE_DRIVE_VELOCITY = 0x2;
constexpr uint32_t VEHICLE_DRIVE_SPEED = 0x4;
constexpr uint32_t VEHICLE_DRIVE_ORIENTATION = 0x8;
constexpr uint32_t VEHICLE_DRIVE_STEERING = 0x10;
constexpr uint32_t VEHICLE_DRIVE_STEERING_LIMITS = 0x20;
constexpr uint32_t VEHICLE_DRIVE_BOX = 0x40;
struct vehicle_drive_state {
  uint32_t request = 0;
  vector3 position;
  matrix33 orientation;
  vector3 local_velocity;
  float speed = 0.0f;
  float steering = 0.0f;
  float max_steering_angle = 0.0f;
  float max_speed_steering = 0.0f;
  vector3 box_min, box_max;
  bool is_tank = false;
};
bool vehicle_get_drive_state(object_handle handle, vehicle_drive_state* state);
