#pragma once
// What the scripted, despawn and walk-away actions keep for one character between thinks: the
// animation being played with its stage, timer and stored facing, and the walk-away's remembered
// point, re-plan timer, attempt counter and no-route flag; the idled and making-way flags.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

struct ai_scripted_state {
  int32_t anim = -1;  // the animation action being played (-1 none)
  int32_t stage = 0;
  timestamp timer;
  vector3 facing{0.0f, 0.0f, 1.0f};  // horizontal, normalised
  vector3 point{0.0f, 0.0f, 0.0f};   // the walk-away's (or drive's) remembered point
  timestamp action_timer;            // the walk-away's re-plan timer
  int32_t attempts = 0;              // the flight-point search's attempt counter
  bool no_route = false;
  object_handle plan_navpoint = OBJECT_HANDLE_NONE;  // the door a building is entered by
  object_handle plan_building = OBJECT_HANDLE_NONE;  // the building it enters
  int32_t speed = 1;                                 // the walk out of a building
  bool idled = false;                                // it has idled for 10 s (kept once set)
  bool making_way = false;                           // it steps aside for someone
  object_handle road = OBJECT_HANDLE_NONE;           // the road an escape hops along
  // MINIMAL: the character keeps no despawn object yet: the request that names one stores it here.
  object_handle despawn_object = OBJECT_HANDLE_NONE;
};
