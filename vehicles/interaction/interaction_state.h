#pragma once
// The live bookkeeping of the characters that board, ride and leave one vehicle: up to eight
// occupants, one use byte for each waypoint of the vehicle's interaction record, six door uses,
// the exit-cost bytes and a few flags. Seats are named by their seat key (0 driver, 1 to 10
// passengers); the occupant index 0..7 is only a position in the occupant array. The entering,
// riding, leaving and per-frame code share the operations here.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "world/object_handle.h"

class human;
class vehicle;

constexpr int VEHICLE_OCCUPANTS_MAX = 8;
constexpr int VEHICLE_DOOR_USES_MAX = 6;
constexpr int VEHICLE_WAYPOINT_USES_MAX = VEHICLE_INTERACTION_WAYPOINT_MAX;
constexpr int VEHICLE_OCCUPANT_PATH_MAX = 6;
constexpr int VEHICLE_EXIT_COST_KINDS = 11;

// Script event raised when the local player leaves a vehicle, and the metrics event it records.
constexpr int VEHICLE_SCRIPT_EVENT_PLAYER_LEFT = 42;
constexpr int VEHICLE_METRICS_EVENT_LEFT = 14;

// A waypoint's use byte: owner (occupant index + 1, 0 none) in bits 0..3, contested in bit 4, the
// use state in bits 5..7.
constexpr uint8_t WAYPOINT_USE_OWNER_MASK = 0x0f;
constexpr uint8_t WAYPOINT_USE_CONTESTED = 0x10;
constexpr int WAYPOINT_USE_STATE_SHIFT = 5;
enum waypoint_use_state : uint8_t {
  WAYPOINT_RESERVED_ACCESS = 1,  // the way into a "Restrict Vertical Access" seat
  WAYPOINT_FREE = 2,
  WAYPOINT_CLAIMED = 3,
  WAYPOINT_REFUSED = 4,  // outer nodes: probed clear
  WAYPOINT_UNTESTED = 5,
  WAYPOINT_PLACE_ONLY = 6,
  WAYPOINT_BLOCKED = 7,
};
inline int waypoint_use_owner(uint8_t use) { return use & WAYPOINT_USE_OWNER_MASK; }
inline int waypoint_use_state_of(uint8_t use) { return use >> WAYPOINT_USE_STATE_SHIFT; }
inline uint8_t waypoint_use_with_state(uint8_t use, int state) {
  return static_cast<uint8_t>((use & 0x1f) | (state << WAYPOINT_USE_STATE_SHIFT));
}
inline uint8_t waypoint_use_with_owner(uint8_t use, int owner) {
  return static_cast<uint8_t>((use & ~WAYPOINT_USE_OWNER_MASK) | (owner & WAYPOINT_USE_OWNER_MASK));
}

// `vehicle_interaction_state::flags`.
constexpr uint8_t INTERACTION_CLAIMS_DIRTY = 0x01;
constexpr uint8_t INTERACTION_RUN_AGAIN = 0x02;
constexpr uint8_t INTERACTION_EXITS_RANKED = 0x04;
constexpr uint8_t INTERACTION_OUTER_UNTESTED = 0x08;

// Occupant roles.
enum vehicle_occupant_role : int32_t {
  OCCUPANT_NONE = 0,
  OCCUPANT_RESERVED = 1,
  OCCUPANT_ENTERING = 2,
  OCCUPANT_LEAVING = 3,
  OCCUPANT_SEATED = 4,
};

// Door-use states.
constexpr int32_t DOOR_USE_FREE = 0;
constexpr int32_t DOOR_USE_RESERVED = 1;
constexpr int32_t DOOR_USE_OPEN = 3;
constexpr int32_t DOOR_USE_HELD_OPEN = 5;  // by a gunner

// `vehicle_occupant::exit_flags`.
constexpr uint8_t OCCUPANT_EXIT_STAGGERED = 0x10;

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

struct vehicle_door_use {
  timestamp time;
  int32_t door_part = -1;  // -1: free
  int32_t state = DOOR_USE_FREE;
  int32_t waypoint = -1;
};

struct vehicle_occupant {
  object_handle human = OBJECT_HANDLE_NONE;  // none: a free entry
  int32_t role = OCCUPANT_NONE;
  int32_t placement = 0;
  vector3 velocity;
  int32_t action = 0;
  int8_t path[VEHICLE_OCCUPANT_PATH_MAX] = {-1, -1, -1, -1, -1, -1};
  int8_t transition_cache = -1;
  int8_t path_pos = -1;
  int8_t path_end = -1;
  timestamp timer;
  int8_t transition_door = -1;
  int32_t state = 0;
  int8_t from_waypoint = -1;
  int8_t to_waypoint = -1;
  int32_t ride_anim = -1;
  int32_t seat = -1;
  timestamp door_timer;
  int32_t wanted_seat = -1;
  int32_t any_seat = -1;
  int32_t claimed_seat = -1;
  uint8_t request_flags = 0;
  uint8_t exit_flags = 0;
  int8_t door_use = -1;
  uint8_t moving : 1 = 0;
  uint8_t settled : 1 = 0;
  uint8_t must_leave : 1 = 0;
  uint8_t attached : 1 = 0;
  uint8_t turret_placed : 1 = 0;
  uint8_t turning_to_skipped : 1 = 0;  // the move ends turning to the heading of the "Enter Node" after it
  // How far the move animation between the two waypoints has played (0..1), kept by whoever plays it.
  float move_progress = 0.0f;
};

struct vehicle_interaction_state {
  vehicle* owner = nullptr;  // a record that is not its vehicle's own refuses boarding
  vehicle_door_use door_uses[VEHICLE_DOOR_USES_MAX];
  uint8_t waypoint_uses[VEHICLE_WAYPOINT_USES_MAX] = {};
  int8_t occupant_count = 0;
  vehicle_occupant occupants[VEHICLE_OCCUPANTS_MAX];
  timestamp refresh_time;
  uint8_t flags = 0;
  uint8_t exit_costs[VEHICLE_EXIT_COST_KINDS] = {};
};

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
