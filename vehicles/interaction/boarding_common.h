#pragma once
// Small lookups the boarding, riding and leaving modules share: the occupant's character, the
// waypoint records of the vehicle's interaction record, the request and exit flag bits.

#include <cstdint>

#include "characters/human.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"

// `vehicle_occupant::request_flags` (the boarding request's flags and two of the pass's own).
constexpr uint8_t REQUEST_IMMEDIATE = 0x01;
constexpr uint8_t REQUEST_FORCED = 0x04;
constexpr uint8_t REQUEST_RESERVE_ONLY = 0x08;
constexpr uint8_t REQUEST_FOLLOWS_PATH = 0x10;
constexpr uint8_t REQUEST_ON_ENTRY = 0x20;

// `vehicle_occupant::exit_flags`.
constexpr uint8_t EXIT_IMMEDIATE = 0x01;
constexpr uint8_t EXIT_IN_PLACE = 0x02;
constexpr uint8_t EXIT_AT_NEXT_RIDE = 0x04;
constexpr uint8_t EXIT_INTERRUPTED = 0x08;

// The vehicle's occupants-stay bit of `veh_flags` (riders are not thrown off, nobody is ejected).
constexpr uint64_t VEH_F_OCCUPANTS_STAY = 1ull << 6;
// The character's vehicle-interaction animation slot.
constexpr int BOARDING_ANIM_SLOT = 1024;
// Interaction kinds of a transition (indices of VEHICLE_INTERACTION_ACTION_NAMES).
constexpr int VEHICLE_INTERACTION_TRANSITION = 0;
constexpr int VEHICLE_INTERACTION_SKIP = 4;

// Vehicle flag bit 50: the unstick operation puts the player out again.
constexpr uint64_t VEH_F_UNSTICK_PUTS_OUT = 1ull << 50;
// Action states of boarding: walking to a vehicle, attached at the entry node, leaving.
constexpr int HUMAN_ACTION_STATE_WALK_TO_VEHICLE = 6;
constexpr int HUMAN_ACTION_STATE_AT_ENTRY = 7;
constexpr int HUMAN_ACTION_STATE_LEAVING = 10;

// The frame the interaction code measures its rates in.
constexpr float BOARDING_FRAME_SECONDS = 1.0f / 30.0f;
// Voice line of a rider jolted or thrown off.
constexpr int BOARDING_VOICE_JOLT = 123;
inline bool boarding_is_local_player(const human* h) { return h && object_is_local_player(h); }

inline bool occupant_valid(int index) { return index >= 0 && index < VEHICLE_OCCUPANTS_MAX; }

inline vehicle_occupant* occupant_entry(vehicle_interaction_state* state, int index) {
  return state && occupant_valid(index) ? &state->occupants[index] : nullptr;
}

// The occupant's character, null for a free entry or a stale handle.
inline human* occupant_character(const vehicle_interaction_state* state, int index) {
  return state && occupant_valid(index) ? human_from_handle(state->occupants[index].human) : nullptr;
}

inline const vehicle_interaction_waypoint* boarding_waypoint(const vehicle* v, int index) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  return info && index >= 0 && index < info->waypoint_count && index < VEHICLE_WAYPOINT_USES_MAX
             ? &info->waypoints[index]
             : nullptr;
}

inline int boarding_node_type(const vehicle_interaction_waypoint* w) {
  return w ? w->node_flags & VEHICLE_NODE_TYPE_MASK : -1;
}

inline bool boarding_is_exit_type(int type) { return type >= VEHICLE_NODE_EXIT && type <= VEHICLE_NODE_EXIT_CORPSE; }

// A seat waypoint counts as covered when it is neither "Last Choice" nor "Eject on Explosion".
inline bool boarding_seat_covered(const vehicle_interaction_waypoint* w) {
  return w && !(w->node_flags & (VEHICLE_NODE_LAST_CHOICE | VEHICLE_NODE_EJECT_ON_EXPLOSION));
}

// The waypoint at the occupant's path position (+1 while it moves), -1 without one.
inline int occupant_path_node(const vehicle_occupant& o, int ahead) {
  const int pos = o.path_pos + ahead;
  return pos >= 0 && pos < VEHICLE_OCCUPANT_PATH_MAX && pos <= o.path_end ? o.path[pos] : -1;
}

inline int occupant_current_node(const vehicle_occupant& o) { return occupant_path_node(o, o.moving ? 1 : 0); }

inline void occupant_set_use_state(vehicle_interaction_state* state, int waypoint, int use) {
  if (waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX)
    state->waypoint_uses[waypoint] = waypoint_use_with_state(state->waypoint_uses[waypoint], use);
}

inline int occupant_use_state(const vehicle_interaction_state* state, int waypoint) {
  return waypoint >= 0 && waypoint < VEHICLE_WAYPOINT_USES_MAX ? waypoint_use_state_of(state->waypoint_uses[waypoint])
                                                               : 0;
}

// Animation rig and character body: the character is streamed in.
bool boarding_character_streamed(const human* h);
// Puts the character at a transform with a velocity, its character body with it.
void boarding_place_character(human* h, const vector3& position, const matrix33& orientation, const vector3& velocity);
