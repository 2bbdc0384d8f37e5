#pragma once
// The two small state machines that drive each occupant of a vehicle: a pending action (what it was
// asked to do next: approach, get in, ride, leave, ...) and a state (where its character is on the
// vehicle's waypoint graph and which animation plays). Each row of the two tables has a start, run
// once when the action or state is set, and an update, run by the interaction pass while it holds.
// The boarding, riding, leaving and pass modules fill their rows at start-up; an empty row does
// nothing.

#include <cstdint>

struct vehicle_interaction_state;

enum occupant_action : int32_t {
  OCCUPANT_ACTION_NONE = 0,
  OCCUPANT_ACTION_RESERVED = 1,  // reserve-only request
  OCCUPANT_ACTION_APPROACH = 2,
  OCCUPANT_ACTION_GET_IN = 3,  // get straight in
  OCCUPANT_ACTION_PUT_IN = 4,  // put in without animation
  OCCUPANT_ACTION_SEATED = 5,
  OCCUPANT_ACTION_BEGIN_LEAVING = 6,
  OCCUPANT_ACTION_EJECT = 7,
  OCCUPANT_ACTION_FINISH_LEAVING = 8,
  OCCUPANT_ACTION_COUNT = 9,
};

enum occupant_state : int32_t {
  OCCUPANT_STATE_IDLE = 0,
  OCCUPANT_STATE_WALK_TO_ENTRY = 1,
  OCCUPANT_STATE_AT_WAYPOINT = 2,  // standing at a waypoint, choosing the next move
  OCCUPANT_STATE_OPEN_DOOR = 3,
  OCCUPANT_STATE_MOVE = 4,  // the move along a transition
  OCCUPANT_STATE_RIDE = 5,
  OCCUPANT_STATE_CLOSE_DOOR = 6,
  OCCUPANT_STATE_SEAT_ANIM = 7,  // one-shot animation in the seat
  OCCUPANT_STATE_COUNT = 8,
};

using occupant_step_fn = void (*)(vehicle_interaction_state* state, int index);
struct occupant_step_row {
  occupant_step_fn start = nullptr;
  occupant_step_fn update = nullptr;
};

// The live tables (OCCUPANT_ACTION_COUNT and OCCUPANT_STATE_COUNT rows); tests may swap rows.
occupant_step_row* vehicle_occupant_action_rows();
occupant_step_row* vehicle_occupant_state_rows();
// Every module fills its rows; called once at start-up by the vehicles' registration.
void vehicle_occupant_tables_install();

// Sets the occupant's action (or state) and runs the row's start. An index or number out of range
// changes nothing and leaves a reason in the thread's message buffer.
void vehicle_occupant_set_action(vehicle_interaction_state* state, int index, int action);
void vehicle_occupant_update_action(vehicle_interaction_state* state, int index);
void vehicle_occupant_set_state(vehicle_interaction_state* state, int index, int occupant_state);
void vehicle_occupant_update_state(vehicle_interaction_state* state, int index);

// Starts the first state of a planned path: with no current waypoint, walking to the entry node for
// a boarding occupant and riding for a seated one; otherwise standing at the waypoint.
void vehicle_occupant_begin_moving(vehicle_interaction_state* state, int index);

// Row registration of each module (called by vehicle_occupant_tables_install).
void interaction_pass_register_rows();  // states 2, 3, 4, 6
void entering_register_rows();          // actions 1 to 4, state 1
void riding_register_rows();            // action 5, states 5 and 7
void leaving_register_rows();           // actions 6 to 8
