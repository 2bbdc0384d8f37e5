#pragma once
// The "turret" world class (object type 6): every mounted gun, stationary guns placed in the
// levels and the gun mounts of vehicles. A turret points to its row of the turret table, owns a
// primary and an optional secondary weapon attached to it, may be operated by one human and keeps
// its hit points. Turrets come from a pool of 66 that the game installs on the class's row of the
// world's registration.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_services.h"
#include "world/object_classes.h"

struct turret_info;
struct turret_rig;
struct shot_record;

constexpr int TURRET_POOL_SIZE = 66;
constexpr uint8_t OBJECT_TYPE_TURRET = 6;
constexpr int TURRET_DEATH_EVENT = 11;  // the script event a turret's death raises

// `flags`.
constexpr uint8_t TURRET_F_ON_VEHICLE = 1u << 0;
constexpr uint8_t TURRET_F_NOT_FOR_NPCS = 1u << 1;  // a vehicle's turret NPCs may not use
constexpr uint8_t TURRET_F_SMALL_ARC = 1u << 2;
constexpr uint8_t TURRET_F_FIRED = 1u << 3;
constexpr uint8_t TURRET_F_FULL_CIRCLE = 1u << 6;
constexpr uint8_t TURRET_F_FAST_TURNING = 1u << 7;

// The tag numbers of get_tag_transform.
enum turret_tag : int {
  TURRET_TAG_BASE,
  TURRET_TAG_MIDDLE,
  TURRET_TAG_TOP,
  TURRET_TAG_SECONDARY,
  TURRET_TAG_SECONDARY_HANDLE,
  TURRET_TAG_WEAPON_HANDLE
};

// What the turret asks of higher subsystems; the game installs them.
class turret;
struct turret_services_table {
  // The operator leaves its turret (nothing by default).
  void (*operator_dismount)(object* human);
  // The turret's weapons take its firing hooks at stream-in (none by default).
  void (*weapons_streamed_in)(turret* t);
  // The turning sound stops (nothing by default).
  void (*turning_sound_release)(turret* t);
  // missing: the effects' effect row placed on a vehicle's tag (none by default).
  void (*effect_on_tag)(int effect, object* vehicle, int tag);
};
turret_services_table& turret_services_get();
void turret_services_reset();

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

// Puts the turret pool on the "turret" row of the world's classes (before the registration).
bool turret_class_install();
int turrets_used();
// Every live turret, in pool order (null entries skipped by the callers).
turret* const* turrets_live();

// The turret of an object (type 6), or null; the turret a handle names, or null.
turret* turret_from_object(object* obj);
turret* turret_from_handle(object_handle handle);
// The turret an object hangs from: up through item parents to the first other ancestor, when it
// is a turret; null otherwise.
turret* object_find_parent_turret(object* obj);
// The carrying vehicle (type 3) of a vehicle turret, or null.
object* turret_get_vehicle(turret* t);
// The weapon objects, or null.
object* turret_get_primary_weapon(turret* t);
object* turret_get_secondary_weapon(turret* t);
// Streamed in, alive, not being destroyed, with a primary weapon and (unless ammunition is
// ignored) rounds left.
bool turret_is_usable(turret* t, bool ignore_ammo);
// Where an operator stands and how it faces.
void turret_get_operator_position(turret* t, vector3* out);
void turret_get_operator_orientation(turret* t, matrix33* out);
// The rig's secondary grip (none without a rig).
bool turret_has_secondary_grip(const turret* t);
void turret_teleport(turret* t, const vector3& position, const matrix33& orientation);

// Death: the operator leaves, both weapons and the turret are destroyed and the script event 11
// is raised (nothing for an invulnerable row).
void turret_kill(turret* t, const vector3* push, const vector3* second);
// Hit points lose the amount (at most what remains); 0 kills. Nothing for an invulnerable row,
// a vehicle turret or a dead one.
void turret_apply_damage(turret* t, uint32_t amount, const vector3* push, const vector3* second);
// 100 x magnitude, pushed along the direction by half the magnitude.
void turret_apply_collision_damage(turret* t, const vector3& direction, float magnitude);
// A bullet: a quarter of the amount, truncated.
bool turret_take_bullet_hit(turret* t, object* source, float amount, const shot_record& hit);
// A blow: the amount, truncated, pushed along the direction; whether the turret is dead.
bool turret_take_melee_hit(turret* t, float amount, const vector3& direction);
// The operator, if any, leaves the turret.
void turret_eject_operator(turret* t);
// World unload: every turret is marked removed with the world and destroyed.
void turrets_destroy_all();

// A creation block with "op", "tinfo" (the row's index) and "attach_tag".
bool turret_create_props_init(prop_block* block, const turret_info* row, const vector3& position,
                              const matrix33& orientation, int32_t attach_tag);
