#pragma once
// The activity types, states and phases, the names the statistics and the mission scripts know
// them by, and the flags every activity keeps.

#include <cstdint>

// The sixteen activity types: the index into the activity table (0 is no activity).
enum activity_type : int32_t {
  ACTIVITY_NONE = 0,
  ACTIVITY_VEHICLE_RAIL = 1,  // riding shotgun
  ACTIVITY_MISSION_VRAIL = 2,
  ACTIVITY_TANKS_A_LOT = 3,  // rampage
  ACTIVITY_DELIVERY = 4,     // timed delivery
  ACTIVITY_KILLING_SPREE = 5,
  ACTIVITY_COURIER = 6,
  ACTIVITY_MAYHEM = 7,
  ACTIVITY_RAID_DEFEND = 8,
  ACTIVITY_RAID_ATTACK = 9,
  ACTIVITY_HOUSE_ARREST = 10,
  ACTIVITY_DEMOLITIONS_MASTER = 11,
  ACTIVITY_ASSASSINATION = 12,
  ACTIVITY_CONVOY = 13,
  ACTIVITY_CONT_ATTACK = 14,
  ACTIVITY_CAR_BOMB = 15,
  ACTIVITY_AREA_DEFENSE = 16,
};
constexpr int ACTIVITY_TYPE_COUNT = 17;  // entry 0 stays empty

enum activity_state : int32_t {
  ACTIVITY_STATE_WAIT = 0,
  ACTIVITY_STATE_LOAD = 1,
  ACTIVITY_STATE_READY = 2,
  ACTIVITY_STATE_STARTING = 3,
  ACTIVITY_STATE_RUNNING = 4,
  ACTIVITY_STATE_SHUTDOWN = 5,
};
constexpr int ACTIVITY_STATE_COUNT = 6;

// The outcome record.
enum activity_phase : int32_t {
  ACTIVITY_PHASE_NONE = 0,
  ACTIVITY_PHASE_READY = 1,
  ACTIVITY_PHASE_RUNNING = 2,
  ACTIVITY_PHASE_SUCCEEDED = 3,
  ACTIVITY_PHASE_FAILED = 4,
  ACTIVITY_PHASE_ABANDONED = 5,
};

// Configuration bits (given at construction).
constexpr uint8_t ACTIVITY_CONFIG_AMBIENT = 0x1;
constexpr uint8_t ACTIVITY_CONFIG_MODAL = 0x2;

// Flags of a running activity.
constexpr uint32_t ACTIVITY_FLAG_RESTORED = 0x1;
constexpr uint32_t ACTIVITY_FLAG_SUCCESS = 0x4;
constexpr uint32_t ACTIVITY_FLAG_PERSONA_BOUND = 0x8;
constexpr uint32_t ACTIVITY_FLAG_VEHICLES_RESERVED = 0x10;
constexpr uint32_t ACTIVITY_FLAG_OPTIONAL_VEHICLES_RESERVED = 0x20;
constexpr uint32_t ACTIVITY_FLAG_HUMANS_RESERVED = 0x40;
constexpr uint32_t ACTIVITY_FLAG_END_REQUESTED = 0x80;
constexpr uint32_t ACTIVITY_FLAG_MUSIC = 0x100;

// The block mask's reasons.
constexpr int ACTIVITY_BLOCK_DIVERSIONS_RUNNING = 0;  // an area defense, riding shotgun or mission rail runs
constexpr int ACTIVITY_BLOCK_MISSION = 1;
constexpr int ACTIVITY_BLOCK_AMBIENT = 2;
constexpr int ACTIVITY_BLOCK_SATELLITE = 4;
constexpr int ACTIVITY_BLOCK_ALL = 6;  // clear_block_bit (6) clears every bit
// The hold mask's reasons (the mayhem activity's only).
constexpr int ACTIVITY_HOLD_DEMOLITIONS = 0;
constexpr int ACTIVITY_HOLD_MISSION = 1;

// How long an activity may stay in Load, and the modal end delay.
constexpr int32_t ACTIVITY_LOAD_LIMIT_MS = 20000;
constexpr int32_t ACTIVITY_END_DELAY_MS = 1000;
// How long a phase stays set in Wait before it returns to none.
constexpr int32_t ACTIVITY_PHASE_CLEAR_MS = 10000;

// The activity type of a type name ("Vehicle_Rail" .. "Area_Defense"), ignoring case; -1 when
// unknown or null.
int activity_type_from_name(const char* name);
// The type name of a type, null outside 1..16.
const char* activity_type_name(int type);
// Whether the type is a modal one (false outside 1..16).
bool activity_type_is_modal(int type);
// The state of a state name ("Wait" .. "Shutdown"), ignoring case; -1 when unknown or null.
int activity_state_from_name(const char* name);
const char* activity_state_name(int state);

// The exclusive group: at most one of these may be active or current at once.
constexpr int ACTIVITY_EXCLUSIVE_GROUP[] = {ACTIVITY_MISSION_VRAIL, ACTIVITY_CONVOY, ACTIVITY_COURIER,
                                            ACTIVITY_RAID_DEFEND, ACTIVITY_RAID_ATTACK};
