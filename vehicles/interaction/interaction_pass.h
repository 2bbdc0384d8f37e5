#pragma once
// The per-frame interaction pass: every vehicle's occupants advance through their actions and
// states; the moves along waypoint transitions with their doors and animations.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class human;
class vehicle;
struct vehicle_interaction_state;

void vehicles_interaction_pass(float frame_time);
// Keeps the door of the occupant's move in step with its animation (states 3, 4 and 6).
void vehicle_occupant_sync_door(int index, human* h, vehicle* v);
// The move could not go on (a stuck door): the occupant stands at its node again or gets straight in.
void vehicle_occupant_interrupt_move(int index, human* h, vehicle* v);

// Where the occupant's character is carried during its move (state 4): the move animation is
// aligned to start at `from_waypoint`'s transform and to land on `to_waypoint`'s as it plays, in the
// vehicle's space, turning to a skipped "Enter Node" over its last 0.3 s. Keeps `move_progress`.
// False (nothing written) while no move animation plays.
bool vehicle_occupant_move_transform(vehicle_interaction_state* state, int index, vector3* position,
                                     matrix33* orientation);
// Whether the occupant's move carries the vehicle's velocity (moves to the exit nodes that leave a
// moving vehicle: "Exit Node", "Exit Moving", "Exit Moving Reverse").
bool vehicle_occupant_move_keeps_velocity(vehicle_interaction_state* state, int index);

// Stops the occupant's move animation in the vehicle-interaction slot, fading over the frames.
void vehicle_occupant_stop_move_anim(vehicle_interaction_state* state, int index, int blend_frames);
// One vehicle's share of the pass (steps 1 and 3 to 7; the doors pass times door uses out).
void vehicle_interaction_update(vehicle* v);

// The markers of the interaction animations that the states read.
enum interaction_marker : int32_t {
  INTERACTION_MARKER_CAMERA,
  INTERACTION_MARKER_RELATIVE_SPACE,
  INTERACTION_MARKER_DOOR_START,
  INTERACTION_MARKER_DOOR_END,
  INTERACTION_MARKER_DOOR_CLOSE_START,
  INTERACTION_MARKER_DOOR_CLOSE_END,
  INTERACTION_MARKER_RELEASE_MOVEMENT,
  INTERACTION_MARKER_IMPACT_START,
  INTERACTION_MARKER_GRAVITY_START,
  INTERACTION_MARKER_COUNT,
};

// What the states see of the animation in a character's vehicle-interaction slot (action group
// 1024): read from its animation controller, or from a stand-in a test gives for one character.
struct interaction_move_anim {
  bool playing = false;
  int32_t action = -1;
  float time = 0.0f;    // seconds played
  float length = 0.0f;  // seconds
  float blend_out = 0.0f;
  float rate = 1.0f;
  uint32_t triggered = 0;  // bit per interaction_marker: passed this frame
  float markers[INTERACTION_MARKER_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // seconds, -1 none
};
// The stand-in for one character (null ends it); the states play, stop and rate it in place.
void interaction_move_anim_stand_in(object_handle human, interaction_move_anim* anim);
