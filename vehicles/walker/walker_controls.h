#pragma once
// The walker's controls: the stick turned into its animation state (walk, strafe, back, turn on
// the spot, ram, fall), landings, the four melee commands and the charge (a mini's jump jets),
// the resting poses when nobody drives, and mounting a vehicle. The motion that follows from this
// state is the locomotion step (walker_locomotion.h).

#include <cstdint>

#include "base/matrix.h"
#include "base/object_handle.h"

class human;
class vehicle;
class walker;

// The movement input of one frame (forward and side axes, -1..1); only while the model is in.
void walker_set_move_input(walker* w, float forward_axis, float side_axis);
// The button commands; each answers whether it was accepted.
bool walker_melee1(walker* w);
bool walker_melee2(walker* w);
bool walker_melee3(walker* w);
bool walker_melee4(walker* w);
bool walker_charge(walker* w);
// The player's vehicle controls' move number: 0..3 the melee commands, 4 the charge.
bool walker_command(walker* w, int move);

// Puts the walker into the resting pose of the mode and reason (the mode-and-kind table).
void walker_reset_controls(walker* w, int mode, int reason);

// The walker the human drives when it may mount something: not mounting and not riding already;
// null otherwise.
walker* walker_free_to_mount(const human* driver);
// A vehicle the walker may mount: another live vehicle within its reach (20 m: the driver aims at
// it, the walker walks the rest while it climbs on); null otherwise.
vehicle* walker_mountable(const walker* w, object_handle target);
// The walker climbs onto the vehicle and rides on it; false when either is missing or the walker
// mounts already.
bool walker_mount(walker* w, vehicle* v);
// Once the mount action ended: the driver moves into the mount vehicle and the walker rides on it.
void walker_mount_complete(walker* w);
// The walker left its mount vehicle (the resting pose that detaches it, or the vehicle's end): the
// invulnerability the mount gave goes again.
void walker_mount_left(walker* w);

// ---- the choices, for the controls and their tests ----
// The state a normal walker's stick direction picks (24, 77, 76 or 78) and the move vector it
// walks along (the walker's forward, right, left or back).
int walker_direction_state(const matrix33& orientation, const vector3& move, vector3* walk_along);

struct walker_landing {
  bool soft = true;
  int action = -1;      // the landing action, -1 for a soft landing
  float weight = 1.0f;  // its weight
  float shake = 0.0f;   // the "jump_land" shake's strength
};
// The landing at `fall_speed` with the ground speed, the jump-jet action's frame (-1 none) and
// how long ago the ground timer ran out (ms).
walker_landing walker_landing_choice(float fall_speed, float ground_speed, int jet_frame, int32_t ms_since_ground);

// The resting pose of a mode, kind and reason: base state and transition action, or false when
// the mode does nothing for the kind.
bool walker_rest_choice(int mode, int kind, int reason, int* base_state, int* transition);
