/*
 * Drives vehicle occupants through two function tables, one indexed by the pending action and one
 * by the state. Setting a number stores it in the occupant and runs that row's start; updating
 * reads the stored number back and runs that row's update. The tables are shared by all vehicles,
 * so they must be installed before a set or update can run anything.
 */
#include "vehicles/interaction/occupant_dispatch.h"

#include "base/message.h"
#include "vehicles/interaction/interaction_state.h"

namespace {

occupant_step_row g_actions[OCCUPANT_ACTION_COUNT];
occupant_step_row g_states[OCCUPANT_STATE_COUNT];

vehicle_occupant* occupant_at(vehicle_interaction_state* state, int index) {
  // An index such as the -1 of a refused exit request ends here with a message, and the callers
  // then change nothing.
  if (!state || index < 0 || index >= VEHICLE_OCCUPANTS_MAX) {
    msg_set("vehicle occupant %d: no such occupant", index);
    return nullptr;
  }
  return &state->occupants[index];
}

// State 0's start: no state runs any more.
void idle_start(vehicle_interaction_state* state, int index) { state->occupants[index].state = OCCUPANT_STATE_IDLE; }

}  // namespace

occupant_step_row* vehicle_occupant_action_rows() { return g_actions; }
occupant_step_row* vehicle_occupant_state_rows() { return g_states; }

void vehicle_occupant_tables_install() {
  // Clearing comes first: after the registrations it would wipe out the rows they had just filled.
  for (occupant_step_row& row : g_actions) row = {};
  for (occupant_step_row& row : g_states) row = {};
  g_states[OCCUPANT_STATE_IDLE].start = idle_start;
  interaction_pass_register_rows();
  entering_register_rows();
  riding_register_rows();
  leaving_register_rows();
}

void vehicle_occupant_set_action(vehicle_interaction_state* state, int index, int action) {
  vehicle_occupant* occupant = occupant_at(state, index);
  if (!occupant) return;
  if (action < 0 || action >= OCCUPANT_ACTION_COUNT) {
    msg_set("vehicle occupant %d: no action %d", index, action);
    return;
  }
  // Stored before the start runs, so a start that itself sets another action has the last word.
  occupant->action = action;
  if (g_actions[action].start) g_actions[action].start(state, index);
}

void vehicle_occupant_update_action(vehicle_interaction_state* state, int index) {
  vehicle_occupant* occupant = occupant_at(state, index);
  // A stored number out of range is skipped without a message, unlike in the setter.
  if (!occupant || occupant->action < 0 || occupant->action >= OCCUPANT_ACTION_COUNT) return;
  if (g_actions[occupant->action].update) g_actions[occupant->action].update(state, index);
}

void vehicle_occupant_set_state(vehicle_interaction_state* state, int index, int occupant_state) {
  vehicle_occupant* occupant = occupant_at(state, index);
  if (!occupant) return;
  if (occupant_state < 0 || occupant_state >= OCCUPANT_STATE_COUNT) {
    msg_set("vehicle occupant %d: no state %d", index, occupant_state);
    return;
  }
  occupant->state = occupant_state;
  if (g_states[occupant_state].start) g_states[occupant_state].start(state, index);
}

void vehicle_occupant_update_state(vehicle_interaction_state* state, int index) {
  vehicle_occupant* occupant = occupant_at(state, index);
  if (!occupant || occupant->state < 0 || occupant->state >= OCCUPANT_STATE_COUNT) return;
  if (g_states[occupant->state].update) g_states[occupant->state].update(state, index);
}

void vehicle_occupant_begin_moving(vehicle_interaction_state* state, int index) {
  vehicle_occupant* occupant = occupant_at(state, index);
  if (!occupant) return;
  // The current waypoint is the one the character stands at (the one it moves to while moving),
  // not the path position: a freshly planned way in starts at position 0 while the character is
  // still walking up to the vehicle.
  const int current = occupant->moving ? occupant->to_waypoint : occupant->from_waypoint;
  // Waypoint 0 counts as a waypoint. Moving with to_waypoint 3 gives AT_WAYPOINT even when
  // from_waypoint is -1; not moving with from_waypoint -1 gives RIDE when seated, otherwise
  // WALK_TO_ENTRY.
  const bool at_waypoint = current >= 0;
  if (at_waypoint)
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
  else if (occupant->role == OCCUPANT_SEATED)
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
  else
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_WALK_TO_ENTRY);
}
