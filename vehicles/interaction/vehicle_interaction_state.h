#pragma once
// The interaction record of one vehicle (vehicles/interaction/interaction_state.h has its
// operations): the characters that board, ride and leave it, up to eight occupants, one use byte
// for each waypoint of the vehicle's interaction record, six door uses, the exit-cost bytes and a
// few flags. Seats are named by their seat key (0 driver, 1 to 10 passengers); the occupant index
// 0..7 is only a position in the occupant array.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class vehicle;

constexpr int VEHICLE_OCCUPANTS_MAX = 8;
constexpr int VEHICLE_DOOR_USES_MAX = 6;
// The interaction table's waypoint limit (VEHICLE_INTERACTION_WAYPOINT_MAX, checked by
// vehicles/interaction/interaction_state.h).
constexpr int VEHICLE_WAYPOINT_USES_MAX = 44;
constexpr int VEHICLE_OCCUPANT_PATH_MAX = 6;
constexpr int VEHICLE_EXIT_COST_KINDS = 11;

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
