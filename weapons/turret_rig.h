#pragma once
// A turret's physical rig: up to three rigid bodies (base, middle turning about the vertical axis,
// top tilting about the horizontal axis and carrying the primary weapon) joined by limited hinges
// with a position motor and a velocity motor each. A stationary turret builds its parts as free
// bodies from its row's items; a vehicle turret binds the vehicle's own parts by component name.
// The rig finds the tags the weapons hang from and the operator's grip tags, answers the
// turret's box and tag transforms, and breaks apart into items when the turret dies. Rigs come
// from a pool of 66; a turret holds one while streamed in.

#include <cstdint>
#include <cstdio>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "physics/body_actions.h"
#include "world/object_handle.h"

class object;
class turret;
struct static_mesh;
struct turret_info;

constexpr int TURRET_RIG_POOL_SIZE = 66;
constexpr int TURRET_RIG_PARTS = 3;
constexpr float TURRET_WATTS_PER_HORSEPOWER = 745.7f;
constexpr float TURRET_HINGE_UNLIMITED = 1e14f;
constexpr float TURRET_FREE_PART_MIN_MASS = 10.0f;
constexpr float TURRET_VEHICLE_FREE_PART_MIN_MASS = 5.0f;
constexpr float TURRET_VEHICLE_PART_MIN_MASS = 50.0f;
constexpr float TURRET_GROUND_RAY_LENGTH = 10.0f;

// A hinge motor: a position motor drives the hinge to `target` (radians), a velocity motor holds
// the speed `target` (radians per second). The physics kit's hinge motor is a velocity motor: a
// position motor turns its angle error into a speed each frame (damping x error / (tau x frame)).
struct turret_motor {
  bool is_position = false;
  float tau = 1.0f;
  float damping = 0.0f;
  float proportional_recovery = 0.0f;
  float constant_recovery = 0.0f;
  float max_force = 0.0f;  // newton metres, both directions
  float target = 0.0f;
};

struct turret_rig_part {
  const static_mesh* mesh = nullptr;
  bool is_vehicle_part = false;
  int32_t vehicle_part = -1;
  int32_t tag = -1;  // the tag the next part (or the weapon) hangs from
  int32_t tag_number = 0;
  body_handle body = BODY_NONE;
  physkit_constraint hinge = PHYSKIT_NO_CONSTRAINT;  // to the previous part (parts 1 and 2)
  turret_motor position_motor;
  turret_motor velocity_motor;
  bool velocity_active = false;
  vector3 box_min;  // the body's box in its own frame
  vector3 box_max;
};

struct turret_rig {
  int32_t nav_obstacle = -1;
  object_handle ground_link = OBJECT_HANDLE_NONE;
  bool on_world_ground = false;  // stands on terrain or static geometry (no object to link)
  uint32_t filter_info = 0;      // the free part bodies' collision filter (turret_rig_filter_info)
  turret_rig_part parts[TURRET_RIG_PARTS];
  uint8_t grips_resolved = 0;
  int32_t secondary_grip = -1;
  int32_t primary_grip = -1;
  int32_t secondary_mount_part = -1;
  int32_t secondary_mount_tag = -1;
  int32_t secondary_mount_number = 0;
  float pitch = 0.0f;
  float yaw = 0.0f;  // -pi..pi
  float yaw_unwrapped = 0.0f;
  vector3 death_push;
  timestamp follow_timer;
  vector3 mount_offset;
  matrix33 mount_orientation;
};

// ---- what the rig asks of the vehicles ----
struct turret_vehicle_part {
  int kind = 0;  // TURRET_VEHICLE_PART_TURRET for turret components
  const char* name = nullptr;
  int parent = -1;
};
constexpr int TURRET_VEHICLE_PART_TURRET = 1;
constexpr int TURRET_VEHICLE_FLYER = 5;
constexpr int TURRET_VEHICLE_WALKER = 6;

// A vehicle door as the turret's guns open and close it.
struct turret_vehicle_door {
  float openness = 0.0f;  // 0 shut .. 1 open
  float speed = 0.0f;
  int state = 0;
  bool excluded = false;  // takes no part in opening for a gun
  bool locked = false;
  vector3 position;
};

// ---- the pool ----
turret_rig* turret_rig_alloc();
void turret_rig_free(turret_rig* rig);
int turret_rigs_used();
// The rig a turret holds while streamed in, null without one.
turret_rig* turret_rig_of(const turret* t);

// ---- build and release ----
// Builds the rig at stream-in (`vehicle` the carrying vehicle, null for a stationary turret);
// false with a reason, the rig released, when a part cannot be made.
bool turret_rig_create(turret_rig* rig, turret* t, object* vehicle);
// Stream-out: the constraints and the free parts released, the record reset.
void turret_rig_release(turret_rig* rig, turret* t);
// Death: the constraints released, every part with an item row spawned as an item with the body's
// motion and a push, then the parts released.
void turret_rig_destroy(turret_rig* rig, turret* t);

// The collision filter of a rig's free part bodies: the turret layer that rounds, blasts and
// building pieces meet (40), in a no-collide group of the rig's own so that its parts never push
// each other or the rig's ground probe.
uint32_t turret_rig_filter_info();

// ---- queries ----
// 0 base, 1 middle, 2 top, 3 secondary mount (false without one), 4 "secondary_handle", 5
// "weapon_handle".
bool turret_rig_get_tag_transform(turret* t, int kind, vector3* position, matrix33* orientation);
void turret_rig_get_bbox(turret* t, vector3* min, vector3* max);
bool turret_rig_find_grip_tags(turret_rig* rig, turret* t);
// The rig's secondary grip (none without a rig).
bool turret_has_secondary_grip(const turret* t);
float turret_rig_get_mass(const turret_rig* rig);
// A part body's mass: a free part of a stationary turret its item row's (10 kg without one), at
// least 10 kg; a free part of a vehicle turret the row's part mass, at least 5 kg; a vehicle part
// the row's part mass, at least 50 kg.
float turret_rig_part_mass(const turret_info* row, int part, bool on_vehicle, bool vehicle_part);
bool turret_get_top_position(turret* t, vector3* position);
// The numbered tag search: the counter advances and "<name><counter>" is looked for; when it is
// missing the counter restarts at 1. `find` answers a tag index or -1.
template <typename Find>
int turret_find_numbered_tag(const char* name, int32_t* counter, Find find);

// ---- motors ----
void turret_rig_drive(turret_rig* rig, float yaw_rate, float pitch_rate);
void turret_rig_select_motors(turret_rig* rig, bool player_operator, bool own_seat);
void turret_rig_apply_angles(turret_rig* rig);
void turret_rig_set_operator(turret_rig* rig, object_handle operator_handle);
// The hinge's force limit in both directions for a strength in horsepower.
inline float turret_motor_force(float horsepower) { return horsepower * TURRET_WATTS_PER_HORSEPOWER; }

// ---- ground and mount ----
// Stationary turrets: ties the base to what lies below (within 10 m); false with nothing below.
bool turret_rig_link_ground(turret_rig* rig, turret* t);
// Vehicle turrets: the middle body against its vehicle tag; snapped back when slightly off.
bool turret_rig_check_stability(turret_rig* rig, turret* t, object* vehicle);
// The part's transform (body, vehicle part, or the turret's own).
bool turret_rig_part_transform(turret* t, int part, vector3* position, matrix33* orientation);

template <typename Find>
int turret_find_numbered_tag(const char* name, int32_t* counter, Find find) {
  char numbered[96];
  ++*counter;
  std::snprintf(numbered, sizeof numbered, "%s%d", name, static_cast<int>(*counter));
  int tag = find(numbered);
  if (tag >= 0) return tag;
  *counter = 1;
  std::snprintf(numbered, sizeof numbered, "%s%d", name, 1);
  return find(numbered);
}
