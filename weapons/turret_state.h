#pragma once
// The turret's record (object type 6): its row, its operator, its weapons by handle, its rig while
// streamed in, its limits, hit points and timers, with the look-ups of a turret by object and by
// handle. What reads a turret without its behaviour includes this: the weapons' ammunition rule
// (a turret's guns), the sticking charges that keep the AI off a turret. Its pool and queries are
// weapons/turret.h; its object operations, damage and death weapons/turret_life.h.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_services.h"
#include "world/object_classes.h"

struct turret_info;
struct turret_rig;

constexpr uint8_t OBJECT_TYPE_TURRET = 6;

// `flags`.
constexpr uint8_t TURRET_F_ON_VEHICLE = 1u << 0;
constexpr uint8_t TURRET_F_NOT_FOR_NPCS = 1u << 1;  // a vehicle's turret NPCs may not use
constexpr uint8_t TURRET_F_SMALL_ARC = 1u << 2;
constexpr uint8_t TURRET_F_FIRED = 1u << 3;
constexpr uint8_t TURRET_F_SPAWNED_BY_NODE = 1u << 4;  // a turret spawn node made it
constexpr uint8_t TURRET_F_FULL_CIRCLE = 1u << 6;
constexpr uint8_t TURRET_F_FAST_TURNING = 1u << 7;

// `state_flags`.
constexpr uint8_t TURRET_STATE_AUTO_TARGET = 1u << 0;  // the automatic aim has a target

// The tag numbers of get_tag_transform.
enum turret_tag : int {
  TURRET_TAG_BASE,
  TURRET_TAG_MIDDLE,
  TURRET_TAG_TOP,
  TURRET_TAG_SECONDARY,
  TURRET_TAG_SECONDARY_HANDLE,
  TURRET_TAG_WEAPON_HANDLE
};

class turret : public generic_world_object {
 public:
  turret();

  const char* get_class_name() override { return "turret"; }
  void get_local_bbox(vector3* min, vector3* max) override;
  bool is_dead() override { return hit_points == 0; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  // Removal: every child is detached, then both weapon objects are destroyed.
  void detach_all() override;
  void set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) override;
  void get_tag_transform(int tag, vector3* out_position, matrix33* out_orientation, const vector3* base_position,
                         const matrix33* base_orientation) override;
  bool take_hit(object_handle attacker, float damage, const vector3* point, const vector3* direction,
                object_handle source, int kind, int extra) override;
  void on_parent_event(int event) override;
  body_handle get_body(int index) override;
  int get_body_index(body_handle which) override;

  const turret_info* info = nullptr;
  object_handle operator_handle = OBJECT_HANDLE_NONE;
  object_handle ground_object = OBJECT_HANDLE_NONE;
  object_handle next_chained = OBJECT_HANDLE_NONE;
  timestamp npc_avoid_timer;
  timestamp off_target_timer;
  int32_t net_state = 0;
  float operator_angle = 0.0f;
  uint8_t flags = 0;
  uint8_t state_flags = 0;
  bool has_rig = false;  // the rig is built when the turret streams in
  turret_rig* rig = nullptr;
  uint32_t hit_points = 0;
  int32_t attach_tag = -1;
  object_handle primary_weapon = OBJECT_HANDLE_NONE;
  object_handle secondary_weapon = OBJECT_HANDLE_NONE;
  float yaw_max = 0.0f;
  float yaw_min = 0.0f;
  float pitch_max = 0.0f;
  float pitch_min = 0.0f;
  uint8_t has_direction_limits = 0;
  uint8_t has_side_limits = 0;
  float yaw_speed_mul = 0.0f;
  float pitch_speed_mul = 0.0f;
  vector3 aim_point;
  int32_t turning_sound = -1;
  uint8_t autofire_on = 0;
  uint8_t prefix_played = 0;
  float autofire_yaw = 0.0f;
  float autofire_pitch = 0.0f;
  int32_t autofire_period = 0;
  timestamp autofire_timer;
  timestamp return_timer;
  timestamp primary_door_timer;
  timestamp secondary_door_timer;
  timestamp autoaim_hold_timer;
  object_handle autoaim_target = OBJECT_HANDLE_NONE;
  // What the operator's pose reads and writes of the turret (its shuffles and yaw offset).
  human_turret_pose operator_pose;

 private:
  bool read_props(prop_block* block);
  void read_limits(const prop_block* block);
  bool create_weapons(const prop_block* block);
  void reset_state();
  void release_rig();
};

// The turret of an object (type 6), or null; the turret a handle names, or null.
turret* turret_from_object(object* obj);
turret* turret_from_handle(object_handle handle);
