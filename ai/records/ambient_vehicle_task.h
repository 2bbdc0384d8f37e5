#pragma once
// What the ambient vehicle director hands one NPC (in its AI record): the role it plays in a
// small scene of car life, where the scene leads, the car, the other members of the scene and the
// timers the director watches (ai/civilian/ambient_vehicle_director.h).

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

enum ambient_vehicle_role : int32_t {
  AMBIENT_ROLE_NONE = 0,
  AMBIENT_ROLE_RELEASED = 1,
  AMBIENT_ROLE_TAKE_VEHICLE = 2,
  AMBIENT_ROLE_TAKE_VEHICLE_PASSENGER = 3,  // accepted like take_vehicle, on a passenger seat
  AMBIENT_ROLE_PARK_VEHICLE = 4,
  AMBIENT_ROLE_PICK_UP_DRIVER = 5,
  AMBIENT_ROLE_PICK_UP_PASSENGER = 6,
  AMBIENT_ROLE_DROP_OFF_DRIVER = 7,
  AMBIENT_ROLE_DROP_OFF_PASSENGER = 8,
};

// A group of up to 8 (the most a car seats) is watched whole: every member has the other 7 as
// companions.
constexpr int AMBIENT_GROUP_MAX = 8;
constexpr int AMBIENT_COMPANIONS_MAX = AMBIENT_GROUP_MAX - 1;

struct ambient_vehicle_task {
  int32_t role = AMBIENT_ROLE_NONE;
  vector3 target_position{0.0f, 0.0f, 0.0f};
  object_handle target = OBJECT_HANDLE_NONE;  // parking node or drop-off navpoint
  object_handle vehicle = OBJECT_HANDLE_NONE;
  object_handle companions[AMBIENT_COMPANIONS_MAX] = {};
  int32_t companion_count = 0;
  timestamp role_timer;      // runs out when the participant made no progress
  timestamp cooldown_timer;  // 30 s after the release
};

// Bits of ai_pedestrian_state::flags the scenes set: the NPC was placed in a car by a scene and is
// ambient traffic from then on; it stays in its car.
constexpr uint16_t AI_PED_VEHICLE_RIDER = 0x200;
constexpr uint16_t AI_PED_STAYS_IN_VEHICLE = 0x400;
