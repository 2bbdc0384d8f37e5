#pragma once
// The operations on the live bookkeeping of the characters that board, ride and leave one
// vehicle, whose record (its occupants, waypoint uses, door uses and exit costs) is in
// vehicles/interaction/vehicle_interaction_state.h. The entering, riding, leaving and per-frame
// code share the operations here.

#include <cstdint>

#include "base/matrix.h"
#include "vehicles/interaction/vehicle_interaction_state.h"
#include "vehicles/tables/vehicle_interactions.h"

class human;
class vehicle;

static_assert(VEHICLE_WAYPOINT_USES_MAX == VEHICLE_INTERACTION_WAYPOINT_MAX,
              "a vehicle keeps one use byte for each waypoint its interaction record may have");

// The metrics event the local player's leaving a vehicle records.
constexpr int VEHICLE_METRICS_EVENT_LEFT = 14;

// A waypoint use byte's owner and state, read and set.
inline int waypoint_use_owner(uint8_t use) { return use & WAYPOINT_USE_OWNER_MASK; }
inline int waypoint_use_state_of(uint8_t use) { return use >> WAYPOINT_USE_STATE_SHIFT; }
inline uint8_t waypoint_use_with_state(uint8_t use, int state) {
  return static_cast<uint8_t>((use & 0x1f) | (state << WAYPOINT_USE_STATE_SHIFT));
}
inline uint8_t waypoint_use_with_owner(uint8_t use, int owner) {
  return static_cast<uint8_t>((use & ~WAYPOINT_USE_OWNER_MASK) | (owner & WAYPOINT_USE_OWNER_MASK));
}

// Seat claim modes.
constexpr int SEAT_GIVE_UP = 2;
constexpr int SEAT_CLAIM = 3;
constexpr int SEAT_REFUSE = 4;

// Door use timeouts (ms): an unowned waypoint's use, any use.
constexpr int32_t DOOR_USE_UNOWNED_MS = 2500;
constexpr int32_t DOOR_USE_MAX_MS = 4000;
constexpr int32_t DOOR_USE_HOLD_MS = 2000;
constexpr float DOOR_USE_TIMEOUT_CLOSE_SECONDS = 0.33f;
constexpr int32_t INTERACTION_REFRESH_MS = 1500;

// ---- the record ----
void vehicle_interaction_state_init(vehicle_interaction_state* state, vehicle* v);
void vehicle_occupant_reset(vehicle_occupant* occupant);
// The vehicle's interaction record, null without one.
const vehicle_interaction_info* vehicle_interaction_info_of(const vehicle* v);
// Resolves the record's waypoint components and transition doors against the streamed model:
// a part index, -5 for a name no part has, -4 for no name; doors -1 when not found.
void vehicle_interaction_resolve_parts(vehicle* v);

// ---- occupants ----
int vehicle_get_seat_index(const human* h, const vehicle_interaction_state* state);
// The character's occupant index, else a fresh entry; -1 when all eight are in use.
int vehicle_occupant_acquire(vehicle_interaction_state* state, human* h);
// Ends an occupant: its claims and seat given up, the local player's leaving reported, the
// character forgets the vehicle, the entry freed.
void vehicle_occupant_release(vehicle_interaction_state* state, int index);
// Gives up the occupant's waypoint claims; the waypoint it held, or -1.
int interaction_give_up_claims(vehicle_interaction_state* state, int index);

// ---- waypoints ----
int interaction_find_seat_waypoint(int seat, const vehicle* v);
// The transition from `from` to `to`; a cached index is used directly, else the found one (or -1)
// is stored in the cache.
const vehicle_interaction_transition* interaction_find_transition(const vehicle_interaction_info* info, int8_t* cache,
                                                                  int from, int to);
void interaction_waypoint_transform(const vehicle_interaction_info* info, vehicle* v, int index, vector3* position,
                                    matrix33* orientation);

// ---- seats ----
bool vehicle_seat_claim(vehicle_interaction_state* state, int index, int seat, int mode);
void vehicle_seat_vacate(vehicle_interaction_state* state, int index, int seat);
bool vehicle_occupant_yield(vehicle_interaction_state* state, int index, int for_index);
bool vehicle_driver_seat_position(vehicle* v, vector3* position, matrix33* orientation);
// The seat key of the nearest free seat waypoint closer than `max_distance`; -1 when none or when
// that one is a "Last Choice" waypoint.
int interaction_find_free_seat_near(const vehicle_interaction_info* info, vehicle* v, const vector3& point,
                                    float max_distance);
// A target marker of the size on every "Enter Node" that is not "Restrict Vertical Access".
void interaction_outer_node_markers(vehicle* v, float size);

// ---- doors ----
bool vehicle_door_use_open(vehicle_interaction_state* state, const vehicle_interaction_transition* transition,
                           int index, float seconds);
// True when the door was reserved now; false when it already was (or no record is free).
bool vehicle_door_reserve(vehicle_interaction_state* state, const vehicle_interaction_transition* transition,
                          int index);
void vehicle_door_use_close(vehicle_interaction_state* state, int door_use, float seconds);
// Frees reserved uses and closes open ones past their time (4 s, 2.5 s while their waypoint has no owner).
void vehicle_door_uses_timeout(vehicle_interaction_state* state);

// ---- queries ----
bool human_is_inside_vehicle(const human* h);
bool human_is_at_outer_node(const human* h);
// Whether the answer of the inside test holds during a move between an inside and an outside
// waypoint at this point of its animation: true until 65 % going out, from 35 % coming in.
bool interaction_inside_during_move(bool from_inside, bool to_inside, float progress);
